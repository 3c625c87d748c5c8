#pragma once
// Draws a DrawList with an SDL renderer: the ground, the posed units with their shadows and health
// bars, the particle effects, the canvas widgets with their texts, the banners and the full-screen ad.
// Shapes are gathered into one vertex list per layer and sent with SDL_RenderGeometry, so a battle of
// a thousand units costs a few calls; texts are cached textures (see TextCache.h).

#include <vector>

#include "platform/desktop/SceneReader.h"
#include "platform/desktop/TextCache.h"

struct SDL_Renderer;
struct SDL_Vertex;

namespace Engine {

/// Triangles of flat-coloured shapes, in window pixels, waiting to be drawn in one call.
class ShapeBatch {
public:
    void Clear();
    bool Empty() const;
    void Triangle(Vector2 a, Vector2 b, Vector2 c, const Color& color);
    void QuadShape(const Quad& quad, const Color& color);
    void RectShape(const Rect& rect, const Color& color);
    /// A rectangle turned by `radians` about its centre.
    void RotatedRect(Vector2 centre, Vector2 halfSize, float radians, const Color& color);
    void Ellipse(Vector2 centre, float rx, float ry, const Color& color);
    /// A stroke from a to b with round ends, `radius` thick either side.
    void Capsule(Vector2 a, Vector2 b, float radius, const Color& color);
    void RoundedRect(const Rect& rect, float radius, const Color& color);
    void Line(Vector2 a, Vector2 b, float width, const Color& color);
    void Draw(SDL_Renderer* renderer);
    std::size_t VertexCount() const;

private:
    static int Segments(float radius);
    void Fan(Vector2 centre, const std::vector<Vector2>& outline, const Color& color);
    std::vector<Vector2> m_Outline;  // scratch of the shape being built
    std::vector<float> m_Xy;
    std::vector<int> m_Colors;  // packed RGBA bytes in memory order
};

class SceneRenderer {
public:
    /// Draws with `renderer` (not owned); texts use `texts` (not owned). Both outlive this object.
    SceneRenderer(SDL_Renderer* renderer, TextCache& texts);

    /// Draws `list` over the whole target; the caller presents.
    void Draw(const DrawList& list);

private:
    void DrawGround(const DrawList& list);
    void DrawUnits(const DrawList& list);
    void DrawUnit(const UnitDraw& unit);
    void DrawBars(const DrawList& list);
    void DrawEffect(const EffectDraw& effect);
    void DrawWidgets(const DrawList& list);
    void DrawImage(const WidgetDraw& widget);
    void DrawButton(const WidgetDraw& widget);
    void DrawText(const WidgetDraw& widget);
    void DrawBanners(const DrawList& list);
    void DrawAdOverlay(const DrawList& list);
    /// Sends the shapes gathered so far, so that what follows (a text) lies above them.
    void Flush();

    SDL_Renderer* m_Renderer;
    TextCache& m_Texts;
    ShapeBatch m_Shapes;
};

}  // namespace Engine
