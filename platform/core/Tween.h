#pragma once
// Tweens: a value moved from its current state to a target over a duration, on scaled time by default.
// A tween is killed with its target; Kill() stops it without completing, Kill(true) jumps to the end.
//
//   Engine::Tween::Scale(transform, {1.5f, 1.5f, 1.5f}, 0.4f).SetLoops(-1, Engine::LoopType::Yoyo);

#include <cstdint>
#include <functional>

#include "platform/core/Math.h"
#include "platform/core/Object.h"

namespace Engine {

class Transform;

enum class Ease { Linear, InQuad, OutQuad, InOutQuad, InCubic, OutCubic, InOutCubic, OutBack, InOutSine };
enum class LoopType { Restart, Yoyo };

/// Applies an easing curve to a fraction in [0, 1].
float Evaluate(Ease ease, float fraction);

class TweenHandle {
public:
    TweenHandle() = default;
    explicit TweenHandle(std::uint64_t id) : m_Id(id) {}

    /// `loops` cycles in all (-1: forever); Yoyo plays every second cycle backwards.
    TweenHandle& SetLoops(int loops, LoopType type = LoopType::Restart);
    TweenHandle& SetEase(Ease ease);
    TweenHandle& SetDelay(float seconds);
    /// True: the tween runs on unscaled time, so a time scale of 0 does not halt it.
    TweenHandle& SetIgnoreTimeScale(bool ignore);
    /// Runs once, after the last loop. Not called when the tween is killed without completing.
    TweenHandle& OnComplete(std::function<void()> callback);
    void Kill(bool complete = false);
    bool IsActive() const;
    std::uint64_t Id() const { return m_Id; }

private:
    std::uint64_t m_Id = 0;
};

namespace Tween {
TweenHandle Scale(Transform& target, Vector3 to, float duration);
TweenHandle LocalMove(Transform& target, Vector3 to, float duration);
TweenHandle LocalMoveY(Transform& target, float to, float duration);
/// A plain value from `from` to `to`, written through `setter`; killed when `owner` is destroyed.
TweenHandle Value(const Object& owner, float from, float to, float duration,
                  std::function<void(float)> setter);
/// Kills every tween on `target`; with `complete` each jumps to its end and completes.
int KillAll(const Object& target, bool complete = false);
}  // namespace Tween

}  // namespace Engine
