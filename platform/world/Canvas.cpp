/*
 * Fits a reference-size canvas into the screen's safe area and converts points between the two
 * spaces. ComputeCanvasLayout derives one scale and one corner, the conversions work from those
 * two values alone, and Refresh writes them into the object's transform. Awake enters the canvas
 * in the EventSystem's list, whose OnInput refreshes it, and OnDestroy takes it out again.
 */
#include "platform/world/Canvas.h"

#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/world/EventSystem.h"

namespace Engine {

Rect CanvasLayout::CanvasToScreen(const Rect& canvasRect) const {
    Vector2 topLeft = CanvasToScreen(Vector2{canvasRect.x, canvasRect.y});
    float width = canvasRect.width * scale;
    float height = canvasRect.height * scale;
    // Screen y points up and the result's y is its bottom edge, so the height is taken off the
    // converted top edge.
    return Rect{topLeft.x, topLeft.y - height, width, height};
}

Vector2 CanvasLayout::CanvasToScreen(Vector2 canvasPoint) const {
    return {topLeft.x + canvasPoint.x * scale, topLeft.y - canvasPoint.y * scale};
}

Vector2 CanvasLayout::ScreenToCanvas(Vector2 screenPoint) const {
    if (scale <= 0)
        return {0, 0};
    return {(screenPoint.x - topLeft.x) / scale, (topLeft.y - screenPoint.y) / scale};
}

CanvasLayout ComputeCanvasLayout(const ScreenState& screen, Vector2 reference) {
    Rect area = screen.safeArea;
    if (area.width <= 0 || area.height <= 0)
        area = Rect{0, 0, static_cast<float>(screen.width), static_cast<float>(screen.height)};
    CanvasLayout layout;
    if (reference.x <= 0 || reference.y <= 0)
        return layout;
    layout.scale = std::min(area.width / reference.x, area.height / reference.y);
    float width = reference.x * layout.scale;
    float height = reference.y * layout.scale;
    // On a 1080 × 2400 area at (0, 0) the scale for 1080 × 1920 is min(1, 1.25) = 1, and the
    // corner is (0, 2160): 240 pixels stay free above and below.
    layout.topLeft = {area.x + (area.width - width) * 0.5f, area.y + (area.height + height) * 0.5f};
    return layout;
}

CanvasLayout Canvas::Layout() const {
    return ComputeCanvasLayout(GetWorld().GetScreen(), referenceSize);
}

void Canvas::Refresh() {
    CanvasLayout layout = Layout();
    Vector2 centre = layout.CanvasToScreen(referenceSize * 0.5f);
    Transform& transform = GetTransform();
    transform.SetPosition({centre.x, centre.y, 0});
    transform.SetRotation(kQuaternionIdentity);
    // Dividing by the parent's world scale cancels it, so the canvas ends up at layout.scale on
    // the screen. A parent scale of 0 cannot be divided out, and the plain scale is used.
    Vector3 parentScale = transform.Parent() ? transform.Parent()->LossyScale() : Vector3{1, 1, 1};
    auto local = [](float scale, float parent) { return parent != 0 ? scale / parent : scale; };
    transform.SetLocalScale({local(layout.scale, parentScale.x), local(layout.scale, parentScale.y), 1});
}

Vector2 Canvas::CanvasToLocal(Vector2 canvasPoint) const {
    // With the 1080 × 1920 reference, the corner (0, 0) becomes (-540, 960).
    return {canvasPoint.x - referenceSize.x * 0.5f, referenceSize.y * 0.5f - canvasPoint.y};
}

void Canvas::Awake() {
    GetWorld().GetSystem<EventSystem>().m_Canvases.push_back(this);
    Refresh();
}

void Canvas::OnDestroy() {
    if (auto* events = GetWorld().FindSystem<EventSystem>())
        std::erase(events->m_Canvases, this);
}

}  // namespace Engine
