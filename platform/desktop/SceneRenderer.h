#pragma once
// Draws a DrawList with an SDL renderer: the ground, the posed units with their shadows and health
// bars, the particle effects, the canvas widgets with their texts, the banners and the full-screen ad.
// On an accelerated renderer the shapes go to it as triangles (SDL_RenderGeometry) and the texts as
// cached textures. Otherwise everything is painted in order into a picture of the window's size
// (shapes by scanlines, texts as cached coverage masks, see TextCache.h) and sent to the renderer as
// one texture: on the software renderer a thousand units cost far less as spans than as SDL triangles.

#include <string_view>
#include <vector>

#include "platform/desktop/SceneReader.h"
#include "platform/desktop/ShapeBatch.h"
#include "platform/desktop/TextCache.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Vertex;

namespace Engine {

/// The rectangle (window pixels) the figure drawn for `unit` stays inside in its pose, whatever the
/// moment of it: shadow, legs, body, head and weapon. Its health bar is a BarDraw of its own.
Rect UnitFigureBounds(const UnitDraw& unit);

/// How shapes reach the renderer: chosen by its kind (Auto), or either way (tests, tools).
enum class ShapePath { Auto, Scanlines, Geometry };

class SceneRenderer {
public:
    /// Draws with `renderer` (not owned); texts use `texts` (not owned). Both outlive this object.
    SceneRenderer(SDL_Renderer* renderer, TextCache& texts, ShapePath path = ShapePath::Auto);
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    /// Draws `list` over the whole target; the caller presents.
    void Draw(const DrawList& list);
    /// Whether shapes go to the renderer as triangles rather than through the picture.
    bool UsesGeometry() const { return m_Geometry; }

private:
    void DrawGround(const DrawList& list);
    void DrawUnits(const DrawList& list);
    /// Draws one figure with all its parts (`detailed`) or plain: body, head, helmet and weapon; a
    /// `heavy` one broader, more thickly outlined and, with its parts, in shoulder plates and a belt.
    void DrawUnit(const UnitDraw& unit, bool detailed, bool heavy);
    void DrawBars(const DrawList& list);
    void DrawEffect(const EffectDraw& effect);
    void DrawWidgets(const DrawList& list);
    void DrawImage(const WidgetDraw& widget);
    void DrawSpeaker(const Rect& rect, const Color& color, bool on);
    void DrawButton(const WidgetDraw& widget);
    void DrawText(const WidgetDraw& widget);
    void DrawBanners(const DrawList& list);
    void DrawAdOverlay(const DrawList& list);
    /// Fills the shapes gathered so far, so that what follows (a text) lies above them.
    void Flush();
    /// Draws a text above everything drawn so far.
    void DrawTextAt(std::string_view text, float pixels, bool bold, const Color& color, const Rect& box,
                    TextAlignment alignment, bool outline = true);

    SDL_Renderer* m_Renderer;
    TextCache& m_Texts;
    /// Puts the finished picture on the renderer.
    void Present(int width, int height);

    bool m_Geometry = false;
    ShapeBatch m_Shapes;
    std::vector<ShapeVertex> m_Vertices;
    std::vector<int> m_Indices;
    std::vector<SDL_Vertex> m_SdlVertices;
    PixelCanvas m_Canvas;
    SDL_Texture* m_Texture = nullptr;  // the battlefield picture, remade when the window's size changes
    int m_TextureWidth = 0;
    int m_TextureHeight = 0;
};

}  // namespace Engine
