#pragma once
// The scene-wide event bus, which also drives the life cycle of the controllers placed below it.
//
// When the bus wakes it checks that it is the only new bus of the scene, finds the controllers two
// levels below itself and below the adopted StaticObjectsContainer, registers them, and gathers the
// receivers of each life-cycle interface once; it also sets the frame rate to 60 and the start-up log
// filter, which honours the developer log switch (DeveloperLog.h). From then on it forwards the engine's
// start, update, fixed step, pause and quit to them and delivers named events to every active listener,
// static container first, in gather order.
//
// Dispatch rules that callers can rely on:
//   - the receivers are gathered once per wake: a controller placed or activated later is not called
//     by this bus;
//   - a member whose component was destroyed since the gather, even during the same dispatch, is
//     skipped (its handle is checked);
//   - a listener may raise further events from OnEventRaise: they are delivered at once, to every
//     listener, before the outer dispatch moves on;
//   - an exception thrown by a member is not caught: it leaves the dispatch, and the remaining
//     members are not called for that occasion;
//   - if a member destroys the bus itself, the dispatch stops after that member returns;
//   - only the current bus drives start, update, fixed step, pause and quit; a bus that is not
//     current (an idle second bus, a survivor being replaced) calls nobody.

#include <string>
#include <string_view>
#include <vector>

#include "frame/EventInterfaces.h"
#include "frame/EventParam.h"
#include "frame/StaticObjectsContainer.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Object.h"
#include "platform/core/Task.h"

namespace Qarn {

class EventController : public Engine::Component {
public:
    ~EventController() override;

    /// Delivers `gameEvent` through the current bus; dropped silently when there is none (never woke,
    /// or destroyed).
    static void RaiseEvent(std::string_view gameEvent, const EventParam& param = {});
    /// After `timeDelay` seconds of scaled game time (halted while the time scale is 0), delivers
    /// `gameEvent` with a copy of `param` through the bus current at that moment. The wait belongs to
    /// the bus current now and ends without a dispatch if that bus goes first. No current bus: nothing.
    static void RaiseEventDelay(float timeDelay, std::string_view gameEvent, const EventParam& param = {});
    /// Delivers `gameEvent` to every active listener of this bus, in gather order.
    void RaiseEventLocal(std::string_view gameEvent, const EventParam& param);

    /// The current bus, or nullptr.
    static EventController* Instance() { return s_Instance.Get(); }
    /// The adopted container of run-long controllers, or nullptr.
    static StaticObjectsContainer* StaticObjects() { return s_StaticObjects.Get(); }

    // ---- set in the scene, before the bus wakes ---------------------------------------------------
    /// The bus object survives scene loads.
    bool IsDontDestroy() const { return m_IsDontDestroy; }
    void SetIsDontDestroy(bool isDontDestroy) { m_IsDontDestroy = isDontDestroy; }
    /// Root below which IGroup components are located; may be none.
    Engine::GameObject* SceneRootObj() const { return m_SceneRootObj.Get(); }
    void SetSceneRootObj(Engine::GameObject* root) { m_SceneRootObj = root; }

    void Update() override;
    void FixedUpdate() override;

protected:
    void Awake() override;
    void Start() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;
    void OnDestroy() override;

private:
    void CheckSingleInstance();
    void AdoptStaticContainer();
    void LocateControllers();
    void LocateGroups();
    void GatherReceivers();
    /// Calls `call` on every live member of `members` whose IsActive() answers true, in order, and
    /// stops early if this bus is destroyed by one of them.
    template <class T, class F>
    void Dispatch(const std::vector<Engine::Ref<T>>& members, F&& call);
    static Engine::Task DelayedRaise(float timeDelay, std::string gameEvent, EventParam param);

    static inline Engine::Ref<EventController> s_Instance;
    static inline Engine::Ref<StaticObjectsContainer> s_StaticObjects;
    static inline bool s_IsCheckInstance = false;
    static inline unsigned s_CheckCount = 0;

    bool m_IsDontDestroy = false;
    Engine::Ref<Engine::GameObject> m_SceneRootObj;
    std::vector<Engine::Ref<IEventListener>> m_Listeners;
    std::vector<Engine::Ref<IEventAwake>> m_AwakeEvents;
    std::vector<Engine::Ref<IEventStart>> m_StartEvents;
    std::vector<Engine::Ref<IEventUpdate>> m_UpdateEvents;
    std::vector<Engine::Ref<IEventFixedUpdate>> m_FixedUpdateEvents;
    std::vector<Engine::Ref<IEventPauseApp>> m_PauseAppEvents;
    std::vector<Engine::Ref<IEventQuitApp>> m_QuitAppEvents;
    // Which single-instance check this bus ran (0: none); see OnDestroy.
    unsigned m_CheckNumber = 0;
    // The innermost running dispatch of this bus (see DispatchGuard in the .cpp).
    struct DispatchGuard;
    DispatchGuard* m_Dispatches = nullptr;
};

}  // namespace Qarn
