/*
 * Converts a widget's rectangle between its transform, the screen and its canvas. The transform's
 * position is the widget's centre, and the size is multiplied by the accumulated scale. CanvasRect
 * reads the rectangle by way of ScreenRect, and SetCanvasRect writes position and size back.
 */
#include "platform/world/Widget.h"

#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/world/Canvas.h"

namespace Engine {

// The search starts at the widget's own object, and the nearest canvas wins.
Canvas* Widget::GetCanvas() const {
    for (Transform* t = &GetTransform(); t; t = t->Parent())
        if (Canvas* canvas = t->GetGameObject().GetComponent<Canvas>())
            return canvas;
    return nullptr;
}

Rect Widget::ScreenRect() const {
    const Transform& transform = GetTransform();
    Vector3 centre = transform.Position();
    Vector3 scale = transform.LossyScale();
    // The absolute value keeps a mirrored widget's size positive. A width of 100 at scale -2
    // centred on x = 300 spans 200 to 400.
    float width = size.x * std::fabs(scale.x);
    float height = size.y * std::fabs(scale.y);
    return Rect{centre.x - width * 0.5f, centre.y - height * 0.5f, width, height};
}

Vector2 Widget::ScreenCenter() const {
    Vector3 centre = GetTransform().Position();
    return {centre.x, centre.y};
}

Rect Widget::CanvasRect() const {
    Rect screen = ScreenRect();
    Canvas* canvas = GetCanvas();
    if (!canvas)
        return screen;
    CanvasLayout layout = canvas->Layout();
    // Screen y grows upwards and canvas y downwards, so the top left corner is taken from YMax.
    Vector2 topLeft = layout.ScreenToCanvas({screen.x, screen.YMax()});
    float scale = layout.scale > 0 ? layout.scale : 1;
    return Rect{topLeft.x, topLeft.y, screen.width / scale, screen.height / scale};
}

void Widget::SetCanvasRect(const Rect& canvasRect) {
    Canvas* canvas = GetCanvas();
    if (!canvas) {
        Log::Error("Widget.SetCanvasRect: '" + Name() + "' is not below a Canvas");
        return;
    }
    size = {canvasRect.width, canvasRect.height};
    Vector2 local = canvas->CanvasToLocal(
        {canvasRect.x + canvasRect.width * 0.5f, canvasRect.y + canvasRect.height * 0.5f});
    Transform& self = GetTransform();
    self.SetPosition(canvas->GetTransform().TransformPoint({local.x, local.y, 0}));
    // Sizes are meant in canvas units: undo any scale between the canvas and this widget.
    Vector3 canvasScale = canvas->GetTransform().LossyScale();
    Vector3 scale = self.LossyScale();
    // With a canvas scale of 2 and a total widget scale of 4, a width of 100 is stored as 50,
    // since 50 × 4 = 100 × 2. A zero scale would divide by zero, so the size then stays
    // uncorrected.
    if (canvasScale.x != 0 && canvasScale.y != 0 && scale.x != 0 && scale.y != 0) {
        size.x *= std::fabs(canvasScale.x / scale.x);
        size.y *= std::fabs(canvasScale.y / scale.y);
    }
}

}  // namespace Engine
