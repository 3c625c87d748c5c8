#include "frame/EventController.h"

#include <stdexcept>

#include "frame/Controllers.h"
#include "frame/DeveloperLog.h"
#include "platform/core/Application.h"
#include "platform/core/Log.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"

namespace Qarn {

namespace {

// Visits every child of `root` in index order, each one followed by its own children; deeper
// descendants are not visited. The child lists are copied as handles first, so a visit that changes
// the hierarchy cannot invalidate the walk.
template <class F>
void ForEachTwoLevelsBelow(Engine::Transform& root, F&& visit) {
    std::vector<Engine::Ref<Engine::Transform>> children(root.Children().begin(), root.Children().end());
    for (auto& childRef : children) {
        if (Engine::Transform* child = childRef.Get())
            visit(child->GetGameObject());
        Engine::Transform* child = childRef.Get();
        if (!child)
            continue;
        std::vector<Engine::Ref<Engine::Transform>> grandchildren(child->Children().begin(),
                                                                  child->Children().end());
        for (auto& grandchild : grandchildren)
            if (Engine::Transform* g = grandchild.Get())
                visit(g->GetGameObject());
    }
}

// A handle to interface `member` that turns falsy with the component carrying it.
template <class T>
Engine::Ref<T> HandleOf(T* member) {
    return Engine::Ref<T>(member, *dynamic_cast<Engine::Component*>(member));
}

}  // namespace

// ---- raising events ---------------------------------------------------------------------------------

void EventController::RaiseEvent(std::string_view gameEvent, const EventParam& param) {
    if (EventController* bus = s_Instance.Get())
        bus->RaiseEventLocal(gameEvent, param);
}

void EventController::RaiseEventDelay(float timeDelay, std::string_view gameEvent, const EventParam& param) {
    if (EventController* bus = s_Instance.Get())
        bus->StartTask(DelayedRaise(timeDelay, std::string(gameEvent), param));
}

Engine::Task EventController::DelayedRaise(float timeDelay, std::string gameEvent, EventParam param) {
    if (!s_Instance)
        co_return;
    co_await Engine::WaitForSeconds(timeDelay);
    if (EventController* bus = s_Instance.Get())
        bus->RaiseEventLocal(gameEvent, param);
}

void EventController::RaiseEventLocal(std::string_view gameEvent, const EventParam& param) {
    Dispatch(m_Listeners, [&](IEventListener& listener) { listener.OnEventRaise(gameEvent, param); });
}

// A member may destroy this bus (a scene load from a handler), and `members` goes with it. Each
// running dispatch keeps a guard on its own stack, linked from the bus; the bus's destructor marks
// every guard, so the walk knows to stop without touching the freed bus. This costs one local read
// per member instead of a handle check.
struct EventController::DispatchGuard {
    explicit DispatchGuard(EventController& bus) : m_Bus(&bus), m_Outer(bus.m_Dispatches) {
        bus.m_Dispatches = this;
    }
    ~DispatchGuard() {
        if (!busDestroyed)
            m_Bus->m_Dispatches = m_Outer;
    }
    DispatchGuard(const DispatchGuard&) = delete;
    DispatchGuard& operator=(const DispatchGuard&) = delete;

