#pragma once
// The base of everything attached to a GameObject. Override the engine callbacks you need; the world
// calls them (see World.h for the order within a frame). A callback that throws is logged at exception
// level with the component's type and object name, and the frame goes on with the next call.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/core/Object.h"
#include "platform/core/Task.h"

namespace Engine {

class GameObject;
class Transform;
class World;
class Collider;

// Per-frame phases, as bits of Component::m_Phases.
inline constexpr std::uint8_t kPhaseUpdate = 1;
inline constexpr std::uint8_t kPhaseFixedUpdate = 2;
inline constexpr std::uint8_t kPhaseLateUpdate = 4;
inline constexpr std::uint8_t kPhaseOnGUI = 8;
/// Beside the phases: the type overrides OnTriggerEnter or OnTriggerExit, so contact notices reach it.
inline constexpr std::uint8_t kHearsTriggers = 16;
/// The world keeps one list of every component and one per per-frame phase.
inline constexpr int kBehaviourLists = 5;

class Component : public Object {
public:
    ~Component() override;

    GameObject& GetGameObject() const { return *m_GameObject; }
    Transform& GetTransform() const { return *m_Transform; }
    World& GetWorld() const;
    /// The name of the object this component sits on.
    const std::string& Name() const;
    /// The component's class name, for messages ("GameController").
    std::string TypeName() const;

    bool Enabled() const { return m_Enabled; }
    void SetEnabled(bool enabled);
    /// Enabled, and its object active in the hierarchy.
    bool IsActiveAndEnabled() const { return m_Enabled && !m_Destroyed && m_ObjectActive; }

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
    // The four per-frame callbacks. A component takes part in a phase only when its type overrides the
    // callback, which AddComponent reads from the callback's member pointer, so that a component pays
    // only for the phases it overrides and calling these empty base versions is harmless. Overrides
    // are declared public, where AddComponent can name them.
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    virtual void OnGUI() {}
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

    /// The per-frame phases whose callback T overrides (declares itself or inherits from a class
    /// between it and Component), and kHearsTriggers when it overrides a trigger callback.
    template <class T>
    static constexpr std::uint8_t OverriddenPhases();
    template <class T>
    static constexpr bool OverridesTriggers();

    GameObject* m_GameObject = nullptr;
    // The object's transform and whether it is active in the hierarchy, kept beside the component's own
    // flags (the object updates them): the per-frame checks of thousands of components need not visit
    // their objects too.
    Transform* m_Transform = nullptr;
    std::uint64_t m_CreationIndex = 0;
    std::array<std::uint32_t, kBehaviourLists> m_BehaviourIndex{};  // its place in each of the world's lists
    int m_BehaviourOrder = 0;
    int m_TaskCount = 0;        // live tasks owned, so that destruction skips the scheduler when 0
    int m_InvokeCount = 0;      // pending delayed calls owned
    std::uint8_t m_Phases = 0;  // per-frame phases its type overrides, and kHearsTriggers
    bool m_Enabled = true;
    bool m_Awoken = false;
    bool m_Started = false;
    bool m_StartQueued = false;
    bool m_IsTransform = false;
    bool m_Destroyed = false;
    bool m_ObjectActive = true;
};

template <class T>
constexpr std::uint8_t Component::OverriddenPhases() {
    static_assert(
        requires { &T::Update, &T::FixedUpdate, &T::LateUpdate, &T::OnGUI; },
        "overrides of Update, FixedUpdate, LateUpdate and OnGUI are declared public");
    // &T::Update names the class that declares the callback nearest to T: Component itself unless
    // T or one of its bases overrides it.
    using Base = void (Component::*)();
    return (std::is_same_v<decltype(&T::Update), Base> ? 0 : kPhaseUpdate) |
           (std::is_same_v<decltype(&T::FixedUpdate), Base> ? 0 : kPhaseFixedUpdate) |
           (std::is_same_v<decltype(&T::LateUpdate), Base> ? 0 : kPhaseLateUpdate) |
           (std::is_same_v<decltype(&T::OnGUI), Base> ? 0 : kPhaseOnGUI) |
           (OverridesTriggers<T>() ? kHearsTriggers : 0);
}

template <class T>
constexpr bool Component::OverridesTriggers() {
    // Trigger callbacks are usually overridden protected. Named through T from here, Component's own
    // (protected) version can be named, an override that T or a class between declares protected or
    // private cannot: a name that cannot be formed is an override, as is one of another class.
    using Base = void (Component::*)(Collider&);
    auto overrides = [](auto member) { return !std::is_same_v<decltype(member), Base>; };
    bool enter = true, exit = true;
    if constexpr (requires { &T::OnTriggerEnter; })
        enter = overrides(&T::OnTriggerEnter);
    if constexpr (requires { &T::OnTriggerExit; })
        exit = overrides(&T::OnTriggerExit);
    return enter || exit;
}

/// Calls a component's protected callbacks on behalf of the engine's systems (triggers, GUI passes).
class CallbackInvoker {
public:
    static void TriggerEnter(Component& target, Collider& other);
    static void TriggerExit(Component& target, Collider& other);
    static bool HearsTriggers(const Component& target) { return (target.m_Phases & kHearsTriggers) != 0; }
};

}  // namespace Engine
