#pragma once
// The UI's reference canvas and its scaling to the screen. Layouts are made on a 1080 × 1920 canvas
// with its origin at the top left and y pointing down; the canvas is scaled uniformly to fit the
// screen's safe area and centred in it, so nothing of it is ever cut off.
//
// A Canvas component on a root object turns that into transforms: its object is kept at the centre of
// the canvas on the screen, scaled by the canvas scale, so that a widget's local position below it is in
// canvas units from the canvas centre (y up) and its world position is in screen pixels from the
// bottom-left corner (the space Input reports pointers in).

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Screen.h"

namespace Engine {

inline constexpr Vector2 kReferenceCanvasSize{1080, 1920};

/// Where the canvas lies on a screen: screen pixels per canvas unit, and the screen point (from the
/// bottom-left) of the canvas's top-left corner.
struct CanvasLayout {
    float scale = 1;
    Vector2 topLeft{0, 0};

    /// A canvas rectangle (top-left origin, y down) as a screen rectangle (x, y its bottom-left corner).
    Rect CanvasToScreen(const Rect& canvasRect) const;
    Vector2 CanvasToScreen(Vector2 canvasPoint) const;
    /// A screen point as a canvas point (top-left origin, y down).
    Vector2 ScreenToCanvas(Vector2 screenPoint) const;
};

/// The layout of a canvas of `reference` size on `screen` (fitted into the safe area). A safe area of
/// no size falls back to the whole screen.
CanvasLayout ComputeCanvasLayout(const ScreenState& screen, Vector2 reference = kReferenceCanvasSize);

class Canvas final : public Component {
public:
    Vector2 referenceSize = kReferenceCanvasSize;
    /// Canvases draw and take pointers in this order (higher on top); equal ones in creation order.
    int sortingOrder = 0;

    CanvasLayout Layout() const;
    /// Places this object's transform for the current screen (the UI event system does so every frame).
    void Refresh();
    /// The point of this canvas (top-left origin, y down) in this canvas's local space (centre origin, y up).
    Vector2 CanvasToLocal(Vector2 canvasPoint) const;

protected:
    void Awake() override;
    void OnDestroy() override;
};

}  // namespace Engine
