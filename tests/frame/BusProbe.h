/*
 * Lets a test see which bus calls reached which component and in what order. The test owns one
 * journal and hands it by reference to each component it creates; the overridden callbacks append
 * a line to it, so calls to different components end up in one shared sequence. Step lengths are
 * kept apart from the journal, in vectors on the component itself. A test drives the bus first and
 * then reads the names back by kind.
 */
#pragma once
// Test components that record every call the bus makes, as "kind:name" lines in a shared journal.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "frame/EventInterfaces.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"

namespace FrameTest {

struct Journal {
    std::vector<std::string> lines;
    void Add(std::string_view kind, std::string_view name) {
        lines.push_back(std::string(kind) + ":" + std::string(name));
    }
    /// The names recorded for `kind`, in call order.
    std::vector<std::string> Names(std::string_view kind) const {
        std::vector<std::string> names;
        // The colon is part of the prefix, so asking for "up" does not also match "update:a".
        std::string prefix = std::string(kind) + ":";
        for (const auto& line : lines)
            if (line.rfind(prefix, 0) == 0)
                names.push_back(line.substr(prefix.size()));
        return names;
    }
};

/// Implements every interface the bus drives; IsActive() is its own switch and its object's flag.
class Probe : public Engine::Component,
              public Qarn::IController,
              public Qarn::IEventListener,
              public Qarn::IEventAwake,
              public Qarn::IEventStart,
              public Qarn::IEventUpdate,
              public Qarn::IEventFixedUpdate,
              public Qarn::IEventPauseApp,
              public Qarn::IEventQuitApp {
public:
    explicit Probe(Journal& journal) : m_Journal(journal) {}

    bool active = true;
    // Grows in step with this probe's "update" lines: entry i is the delta of its i-th update.
    std::vector<float> updateSteps;
    std::vector<float> fixedSteps;
    std::function<void(std::string_view, const Qarn::EventParam&)> onEvent;

    bool IsActive() override { return active && GetGameObject().ActiveSelf(); }
    void LocateController() override { m_Journal.Add("locate", Name()); }
    void OnEventRaise(std::string_view gameEvent, const Qarn::EventParam& param) override {
        // Reads as "event:a.Game.PLAY", so Names("event") yields "a.Game.PLAY".
        m_Journal.Add("event", Name() + "." + std::string(gameEvent));
        // The line is written before the hook runs, so whatever the hook triggers is journalled
        // after it. An unset hook must be skipped, since calling an empty std::function throws.
        if (onEvent)
            onEvent(gameEvent, param);
    }
    void BehaviourAwake() override { m_Journal.Add("awake", Name()); }
    void BehaviourStart() override { m_Journal.Add("start", Name()); }
    void BehaviourUpdate(float deltaTime) override {
        m_Journal.Add("update", Name());
        updateSteps.push_back(deltaTime);
    }
    void BehaviourFixedUpdate(float deltaTime) override {
        m_Journal.Add("fixed", Name());
        fixedSteps.push_back(deltaTime);
    }
    void BehaviourPauseApp(bool isPause) override { m_Journal.Add(isPause ? "pause" : "resume", Name()); }
    void BehaviourQuitApp() override { m_Journal.Add("quit", Name()); }

private:
    // Held by reference, so the journal has to outlive the probe.
    Journal& m_Journal;
};

class GroupProbe : public Engine::Component, public Qarn::IGroup {
public:
    explicit GroupProbe(Journal& journal) : m_Journal(journal) {}
    void LocateGroup() override { m_Journal.Add("group", Name()); }

private:
    Journal& m_Journal;
};

}  // namespace FrameTest
