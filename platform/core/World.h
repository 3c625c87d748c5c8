#pragma once
// One running engine: the loaded scene's objects, the clocks, input, screen, tasks, tweens and the
// frame loop. Hosts (headless, desktop) create one World and call Step once per frame.
//
// A frame, in order:
//   input (fed by the host) -> Start of components that have not started -> fixed steps (FixedUpdate,
//   fixed-step tasks, systems' AfterFixedStep such as trigger detection) -> Update -> resumed tasks ->
//   delayed calls -> tweens -> systems' Navigate -> LateUpdate -> systems' Draw, then OnGUI ->
//   end-of-frame tasks -> deferred destroys.
//
// The world that was constructed last is the current one; the static facades (Time, Input, Screen,
// Tween, Find) and the component helpers use it.

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Input.h"
#include "platform/core/Screen.h"
#include "platform/core/TaskScheduler.h"
#include "platform/core/Time.h"

namespace Engine {

class TweenSystem;

/// A subsystem that joins the frame loop (navigation, triggers, UI events, renderers).
class WorldSystem {
public:
    virtual ~WorldSystem() = default;
    /// After the host fed the input, before anything else of the frame.
    virtual void OnInput() {}
    virtual void AfterFixedStep(float /*fixedDeltaTime*/) {}
    virtual void Navigate(float /*deltaTime*/) {}
    virtual void Draw() {}
    /// After a scene was built and woken.
    virtual void OnSceneLoaded() {}
};

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    static World& Current();
    static World* CurrentOrNull();

    // ---- objects ---------------------------------------------------------------------------------
    GameObject& CreateObject(std::string name, Transform* parent = nullptr);
    /// Removes the object (with its children) or the component at the end of this frame.
    void Destroy(GameObject& object);
    void Destroy(Component& component);
    /// Removes at once, calling OnDestroy of every woken component first.
    void DestroyImmediate(GameObject& object);
    void DestroyImmediate(Component& component);
    /// The root of `object` survives scene loads.
    void DontDestroyOnLoad(GameObject& object);

    /// Destroys every object that does not survive scene loads, runs `build` to create the new scene,
    /// then wakes its components: lower ExecutionOrder first, creation order within one priority.
    void LoadScene(const std::function<void()>& build);
    /// Groups creations (a template copy) so that the whole tree exists before any of it wakes.
    void BeginBuild();
    void EndBuild();

    /// The first component of type T in creation order: on an active object unless includeInactive.
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const {
        for (const auto& object : m_Objects) {
            if (!object || object->m_DestroyPending)
                continue;
            if (!includeInactive && !object->ActiveInHierarchy())
                continue;
            if (T* found = object->GetComponent<T>())
                return found;
        }
        return nullptr;
    }
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> result;
        for (const auto& object : m_Objects) {
            if (!object || object->m_DestroyPending)
                continue;
            if (!includeInactive && !object->ActiveInHierarchy())
                continue;
            object->AppendComponents(result);
        }
        return result;
    }
    /// Objects in creation order (destroyed slots are skipped).
    template <class F>
    void ForEachObject(F&& visit) const {
        for (const auto& object : m_Objects)
            if (object && !object->m_DestroyPending)
                visit(*object);
    }
    std::size_t ObjectCount() const;
    /// Counts every component added to or removed from an object, so that whoever keeps a list of an
    /// object's components can tell whether it may be out of date.
    std::uint64_t ComponentChanges() const { return m_ComponentChanges; }

    // ---- the frame loop --------------------------------------------------------------------------
    /// Runs one frame that took `realSeconds` of real time.
    void Step(double realSeconds);
    /// Sends OnApplicationPause(paused) to every woken component on an active object.
    void SendPause(bool paused);
    /// Sends OnApplicationQuit to every woken component on an active object.
    void SendQuit();
    /// Destroys every object, surviving ones included (the end of a run).
    void Clear();

    Clock& GetClock() { return m_Clock; }
    const Clock& GetClock() const { return m_Clock; }
    InputState& GetInput() { return m_Input; }
    ScreenState& GetScreen() { return m_Screen; }
    TaskScheduler& GetTasks() { return m_Tasks; }
    TweenSystem& GetTweens() { return *m_Tweens; }

    /// A layer over the whole scene that takes the pointer for itself (a full-screen ad) holds a cover
    /// while it is up; the scene's UI ignores the pointer while any cover is held.
    void AddPointerCover() { ++m_PointerCovers; }
    void RemovePointerCover() { m_PointerCovers = m_PointerCovers > 0 ? m_PointerCovers - 1 : 0; }
    bool PointerCovered() const { return m_PointerCovers > 0; }

    /// The world's system of type T, created on first use.
    template <class T>
    T& GetSystem() {
        auto it = m_SystemIndex.find(std::type_index(typeid(T)));
        if (it != m_SystemIndex.end())
            return static_cast<T&>(*m_Systems[it->second]);
        auto system = std::make_unique<T>(*this);
        T& result = *system;
        m_SystemIndex.emplace(std::type_index(typeid(T)), m_Systems.size());
        m_Systems.push_back(std::move(system));
        return result;
    }
    template <class T>
    T* FindSystem() {
        auto it = m_SystemIndex.find(std::type_index(typeid(T)));
        return it == m_SystemIndex.end() ? nullptr : static_cast<T*>(m_Systems[it->second].get());
    }

    /// Runs `call` as callback `what` of `component`, catching and logging whatever it throws.
    static void SafeCall(Component& component, const char* what, const std::function<void()>& call);

