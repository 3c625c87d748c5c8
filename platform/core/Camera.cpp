/*
 * Converts between world space and screen pixels for an orthographic view and finds the main
 * camera. Both conversions pass through the camera's own axes, where the visible box spans
 * halfWidth and halfHeight to either side of zero, so a change to one needs the matching change in
 * the other. Rays start from ScreenToWorldPoint at depth 0.
 */
#include "platform/core/Camera.h"

#include "platform/core/GameObject.h"
#include "platform/core/World.h"

namespace Engine {

float Camera::Aspect() const {
    const ScreenState& screen = GetWorld().GetScreen();
    return screen.height > 0 ? static_cast<float>(screen.width) / static_cast<float>(screen.height) : 1.0f;
}

Vector3 Camera::WorldToScreenPoint(Vector3 worldPoint) const {
    const ScreenState& screen = GetWorld().GetScreen();
    Transform& t = GetTransform();
    // Only position and rotation take part, so scaling the camera's object does not change the
    // view.
    Vector3 local = glm::inverse(t.Rotation()) * (worldPoint - t.Position());
    float halfHeight = m_OrthographicSize;
    float halfWidth = m_OrthographicSize * Aspect();
    // With size 5 on an 800 by 400 screen, halfWidth is 10; a local x of 5 gives 0.75 of the
    // width, pixel 600.
    return {(local.x / halfWidth * 0.5f + 0.5f) * static_cast<float>(screen.width),
            (local.y / halfHeight * 0.5f + 0.5f) * static_cast<float>(screen.height), local.z};
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screenPoint) const {
    const ScreenState& screen = GetWorld().GetScreen();
    Transform& t = GetTransform();
    float halfHeight = m_OrthographicSize;
    float halfWidth = m_OrthographicSize * Aspect();
    // The way back: pixel 600 of 800 gives 0.5, times a halfWidth of 10 is 5. A screen without
    // width yields the centre.
    float x = (screen.width > 0 ? screenPoint.x / static_cast<float>(screen.width) * 2.0f - 1.0f : 0.0f) *
              halfWidth;
    float y = (screen.height > 0 ? screenPoint.y / static_cast<float>(screen.height) * 2.0f - 1.0f : 0.0f) *
              halfHeight;
    return t.Position() + t.Rotation() * Vector3{x, y, screenPoint.z};
}

Ray Camera::ScreenPointToRay(Vector3 screenPoint) const {
    Ray ray;
    ray.origin = ScreenToWorldPoint({screenPoint.x, screenPoint.y, 0});
    // Parallel projection: the direction is the same for each pixel, and only the origin moves.
    ray.direction = glm::normalize(GetTransform().Forward());
    return ray;
}

Camera* Camera::Main() {
    World* world = World::CurrentOrNull();
    if (!world)
        return nullptr;
    // Every unit asks for the camera when it starts; the scan over the scene runs only when the
    // camera found last has gone, been turned off or lost its tag.
    static World* s_World = nullptr;
    static Ref<Camera> s_Main;
    if (s_World == world)
        if (Camera* cached = s_Main.Get(); cached && cached->Enabled() &&
                                           cached->GetGameObject().ActiveInHierarchy() &&
                                           cached->GetGameObject().Tag() == "MainCamera")
            return cached;
    Camera* first = nullptr;
    for (Camera* camera : world->FindObjectsOfType<Camera>()) {
        if (!camera->Enabled())
            continue;
        if (camera->GetGameObject().Tag() == "MainCamera") {
            s_World = world;
            s_Main = Ref<Camera>(camera);
            return camera;
        }
        if (!first)
            first = camera;
    }
    // The untagged fallback is not remembered, so the scan repeats on each call until a tagged
    // camera is found.
    return first;
}

}  // namespace Engine
