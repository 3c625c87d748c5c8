/*
 * Runs one full-screen ad from the world's real-time clock. Each Update refreshes the state first,
 * then handles the close button, then auto-close, so playedToEnd is reported before closed when
 * both fall in one frame. A direct Close skips the refresh and may end the ad without playedToEnd.
 */
#include "platform/sdk/FullScreenAdOverlay.h"

#include <algorithm>
#include <utility>

#include "platform/core/GameObject.h"
#include "platform/core/Input.h"
#include "platform/core/Screen.h"
#include "platform/core/World.h"

namespace Engine {

FullScreenAdOverlay::FullScreenAdOverlay(FullScreenAdState state, bool autoClose, Callbacks callbacks)
    : m_State(std::move(state)), m_AutoClose(autoClose), m_Callbacks(std::move(callbacks)) {
    m_State.closeButton = kCloseButton;
    m_State.remainingSeconds = m_State.durationSeconds;
    m_State.canClose = m_State.closeAfterSeconds <= 0;
}

// On a 540 x 960 screen, (500, 905) becomes x = 500 * 1080 / 540 = 1000 and y = (960 - 905) * 1920
// / 960 = 110, inside the close button. The minimum of 1 prevents division by zero.
Vector2 FullScreenAdOverlay::ScreenToCanvas(Vector2 screenPoint) {
    const float width = static_cast<float>(std::max(1, Screen::Width()));
    const float height = static_cast<float>(std::max(1, Screen::Height()));
    return {screenPoint.x * kCanvasWidth / width, (height - screenPoint.y) * kCanvasHeight / height};
}

Vector2 FullScreenAdOverlay::CanvasToScreen(Vector2 canvasPoint) {
    const float width = static_cast<float>(Screen::Width());
    const float height = static_cast<float>(Screen::Height());
    return {canvasPoint.x * width / kCanvasWidth, height - canvasPoint.y * height / kCanvasHeight};
}

void FullScreenAdOverlay::Awake() {
    m_StartRealtime = GetWorld().GetClock().realtimeSinceStartup;
    GetWorld().AddPointerCover();
    m_Covering = true;
}

void FullScreenAdOverlay::OnDestroy() {
    Uncover();
}

// m_Covering keeps the world's cover calls paired: Close uncovers at once, and the later OnDestroy
// then removes nothing.
void FullScreenAdOverlay::Uncover() {
    if (m_Covering)
        GetWorld().RemovePointerCover();
    m_Covering = false;
}

void FullScreenAdOverlay::Refresh() {
    const double elapsed = GetWorld().GetClock().realtimeSinceStartup - m_StartRealtime;
    m_State.remainingSeconds = static_cast<float>(std::max(0.0, m_State.durationSeconds - elapsed));
    m_State.canClose = elapsed >= m_State.closeAfterSeconds;
    if (!m_State.playedToEnd && elapsed >= m_State.durationSeconds) {
        // Set before the callback, so it fires once.
        m_State.playedToEnd = true;
        if (m_Callbacks.playedToEnd)
            m_Callbacks.playedToEnd();
    }
}

void FullScreenAdOverlay::Update() {
    if (m_Closed)
        return;
    Refresh();
    const Vector3 pointer = Input::MousePosition();
    const bool onClose = m_State.closeButton.Contains(ScreenToCanvas({pointer.x, pointer.y}));
    // A tap counts only when it both starts and ends on the visible button.
    if (Input::GetMouseButtonDown(0))
        m_PressedOnClose = m_State.canClose && onClose;
    if (Input::GetMouseButtonUp(0)) {
        const bool tapped = m_PressedOnClose && onClose;
        m_PressedOnClose = false;
        if (tapped)
            Close();
    }
    if (m_AutoClose && m_State.playedToEnd)
        Close();
}

void FullScreenAdOverlay::Close() {
    if (m_Closed)
        return;
    // Set first, so a Close made from within the closed callback, or by auto-close after a tap in
    // the same Update, returns early.
    m_Closed = true;
    Uncover();
    GetWorld().Destroy(GetGameObject());
    if (m_Callbacks.closed)
        m_Callbacks.closed();
}

}  // namespace Engine