    bool busDestroyed = false;
    EventController* m_Bus;
    DispatchGuard* m_Outer;
};

EventController::~EventController() {
    for (DispatchGuard* guard = m_Dispatches; guard; guard = guard->m_Outer)
        guard->busDestroyed = true;
}

template <class T, class F>
void EventController::Dispatch(const std::vector<Engine::Ref<T>>& members, F&& call) {
    DispatchGuard guard(*this);
    for (std::size_t i = 0; i < members.size(); ++i) {
        T* member = members[i].Get();
        if (!member)
            continue;
        const bool active = member->IsActive();
        if (guard.busDestroyed)
            return;
        if (!active)
            continue;
        call(*member);
        if (guard.busDestroyed)
            return;
    }
}

// ---- wake -------------------------------------------------------------------------------------------

void EventController::Awake() {
    if (!s_IsCheckInstance)
        CheckSingleInstance();
    if (s_Instance.Get() != this)
        return;

    if (m_IsDontDestroy)
        GetWorld().DontDestroyOnLoad(GetGameObject());
    AdoptStaticContainer();
    LocateControllers();
    LocateGroups();
    GatherReceivers();

    DeveloperLog::ApplyStartupFilter();
    Engine::Application::SetTargetFrameRate(60);

    Dispatch(m_AwakeEvents, [](IEventAwake& member) { member.BehaviourAwake(); });
}

void EventController::CheckSingleInstance() {
    s_IsCheckInstance = true;
    m_CheckNumber = ++s_CheckCount;
    EventController* current = s_Instance.Get();
    EventController* found = nullptr;
    int count = 0;
    for (EventController* bus : GetWorld().FindObjectsOfType<EventController>()) {
        if (bus == current)
            continue;
        if (!found)
            found = bus;
        ++count;
    }
    if (count > 1)
        throw std::runtime_error("More than 1 EventController on Scene");
    if (!found)
        return;
    if (current)
        current->GetWorld().Destroy(current->GetGameObject());
    s_Instance = found;
}

void EventController::AdoptStaticContainer() {
    Engine::World& world = GetWorld();
    if (!s_StaticObjects) {
        StaticObjectsContainer* found = world.FindObjectOfType<StaticObjectsContainer>();
        s_StaticObjects = found;
        if (found)
            world.DontDestroyOnLoad(found->GetGameObject());
        return;
    }
    for (StaticObjectsContainer* container : world.FindObjectsOfType<StaticObjectsContainer>())
        if (container != s_StaticObjects.Get())
            world.Destroy(container->GetGameObject());
}

void EventController::LocateControllers() {
    Controllers::Add<EventController>(this);
    auto locate = [](Engine::GameObject& object) {
        if (!object.ActiveSelf())
            return;
        if (IController* controller = object.GetComponent<IController>())
            controller->LocateController();
    };
    if (StaticObjectsContainer* container = s_StaticObjects.Get()) {
        if (Engine::Transform* root = container->staticControllersParent.Get())
            ForEachTwoLevelsBelow(*root, locate);
        else
            Engine::Log::Error("StaticObjectsContainer on '" + container->Name() +
                               "' has no staticControllersParent");
    }
    ForEachTwoLevelsBelow(GetTransform(), locate);
}

void EventController::LocateGroups() {
    Engine::GameObject* root = m_SceneRootObj.Get();
    if (!root)
        return;
    std::vector<IGroup*> found;
    root->GetComponentsInChildren(found, true);
    std::vector<Engine::Ref<IGroup>> groups;
    groups.reserve(found.size());
    for (IGroup* group : found)
        groups.push_back(HandleOf(group));
    for (auto& group : groups)
        if (IGroup* g = group.Get())
            g->LocateGroup();
}

namespace {
// The receivers of interface T: for each object two levels below the static root, then below the
// bus, its first component implementing T, if that answers IsActive() now.
template <class T>
std::vector<Engine::Ref<T>> Gather(Engine::Transform* staticRoot, Engine::Transform& ownRoot) {
    std::vector<Engine::Ref<T>> members;
    auto scan = [&members](Engine::GameObject& object) {
        T* member = object.GetComponent<T>();
        if (member && member->IsActive())
            members.push_back(HandleOf(member));
    };
    if (staticRoot)
        ForEachTwoLevelsBelow(*staticRoot, scan);
    ForEachTwoLevelsBelow(ownRoot, scan);
    return members;
}
}  // namespace

void EventController::GatherReceivers() {
    StaticObjectsContainer* container = s_StaticObjects.Get();
    Engine::Transform* staticRoot = container ? container->staticControllersParent.Get() : nullptr;
    Engine::Transform& ownRoot = GetTransform();
    m_Listeners = Gather<IEventListener>(staticRoot, ownRoot);
    m_AwakeEvents = Gather<IEventAwake>(staticRoot, ownRoot);
    m_StartEvents = Gather<IEventStart>(staticRoot, ownRoot);
    m_UpdateEvents = Gather<IEventUpdate>(staticRoot, ownRoot);
    m_FixedUpdateEvents = Gather<IEventFixedUpdate>(staticRoot, ownRoot);
    m_PauseAppEvents = Gather<IEventPauseApp>(staticRoot, ownRoot);
    m_QuitAppEvents = Gather<IEventQuitApp>(staticRoot, ownRoot);
}

// ---- life cycle -------------------------------------------------------------------------------------
// Only the current bus drives its members: a survivor replaced by a new scene's bus lingers until the
// end of the frame, and must not call the run-long controllers a second time meanwhile.

void EventController::Start() {
    s_IsCheckInstance = false;
    if (s_Instance.Get() != this)
        return;
    Dispatch(m_StartEvents, [](IEventStart& member) { member.BehaviourStart(); });
}

void EventController::Update() {
    if (m_UpdateEvents.empty() || s_Instance.Get() != this)
        return;
    const float deltaTime = GetWorld().GetClock().deltaTime;
    Dispatch(m_UpdateEvents, [deltaTime](IEventUpdate& member) { member.BehaviourUpdate(deltaTime); });
}

void EventController::FixedUpdate() {
    if (m_FixedUpdateEvents.empty() || s_Instance.Get() != this)
        return;
    const float deltaTime = GetWorld().GetClock().fixedDeltaTime;
    Dispatch(m_FixedUpdateEvents,
             [deltaTime](IEventFixedUpdate& member) { member.BehaviourFixedUpdate(deltaTime); });
}

void EventController::OnApplicationPause(bool paused) {
    if (s_Instance.Get() != this)
        return;
    Dispatch(m_PauseAppEvents, [paused](IEventPauseApp& member) { member.BehaviourPauseApp(paused); });
}

void EventController::OnApplicationQuit() {
    if (s_Instance.Get() != this)
        return;
    Dispatch(m_QuitAppEvents, [](IEventQuitApp& member) { member.BehaviourQuitApp(); });
}

void EventController::OnDestroy() {
    // A bus that ran the check and goes before any bus started (a scene replaced before its first
    // frame) would otherwise leave the check switched off, and no later bus could become current.
    if (s_IsCheckInstance && m_CheckNumber == s_CheckCount)
        s_IsCheckInstance = false;
}

}  // namespace Qarn
