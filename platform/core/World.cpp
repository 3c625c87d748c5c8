/*
 * Holds the objects of one running engine, drives their callbacks frame by frame and takes them
 * apart again. A component enters through Register, is woken by Wake, waits on m_StartQueue for
 * its Start, and from then on is reached through the per-phase buckets in m_Behaviours. Destroy
 * only queues; DestroyNow and DestroyComponentNow run OnDestroy and leave empty slots, which
 * CompactObjects later closes while renumbering the stored indexes. Since a callback may create or
 * destroy other objects, work lists are copied into Ref handles or swapped out before callbacks
 * run. What a component callback throws is caught and logged, so the rest of the frame still runs.
 */
#include "platform/core/World.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "platform/core/Log.h"
#include "platform/core/TweenSystem.h"

namespace Engine {

namespace {
// Top of a stack of worlds: each World keeps the one it displaced in m_PreviousCurrent and puts it
// back when it is destroyed.
World* g_Current = nullptr;

// Called inside a catch block. The names are read only now, through the handle: a callback may have
// destroyed its own component before it threw.
void LogCallbackException(const Ref<Component>& guard, const char* what) {
    const Component* component = guard.Get();
    std::string typeName = component ? component->TypeName() : std::string("(destroyed component)");
    std::string objectName = component ? component->Name() : std::string();
    std::string reason;
    // The bare throw raises the exception being handled again so that its type can be sorted out
    // here. Outside a catch block it would end the program through std::terminate.
    try {
        throw;
    } catch (const std::exception& e) {
        reason = e.what();
    } catch (...) {
        reason = "unknown exception";
    }
    Log::Exception(typeName + "." + what + " on '" + objectName + "': " + reason);
}
}  // namespace

// m_Tasks takes m_Clock and m_Tweens takes the world itself during construction, so the header has
// to keep m_Clock declared ahead of both.
World::World() : m_Tasks(m_Clock), m_Tweens(std::make_unique<TweenSystem>(*this)) {
    m_PreviousCurrent = g_Current;
    g_Current = this;
    // The logger now holds a function that reads this world's clock, which is why the destructor
    // has to replace it before the clock goes away.
    Log::SetClock([this] { return m_Clock.realtimeSinceStartup; });
}

World::~World() {
    // Objects go first, while the systems, tasks and tweens that their OnDestroy may call still
    // exist.
    Clear();
    m_Systems.clear();
    m_SystemIndex.clear();
    if (g_Current == this)
        g_Current = m_PreviousCurrent;
    World* current = g_Current;
    if (current)
        Log::SetClock([current] { return current->m_Clock.realtimeSinceStartup; });
    else
        Log::SetClock({});
}

// Needs a live World, since the pointer is dereferenced unchecked; code that may run without one
// asks CurrentOrNull instead.
World& World::Current() {
    return *g_Current;
}
World* World::CurrentOrNull() {
    return g_Current;
}

void World::SafeCall(Component& component, const char* what, const std::function<void()>& call) {
    // Taken before the call, because afterwards `component` may refer to an object that its own
    // callback destroyed.
    Ref<Component> guard(&component);
    try {
        call();
    } catch (...) {
        LogCallbackException(guard, what);
    }
}

// ---- objects ---------------------------------------------------------------------------------------

GameObject& World::CreateObject(std::string name, Transform* parent) {
    auto object = std::unique_ptr<GameObject>(new GameObject(*this, std::move(name)));
    GameObject& created = *object;
    created.m_CreationIndex = m_NextCreationIndex++;
    // The slot number lets DestroyNow empty the right entry without a search. It has to match the
    // position in m_Objects, so CompactObjects rewrites it whenever entries move.
    created.m_ObjectIndex = m_Objects.size();
    m_Objects.push_back(std::move(object));
    if (parent)
        created.GetTransform().SetParent(parent, false);
    return created;
}

// Objects that Destroy has merely queued still count, because m_DestroyPending is set only once
// DestroyNow begins.
std::size_t World::ObjectCount() const {
    std::size_t count = 0;
    for (const auto& object : m_Objects)
        if (object && !object->m_DestroyPending)
            ++count;
    return count;
}

// Transforms get a creation index and count as a component change, but go on no behaviour list.
// For the others, m_Phases selects the lists: bits 0 and 2 set put a component on list 0, list 1
// (Update) and list 3 (LateUpdate).
void World::Register(Component& component) {
    component.m_CreationIndex = m_NextCreationIndex++;
    ++m_ComponentChanges;
    if (component.m_IsTransform)
        return;
    // The order is stored because Unregister uses it to find the bucket again; a later change in
    // what ExecutionOrder returns does not move the component.
    component.m_BehaviourOrder = component.ExecutionOrder();
    for (std::size_t list = 0; list < kBehaviourLists; ++list) {
        // List 0 takes every component, list n the ones whose type overrides phase bit n - 1.
        if (list > 0 && !(component.m_Phases & (1u << (list - 1)))) {
            component.m_BehaviourIndex[list] = kNotListed;
            continue;
        }
        auto& bucket = m_Behaviours[list][component.m_BehaviourOrder];
        component.m_BehaviourIndex[list] = static_cast<std::uint32_t>(bucket.size());
        bucket.push_back(&component);
    }
}

void World::Unregister(Component& component) {
    ++m_ComponentChanges;
    if (component.m_IsTransform)
        return;
    for (std::size_t list = 0; list < kBehaviourLists; ++list) {
        std::uint32_t index = component.m_BehaviourIndex[list];
        if (index == kNotListed)
            continue;
        auto& bucket = m_Behaviours[list][component.m_BehaviourOrder];
        // The slot is set to null rather than erased, as a dispatch may be walking this very
        // bucket by index and erasing would make it skip the next component.
        if (index < bucket.size() && bucket[index] == &component)
            bucket[index] = nullptr;
    }
    m_BehavioursDirty = true;
}

// During a build the component waits for EndBuild. On an inactive object it is neither woken nor
// queued; WakeTree picks it up later because its m_Awoken is still false.
void World::WakeOrQueue(Component& component) {
    if (m_BuildDepth > 0)
        m_PendingWake.push_back(&component);
    else if (component.GetGameObject().ActiveInHierarchy())
        Wake(component);
}

void World::Wake(Component& component) {
    if (component.m_Awoken || component.m_Destroyed)
        return;
    // Set before the call, so an Awake that leads back here for the same component does not run
    // twice. It stays set if Awake throws, and Start is queued all the same.
    component.m_Awoken = true;
    Ref<Component> alive(&component);
    SafeCall(component, "Awake", [&] { component.Awake(); });
    if (alive)
        QueueStart(component);
}

void World::QueueStart(Component& component) {
    if (component.m_StartQueued || component.m_Started)
        return;
    component.m_StartQueued = true;
    m_StartQueue.emplace_back(&component);
}

// Wakes the object's own components before its children, going depth first. Each component is
// checked again just before its turn, because an earlier Awake may have destroyed it or
// deactivated the object.
void World::WakeTree(GameObject& object) {
    if (m_BuildDepth > 0 || !object.ActiveInHierarchy())
        return;
    std::vector<Ref<Component>> components;
    for (const auto& component : object.Components())
        if (!component->m_Awoken)
            components.emplace_back(component.get());
    for (auto& component : components)
        if (Component* c = component.Get(); c && c->GetGameObject().ActiveInHierarchy())
            Wake(*c);
    std::vector<Ref<GameObject>> children;
    for (Transform* child : object.GetTransform().Children())
        children.emplace_back(&child->GetGameObject());
    for (auto& child : children)
        if (GameObject* c = child.Get())
            WakeTree(*c);
}

void World::BeginBuild() {
    ++m_BuildDepth;
}

// Only the outermost EndBuild wakes anything; inner ones just lower the depth. The waiting list is
// swapped out first, so a build started from an Awake fills a fresh list.
void World::EndBuild() {
    if (--m_BuildDepth > 0)
        return;
    std::vector<Component*> pending;
    pending.swap(m_PendingWake);
    // Scene builds wake by priority: components queued with orders 0, -10, 0 wake as -10, then the
    // two zeros in the order they were queued. Other builds keep the plain queue order.
    if (m_SceneBuild)
        std::stable_sort(pending.begin(), pending.end(), [](const Component* a, const Component* b) {
            return a->ExecutionOrder() < b->ExecutionOrder();
        });
    // A component's Awake may destroy others still waiting, so each is re-checked through a handle.
    std::vector<Ref<Component>> handles(pending.begin(), pending.end());
    for (auto& handle : handles)
        if (Component* c = handle.Get(); c && c->GetGameObject().ActiveInHierarchy())
            Wake(*c);
}

void World::LoadScene(const std::function<void()>& build) {
    // Roots are enough, since DestroyNow takes the children along. Handles are kept because one
    // root's OnDestroy may destroy another root on the list.
    std::vector<Ref<GameObject>> leaving;
    for (const auto& object : m_Objects)
        if (object && !object->GetTransform().Parent() && !object->m_DontDestroyOnLoad)
            leaving.emplace_back(object.get());
    for (auto& object : leaving)
        if (GameObject* o = object.Get())
            DestroyNow(*o);
    // Carries out destroys still queued, including those requested by the OnDestroy calls just
    // made, so that none of them is left for the new scene's first frame.
    FlushDestroys();
    CompactObjects();

    m_SceneBuild = true;
    BeginBuild();
    try {
        build();
    } catch (const std::exception& e) {
        Log::Exception(std::string("Scene build: ") + e.what());
    }
    // Also reached after a logged std::exception, so whatever the build had created by then is
    // woken and the build depth returns to its earlier value.
    EndBuild();
    m_SceneBuild = false;
    for (auto& system : m_Systems)
        system->OnSceneLoaded();
}

void World::DontDestroyOnLoad(GameObject& object) {
    // The flag goes on the topmost ancestor because LoadScene looks at it only on objects without
    // a parent.
    Transform* root = &object.GetTransform();
    while (root->Parent())
        root = root->Parent();
    root->GetGameObject().m_DontDestroyOnLoad = true;
}

void World::Destroy(GameObject& object) {
    if (object.m_DestroyPending)
        return;
    // Queueing an object twice does no harm: by the second turn its handle is empty or DestroyNow
    // returns at its m_DestroyPending check.
    m_PendingObjectDestroys.emplace_back(&object);
}

void World::Destroy(Component& component) {
    m_PendingComponentDestroys.emplace_back(&component);
}

void World::DestroyImmediate(GameObject& object) {
    DestroyNow(object);
}

void World::DestroyImmediate(Component& component) {
    DestroyComponentNow(component);
}

// Works in two passes after the children are gone: first OnDestroy of every woken component except
// the transform, then marking and unregistering. A callback can therefore still use its sibling
// components, none of which has been torn down by this call yet.
void World::DestroyNow(GameObject& object) {
    if (object.m_DestroyPending)
        return;
    // Set first, so that an OnDestroy which destroys this object again, or its parent, does not
    // enter the teardown a second time.
    object.m_DestroyPending = true;
    Ref<GameObject> alive(&object);

    std::vector<Ref<GameObject>> children;
    for (Transform* child : object.GetTransform().Children())
        children.emplace_back(&child->GetGameObject());
    for (auto& child : children)
        if (GameObject* c = child.Get())
            DestroyNow(*c);

    std::vector<Ref<Component>> components;
    for (const auto& component : object.Components())
        components.emplace_back(component.get());
    for (auto& handle : components) {
        Component* c = handle.Get();
        if (!c || c->m_Destroyed)
            continue;
        if (c->m_Awoken && !c->m_IsTransform)
            SafeCall(*c, "OnDestroy", [c] { c->OnDestroy(); });
    }
    if (!alive)
        return;
    for (const auto& component : object.Components()) {
        Component& c = *component;
        c.m_Destroyed = true;
        Unregister(c);
        if (c.m_TaskCount > 0)
            m_Tasks.StopAllOwnedBy(c);
        if (c.m_InvokeCount > 0)
            m_Tasks.CancelInvoke(c, {}, true);
    }
    object.GetTransform().DetachFromParent();
    // Emptying the slot instead of erasing it keeps every other object's m_ObjectIndex correct
    // until CompactObjects runs.
    m_Objects[object.m_ObjectIndex].reset();
    m_ObjectsDirty = true;
}

void World::DestroyComponentNow(Component& component) {
    if (component.m_Destroyed)
        return;
    if (component.m_IsTransform) {
        Log::Error("Destroying the Transform of '" + component.Name() +
                   "' is not possible; destroy the object");
        return;
    }
    Ref<Component> alive(&component);
    if (component.m_Awoken)
        SafeCall(component, "OnDestroy", [&] { component.OnDestroy(); });
    // OnDestroy may already have removed the component by another route, for instance by
    // destroying its whole object.
    if (!alive || component.m_Destroyed)
        return;
    component.m_Destroyed = true;
    Unregister(component);
    if (component.m_TaskCount > 0)
        m_Tasks.StopAllOwnedBy(component);
    if (component.m_InvokeCount > 0)
        m_Tasks.CancelInvoke(component, {}, true);
    // Comes last because erasing the entry gives up the object's hold on the component, which must
    // not be touched afterwards.
    auto& owned = component.GetGameObject().m_Components;
    for (auto c = owned.begin(); c != owned.end(); ++c)
        if (c->get() == &component) {
            owned.erase(c);
            break;
        }
}

void World::FlushDestroys() {
    // Repeats until both lists stay empty, since an OnDestroy may queue further destroys. Swapping
    // each list out lets those calls append without disturbing the loop.
    while (!m_PendingObjectDestroys.empty() || !m_PendingComponentDestroys.empty()) {
        std::vector<Ref<GameObject>> objects;
        objects.swap(m_PendingObjectDestroys);
        for (auto& object : objects)
            if (GameObject* o = object.Get())
                DestroyNow(*o);
        std::vector<Ref<Component>> components;
        components.swap(m_PendingComponentDestroys);
        for (auto& component : components)
            if (Component* c = component.Get())
                DestroyComponentNow(*c);
    }
}

// Closes the gaps and renumbers: slots [A, null, C] become [A, C], and C's index goes from 2 to 1.
// Entries move, so this must not run while a bucket is being walked.
void World::CompactObjects() {
    if (m_ObjectsDirty) {
        std::erase(m_Objects, nullptr);
        for (std::size_t i = 0; i < m_Objects.size(); ++i)
            m_Objects[i]->m_ObjectIndex = i;
        m_ObjectsDirty = false;
    }
    if (m_BehavioursDirty) {
        for (std::size_t list = 0; list < kBehaviourLists; ++list)
            for (auto& [order, bucket] : m_Behaviours[list]) {
                std::erase(bucket, nullptr);
                for (std::size_t i = 0; i < bucket.size(); ++i)
                    bucket[i]->m_BehaviourIndex[list] = static_cast<std::uint32_t>(i);
            }
        m_BehavioursDirty = false;
    }
}

void World::Clear() {
    std::vector<Ref<GameObject>> roots;
    for (const auto& object : m_Objects)
        if (object && !object->GetTransform().Parent())
            roots.emplace_back(object.get());
    for (auto& root : roots)
        if (GameObject* o = root.Get())
            DestroyNow(*o);
    // Requests still waiting are dropped rather than carried out, as the objects they could name
    // have just been destroyed with their roots.
    m_PendingObjectDestroys.clear();
    m_PendingComponentDestroys.clear();
    m_StartQueue.clear();
    m_PendingWake.clear();
    CompactObjects();
    m_Objects.clear();
}

// ---- the frame loop -------------------------------------------------------------------------------

template <class F>
void World::ForEachBehaviour(int list, F&& call) {
    // Indexes, not iterators: callbacks may create components (appended, not yet started) or destroy
    // them (their slot turns null until the end of the frame).
    for (auto& [order, bucket] : m_Behaviours[static_cast<std::size_t>(list)])
        for (std::size_t i = 0; i < bucket.size(); ++i) {
            Component* c = bucket[i];
            // Checked right before each call, so a component that an earlier callback of the same
            // pass disabled or deactivated is passed over.
            if (!c || !c->m_Started || !c->IsActiveAndEnabled())
                continue;
            call(*c);
        }
}

// Contains exceptions as SafeCall does, but calls the method directly instead of wrapping it in a
// std::function for each component and phase.
#define ENGINE_DISPATCH(LIST, CALL, NAME)      \
    ForEachBehaviour(LIST, [](Component& c) {  \
        Ref<Component> guard(&c);              \
        try {                                  \
            c.CALL;                            \
        } catch (...) {                        \
            LogCallbackException(guard, NAME); \
        }                                      \
    })

void World::RunStarts() {
    if (m_StartQueue.empty())
        return;
    std::vector<Ref<Component>> queue;
    // Components woken by a Start in this pass land on the new, empty queue and so start in the
    // next frame.
    queue.swap(m_StartQueue);
    std::stable_sort(queue.begin(), queue.end(), [](const Ref<Component>& a, const Ref<Component>& b) {
        const Component* x = a.Get();
        const Component* y = b.Get();
        return (x ? x->ExecutionOrder() : 0) < (y ? y->ExecutionOrder() : 0);
    });
    for (auto& handle : queue) {
        Component* c = handle.Get();
        if (!c || c->m_Started)
            continue;
        if (!c->IsActiveAndEnabled()) {
            // m_StartQueued stays true here, which keeps QueueStart from adding the component a
            // second time while it waits.
            m_StartQueue.push_back(handle);  // starts once it is enabled and active
            continue;
        }
        c->m_Started = true;
        c->m_StartQueued = false;
        SafeCall(*c, "Start", [c] { c->Start(); });
    }
}

void World::RunFixedSteps() {
    Clock& clock = m_Clock;
    clock.fixedAccumulator += clock.deltaTime;
    // Bounds the steps of one frame; fixedDeltaTime must be above zero. With a maximum of 0.1, a
    // step of 0.04 and timeScale 3, a full frame adds 0.3 but runs only ceil(2.5) = 3 steps, using
    // 0.12.
    const int maxSteps = static_cast<int>(std::ceil(clock.maximumDeltaTime / clock.fixedDeltaTime));
    float frameDelta = clock.deltaTime;
    clock.inFixedStep = true;
    // Callbacks that read deltaTime during a fixed step see the step length; the frame's own value
    // is put back after the loop.
    clock.deltaTime = clock.fixedDeltaTime;
    int steps = 0;
    // A frame of 0.05 with steps of 0.02 runs two and carries 0.01 over. The 1e-7 lets a sum that
    // rounding left just short of a step still count, which can push the accumulator slightly
    // below zero, hence the clamp after the loop.
    while (clock.fixedAccumulator + 1e-7 >= clock.fixedDeltaTime && steps < maxSteps) {
        clock.fixedAccumulator -= clock.fixedDeltaTime;
        clock.fixedTime += clock.fixedDeltaTime;
        ++clock.fixedStepCount;
        ++steps;
        ENGINE_DISPATCH(2, FixedUpdate(), "FixedUpdate");
        m_Tasks.ResumeFixedStep();
        for (auto& system : m_Systems)
            system->AfterFixedStep(clock.fixedDeltaTime);
    }
    // Past the catch-up bound the remaining time is dropped rather than carried into later frames.
    if (clock.fixedAccumulator >= clock.fixedDeltaTime)
        clock.fixedAccumulator = 0;
    if (clock.fixedAccumulator < 0)
        clock.fixedAccumulator = 0;
    clock.inFixedStep = false;
    clock.deltaTime = frameDelta;
}

void World::Step(double realSeconds) {
    Clock& clock = m_Clock;
    if (realSeconds < 0)
        realSeconds = 0;
    ++clock.frameCount;
    // Real time advances by the full amount while the other clocks use the capped one. For 2
    // seconds with a maximum of 0.1 and timeScale 0.5, realtimeSinceStartup gains 2, unscaledTime
    // 0.1 and time 0.05.
    clock.realtimeSinceStartup += realSeconds;
    clock.unscaledDeltaTime = static_cast<float>(std::min<double>(realSeconds, clock.maximumDeltaTime));
    clock.deltaTime = clock.unscaledDeltaTime * clock.timeScale;
    clock.time += clock.deltaTime;
    clock.unscaledTime += clock.unscaledDeltaTime;

    for (auto& system : m_Systems)
        system->OnInput();
    RunStarts();
    RunFixedSteps();
    ENGINE_DISPATCH(1, Update(), "Update");
    m_Tasks.ResumeFrame();
    m_Tasks.RunDueInvokes();
    m_Tweens->Update(clock.deltaTime, clock.unscaledDeltaTime);
    for (auto& system : m_Systems)
        system->Navigate(clock.deltaTime);
    ENGINE_DISPATCH(3, LateUpdate(), "LateUpdate");
    for (auto& system : m_Systems)
        system->Draw();
    ENGINE_DISPATCH(4, OnGUI(), "OnGUI");
    m_Tasks.ResumeEndOfFrame();
    // Flushing has to precede compacting, because it is what empties the slots. No dispatch is
    // running at this point, so entries may move.
    FlushDestroys();
    CompactObjects();
    m_Input.EndFrame();
}

// Unlike ForEachBehaviour this asks only for a woken component on an active object, so disabled
// components and those still waiting for Start are reached too.
template <class F>
void World::ForEachWokenOnActiveObject(F&& call) {
    for (auto& [order, bucket] : m_Behaviours[0])
        for (std::size_t i = 0; i < bucket.size(); ++i) {
            Component* c = bucket[i];
            if (!c || !c->m_Awoken || c->m_Destroyed || !c->GetGameObject().ActiveInHierarchy())
                continue;
            call(*c);
        }
}

void World::SendPause(bool paused) {
    ForEachWokenOnActiveObject([paused](Component& c) {
        SafeCall(c, "OnApplicationPause", [&c, paused] { c.OnApplicationPause(paused); });
    });
}

void World::SendQuit() {
    ForEachWokenOnActiveObject(
        [](Component& c) { SafeCall(c, "OnApplicationQuit", [&c] { c.OnApplicationQuit(); }); });
}

#undef ENGINE_DISPATCH

// ---- shorthands -----------------------------------------------------------------------------------

GameObject& CreateObject(std::string name, Transform* parent) {
    // Like the other shorthands here, this needs a live World, because Current dereferences the
    // pointer.
    return World::Current().CreateObject(std::move(name), parent);
}
void Destroy(GameObject& object) {
    World::Current().Destroy(object);
}
void Destroy(Component& component) {
    World::Current().Destroy(component);
}
void DestroyImmediate(GameObject& object) {
    World::Current().DestroyImmediate(object);
}
void DontDestroyOnLoad(GameObject& object) {
    World::Current().DontDestroyOnLoad(object);
}

}  // namespace Engine
