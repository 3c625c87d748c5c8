#pragma once
// What the scene's navmesh is built from. The navigation system builds one navmesh per scene load,
// from every NavMeshGround and NavMeshObstacle active at that moment. Creating or destroying one later
// rebuilds the navmesh at the next navigation step; moving or resizing one takes effect at the next
// build (NavigationSystem::Build).

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace Engine {

/// A flat, walkable rectangle centred on the object's world position, `size.x` wide along world x and
/// `size.y` deep along world z, at the object's height. The object's rotation and scale are ignored.
class NavMeshGround final : public Component {
public:
    Vector2 size{20, 20};

protected:
    void Awake() override;
    void OnDestroy() override;
};

/// An axis-aligned box around the object's world position that agents walk around. Its footprint,
/// grown by the build's agent radius, is cut out of the walkable ground.
class NavMeshObstacle final : public Component {
public:
    Vector3 size{1, 1, 1};

protected:
    void Awake() override;
    void OnDestroy() override;
};

}  // namespace Engine
