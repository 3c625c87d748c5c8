#pragma once
// The life-cycle and event interfaces the bus drives. A controller placed below the bus (or below the
// static container) that implements one of them is gathered when the bus wakes and called from then
// on; nothing registers by hand. Every interface but IController and IGroup extends IEventBehaviour,
// whose IsActive() the bus asks when it gathers and before every call: false skips the behaviour.
// One IsActive() override in the implementing component answers for all of its interfaces.

#include <string_view>

#include "frame/EventParam.h"

namespace Qarn {

class IEventBehaviour {
public:
    virtual ~IEventBehaviour() = default;
    virtual bool IsActive() = 0;
};

class IEventAwake : public IEventBehaviour {
public:
    /// Once, at the end of the bus's wake.
    virtual void BehaviourAwake() = 0;
};

class IEventStart : public IEventBehaviour {
public:
    /// Once, when the bus starts (before its first frame).
    virtual void BehaviourStart() = 0;
};

class IEventUpdate : public IEventBehaviour {
public:
    /// Every frame, with the frame's scaled time step in seconds (the same value for every member).
    virtual void BehaviourUpdate(float deltaTime) = 0;
};

class IEventFixedUpdate : public IEventBehaviour {
public:
    /// Every physics step, with the fixed step length in seconds.
    virtual void BehaviourFixedUpdate(float deltaTime) = 0;
};

class IEventPauseApp : public IEventBehaviour {
public:
    /// True when the app goes to the background, false when it returns.
    virtual void BehaviourPauseApp(bool isPause) = 0;
};

class IEventQuitApp : public IEventBehaviour {
public:
    /// When the app quits.
    virtual void BehaviourQuitApp() = 0;
};

class IEventListener : public IEventBehaviour {
public:
    /// Every event the bus dispatches; filter by name. `gameEvent` and `param` are valid during the
    /// call only: keep a copy (or an object handle) to use them later.
    virtual void OnEventRaise(std::string_view gameEvent, const EventParam& param) = 0;
};

class IController {
public:
    virtual ~IController() = default;
    /// Once per bus wake, before gathering: register this controller in Controllers.
    virtual void LocateController() = 0;
};

class IGroup {
public:
    virtual ~IGroup() = default;
    /// Once per bus wake, after the controllers were located.
    virtual void LocateGroup() = 0;
};

}  // namespace Qarn
