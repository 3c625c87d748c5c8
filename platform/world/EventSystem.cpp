/*
 * Turns one world's pointer input into button clicks. OnInput refreshes the canvases, arms the
 * button found under a press, and clicks it when a release finds the same button again. ButtonAt
 * builds on HitTest, which searches WidgetsInDrawOrder from the top down. Between press and
 * release m_Armed remembers the button, and its m_Pressed flag is kept in step for CurrentColor.
 */
#include "platform/world/EventSystem.h"

#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/world/Button.h"
#include "platform/world/Canvas.h"
#include "platform/world/Widget.h"

namespace Engine {

namespace {
// Adds an object's own widgets before those of its children, so children lie on top of their
// parent. An inactive or dying object cuts off its whole subtree.
void CollectWidgets(const Transform& transform, std::vector<Widget*>& out) {
    const GameObject& object = transform.GetGameObject();
    if (!object.ActiveInHierarchy() || object.IsDestroying())
        return;
    for (Widget* widget : object.GetComponents<Widget>())
        if (widget->Enabled())
            out.push_back(widget);
    for (Transform* child : transform.Children())
        CollectWidgets(*child, out);
}
}  // namespace

void EventSystem::SetEnabled(bool enabled) {
    m_Enabled = enabled;
    if (!enabled)
        Disarm();
}

void EventSystem::Disarm() {
    if (Button* armed = m_Armed.Get())
        armed->m_Pressed = false;
    m_Armed = nullptr;
}

std::vector<Widget*> EventSystem::WidgetsInDrawOrder() const {
    std::vector<Canvas*> canvases = m_Canvases;
    // Sorts a copy, so m_Canvases keeps its registration order, which the stable sort then
    // preserves among equal sortingOrder values.
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    std::vector<Widget*> widgets;
    for (Canvas* canvas : canvases)
        if (canvas->IsActiveAndEnabled())
            CollectWidgets(canvas->GetTransform(), widgets);
    return widgets;
}

Widget* EventSystem::HitTest(Vector2 screenPoint) const {
    std::vector<Widget*> widgets = WidgetsInDrawOrder();
    for (auto it = widgets.rbegin(); it != widgets.rend(); ++it)
        if ((*it)->raycastTarget && (*it)->ScreenRect().Contains(screenPoint))
            return *it;
    return nullptr;
}

// The button that the topmost hit belongs to: the hit widget's own object or one above it, up to the
// canvas. A hit on anything else blocks the pointer.
Button* EventSystem::ButtonAt(Vector2 screenPoint) const {
    Widget* hit = HitTest(screenPoint);
    if (!hit)
        return nullptr;
    for (Transform* t = &hit->GetTransform(); t; t = t->Parent()) {
        // A disabled button is passed over and the search continues upwards. One that is merely
        // not interactable is returned, so it stops the search and OnInput then declines to arm
        // it.
        if (Button* button = t->GetGameObject().GetComponent<Button>(); button && button->Enabled())
            return button;
        if (t->GetGameObject().GetComponent<Canvas>())
            break;
    }
    return nullptr;
}

void EventSystem::OnInput() {
    // Comes before the early returns, so the layout follows the screen even while pointers are
    // ignored, and before any hit test, which needs the current transforms.
    for (Canvas* canvas : m_Canvases)
        canvas->Refresh();
    if (!m_Enabled)
        return;
    if (m_World.PointerCovered()) {
        Disarm();
        return;
    }
    const InputState& input = m_World.GetInput();
    // The press is handled before the release, so a tap that starts and ends within one frame
    // still clicks.
    if (input.pointerDown) {
        if (Button* previous = m_Armed.Get())
            previous->m_Pressed = false;
        Button* button = ButtonAt(input.pointerPosition);
        m_Armed = button && button->interactable ? button : nullptr;
        if (Button* armed = m_Armed.Get())
            armed->m_Pressed = true;
    }
    if (input.pointerUp) {
        Button* armed = m_Armed.Get();
        // Let go before the listeners run, so one that calls SetEnabled(false) finds nothing left
        // to disarm.
        m_Armed = nullptr;
        if (!armed)
            return;
        armed->m_Pressed = false;
        // Clicked only if it is still there, still takes clicks and the release is over it.
        if (armed->IsActiveAndEnabled() && armed->interactable && ButtonAt(input.pointerPosition) == armed)
            World::SafeCall(*armed, "onClick", [armed] { armed->onClick.Invoke(); });
    }
}

}  // namespace Engine
