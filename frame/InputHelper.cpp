/*
 * Asks the engine's input state afresh on each call and keeps nothing itself; the world position
 * is built from the screen position, so both follow the same choice of touch before mouse.
 */
#include "frame/InputHelper.h"

#include "platform/core/Camera.h"
#include "platform/core/Input.h"

bool InputHelper::IsClickDown() {
    return Engine::Input::GetMouseButton(0);
}

Engine::Vector3 InputHelper::GetClickScreenPos() {
    if (Engine::Input::TouchCount() > 0) {
        const Engine::Vector2 touch = Engine::Input::GetTouch(0).position;
        return {touch.x, touch.y, 0};
    }
    const Engine::Vector3 mouse = Engine::Input::MousePosition();
    return {mouse.x, mouse.y, 0};
}

Engine::Vector3 InputHelper::GetClickWorldPos(const Engine::Camera& camera) {
    return camera.ScreenToWorldPoint(GetClickScreenPos());
}
