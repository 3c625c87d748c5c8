/*
 * Lets a test compare the order of calls across several components, since each call appends its
 * name and the component's tag to one list that the test owns.
 */
#pragma once
// A component that writes its life-cycle calls into a shared journal, for order tests.

#include <string>
#include <vector>

#include "platform/core/Component.h"

namespace EngineTest {

using Journal = std::vector<std::string>;

class Recorder : public Engine::Component {
public:
    Recorder(Journal& journal, std::string tag, int order = 0)
        : m_Journal(journal), m_Tag(std::move(tag)), m_Order(order) {}
    int ExecutionOrder() const override { return m_Order; }
    int updates = 0;

    void Update() override {
        // Only the first update is journalled, while `updates` counts them all.
        if (updates++ == 0)
            m_Journal.push_back("Update " + m_Tag);
    }

protected:
    void Awake() override { m_Journal.push_back("Awake " + m_Tag); }
    void Start() override { m_Journal.push_back("Start " + m_Tag); }
    void OnApplicationPause(bool paused) override {
        m_Journal.push_back((paused ? "Pause " : "Resume ") + m_Tag);
    }
    void OnApplicationQuit() override { m_Journal.push_back("Quit " + m_Tag); }
    void OnDestroy() override { m_Journal.push_back("Destroy " + m_Tag); }

private:
    // Held by reference, so the journal must outlive the recorder, its OnDestroy call included.
    Journal& m_Journal;
    std::string m_Tag;
    int m_Order;
};

}  // namespace EngineTest
