/*
 * Creates a root object in the current world, places it and lets the stored builder fill it, all
 * between BeginBuild and EndBuild.
 */
#include "platform/core/Template.h"

#include <exception>

#include "platform/core/Log.h"
#include "platform/core/World.h"

namespace Engine {

GameObject& Template::Instantiate(Transform* parent) const {
    return Build(parent, nullptr, nullptr);
}

GameObject& Template::Instantiate(Vector3 position, Quaternion rotation, Transform* parent) const {
    return Build(parent, &position, &rotation);
}

GameObject& Template::Build(Transform* parent, const Vector3* position, const Quaternion* rotation) const {
    World& world = World::Current();
    world.BeginBuild();
    GameObject& root = world.CreateObject(m_Name + "(Clone)", parent);
    // Set after parenting, as a world position, and before the builder runs, so the builder sees
    // the root in place.
    if (position)
        root.GetTransform().SetPosition(*position);
    if (rotation)
        root.GetTransform().SetRotation(*rotation);
    if (m_Build) {
        // A std::exception is logged and goes no further, so EndBuild is still reached and the
        // caller gets the root as far as it was filled.
        try {
            m_Build(root);
        } catch (const std::exception& e) {
            Log::Exception("Template '" + m_Name + "': " + e.what());
        }
    }
    world.EndBuild();
    return root;
}

}  // namespace Engine
