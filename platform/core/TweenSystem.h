#pragma once
// The tweens of one world, advanced once per frame after the delayed calls.

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/Tween.h"

namespace Engine {

class World;

class TweenSystem {
public:
    explicit TweenSystem(World&) {}

    struct Record {
        std::uint64_t id = 0;
        Ref<Object> target;
        std::function<void(float)> apply;  // eased fraction -> value written to the target
        std::function<void()> onComplete;
        float duration = 0;
        float elapsed = 0;
        float delay = 0;
        int loops = 1;
        int completedLoops = 0;
        LoopType loopType = LoopType::Restart;
        Ease ease = Ease::OutQuad;
        bool ignoreTimeScale = false;
        bool killed = false;
    };

    std::uint64_t Add(const Object& target, float duration, std::function<void(float)> apply);
    Record* Find(std::uint64_t id);
    void Kill(std::uint64_t id, bool complete);
    int KillAll(const Object& target, bool complete);
    void Update(float deltaTime, float unscaledDeltaTime);
    std::size_t Count() const;

private:
    void Complete(Record& record);

    std::vector<Record> m_Records;
    std::vector<Record> m_Incoming;  // added while Update runs, so m_Records never moves under it
    std::uint64_t m_NextId = 1;
    bool m_Updating = false;
};

}  // namespace Engine
