#pragma once
// The base of everything attached to a GameObject. Override the engine callbacks you need; the world
// calls them (see World.h for the order within a frame). A callback that throws is logged at exception
// level with the component's type and object name, and the frame goes on with the next call.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/core/Object.h"
#include "platform/core/Task.h"

namespace Engine {

class GameObject;
class Transform;
class World;
class Collider;

// Per-frame phases, as bits of Component::m_SkippedPhases.
inline constexpr std::uint8_t kPhaseUpdate = 1;
inline constexpr std::uint8_t kPhaseFixedUpdate = 2;
inline constexpr std::uint8_t kPhaseLateUpdate = 4;
inline constexpr std::uint8_t kPhaseOnGUI = 8;
/// The world keeps one list of every component and one per per-frame phase.
inline constexpr int kBehaviourLists = 5;

class Component : public Object {
public:
    ~Component() override;

    GameObject& GetGameObject() const { return *m_GameObject; }
    Transform& GetTransform() const;
    World& GetWorld() const;
    /// The name of the object this component sits on.
    const std::string& Name() const;
    /// The component's class name, for messages ("GameController").
    std::string TypeName() const;

    bool Enabled() const { return m_Enabled; }
    void SetEnabled(bool enabled);
    /// Enabled, and its object active in the hierarchy.
    bool IsActiveAndEnabled() const;
    bool IsAwake() const { return m_Awoken; }

    /// Lower values wake, start and update first among the components of a scene load (default 0).
    virtual int ExecutionOrder() const { return 0; }

    // ---- resumable tasks -------------------------------------------------------------------------
    /// Runs `task` at once up to its first wait; the task ends when it returns or this component goes.
    TaskHandle StartTask(Task task);
    void StopTask(const TaskHandle& task);
    void StopAllTasks();

    // ---- delayed calls ---------------------------------------------------------------------------
    /// Calls `call` after `delay` seconds of scaled time, unless cancelled or this component goes first.
    void Invoke(std::string name, float delay, std::function<void()> call);
    void CancelInvoke(std::string_view name);
    void CancelInvoke();
    bool IsInvoking(std::string_view name) const;

protected:
    // ---- engine callbacks ------------------------------------------------------------------------
    virtual void Awake() {}
    virtual void Start() {}
    // The base versions of the four per-frame callbacks mark the component so that the loop stops
    // calling it for that phase: a component pays only for the phases it overrides. An override
    // therefore does not call these base versions.
    virtual void Update();
    virtual void FixedUpdate();
    virtual void LateUpdate();
    virtual void OnGUI();
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationQuit() {}
    virtual void OnDestroy() {}
    virtual void OnTriggerEnter(Collider& /*other*/) {}
    virtual void OnTriggerExit(Collider& /*other*/) {}

private:
    friend class GameObject;
    friend class World;
    friend class TaskScheduler;
    friend class CallbackInvoker;
    friend class Transform;

    GameObject* m_GameObject = nullptr;
    std::uint64_t m_CreationIndex = 0;
    std::array<std::uint32_t, kBehaviourLists> m_BehaviourIndex{};  // its place in each of the world's lists
    int m_BehaviourOrder = 0;
    int m_TaskCount = 0;               // live tasks owned, so that destruction skips the scheduler when 0
    int m_InvokeCount = 0;             // pending delayed calls owned
    std::uint8_t m_SkippedPhases = 0;  // per-frame phases this component does not override
    bool m_Enabled = true;
    bool m_Awoken = false;
    bool m_Started = false;
    bool m_StartQueued = false;
    bool m_IsTransform = false;
    bool m_Destroyed = false;
};

/// Calls a component's protected callbacks on behalf of the engine's systems (triggers, GUI passes).
class CallbackInvoker {
public:
    static void TriggerEnter(Component& target, Collider& other);
    static void TriggerExit(Component& target, Collider& other);
};

}  // namespace Engine
