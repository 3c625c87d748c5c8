#pragma once
// Marks the controllers that live for the whole run. The first bus to wake adopts the first container
// it finds and keeps it across scene loads; containers of later scenes are destroyed. The controllers
// below `staticControllersParent` are gathered before the bus's own, in every dispatch.

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Transform.h"

namespace Qarn {

class StaticObjectsContainer : public Engine::Component {
public:
    /// Set in the scene: the root below which the run-long controllers are placed. Must name a
    /// transform; a container without one contributes no controllers.
    Engine::Ref<Engine::Transform> staticControllersParent;
};

}  // namespace Qarn