private:
    friend class GameObject;
    friend class Transform;
    friend class Component;

    void Register(Component& component);
    void WakeOrQueue(Component& component);
    void Wake(Component& component);
    void QueueStart(Component& component);
    void WakeTree(GameObject& object);
    void RunStarts();
    void RunFixedSteps();
    template <class F>
    void ForEachBehaviour(int list, F&& call);
    template <class F>
    void ForEachWokenOnActiveObject(F&& call);
    void Unregister(Component& component);
    void DestroyNow(GameObject& object);
    void DestroyComponentNow(Component& component);
    void FlushDestroys();
    void CompactObjects();

    Clock m_Clock;
    InputState m_Input;
    ScreenState m_Screen;
    TaskScheduler m_Tasks;
    std::unique_ptr<TweenSystem> m_Tweens;

    std::vector<std::unique_ptr<GameObject>> m_Objects;
    // Every non-transform component, by execution order and then creation order: list 0 holds all of
    // them (pause and quit), lists 1 to 4 those whose type overrides Update, FixedUpdate, LateUpdate
    // and OnGUI (m_BehaviourIndex holds kNotListed for the lists a component is not on). A map
    // keeps the buckets in place while a callback adds a component of a new order during a dispatch.
    using BehaviourList = std::map<int, std::vector<Component*>>;
    static constexpr std::uint32_t kNotListed = 0xffffffff;
    std::array<BehaviourList, kBehaviourLists> m_Behaviours;
    std::vector<Ref<Component>> m_StartQueue;
    std::vector<Component*> m_PendingWake;
    std::vector<Ref<GameObject>> m_PendingObjectDestroys;
    std::vector<Ref<Component>> m_PendingComponentDestroys;
    std::vector<std::unique_ptr<WorldSystem>> m_Systems;
    std::unordered_map<std::type_index, std::size_t> m_SystemIndex;
    std::uint64_t m_NextCreationIndex = 1;
    std::uint64_t m_ComponentChanges = 0;
    int m_BuildDepth = 0;
    int m_PointerCovers = 0;
    bool m_SceneBuild = false;
    bool m_ObjectsDirty = false;
    bool m_BehavioursDirty = false;
    World* m_PreviousCurrent = nullptr;
};

/// Shorthands on the current world.
GameObject& CreateObject(std::string name, Transform* parent = nullptr);
void Destroy(GameObject& object);
void Destroy(Component& component);
void DestroyImmediate(GameObject& object);
void DontDestroyOnLoad(GameObject& object);
template <class T>
T* FindObjectOfType(bool includeInactive = false) {
    return World::Current().FindObjectOfType<T>(includeInactive);
}
template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
    return World::Current().FindObjectsOfType<T>(includeInactive);
}

}  // namespace Engine
