#include "platform/desktop/SceneRenderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace Engine {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
// The body half-width in pixels from which a figure gets all its parts (helmet, shield, shading) and is
// anti-aliased; a smaller one is a crowd seen from afar.
constexpr float kDetailedFigureRadius = 8;
constexpr float kFineFigureRadius = 12;
// Beyond this many figures on the screen (armies far larger than any level fields, made with the
// cheats), every figure is drawn plain: packed that tight each shows little more than its outline,
// head and weapon, and a thousand of them must still draw within a frame.
constexpr std::size_t kCrowdFigures = 400;

// Blends the colour channels and keeps the alpha of a, so whitening a translucent colour leaves it
// just as translucent. t is not clamped here.
Color Mix(const Color& a, const Color& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a};
}
Color Darker(const Color& c, float factor) {
    return {c.r * factor, c.g * factor, c.b * factor, c.a};
}
Color WithAlpha(Color c, float alpha) {
    c.a = alpha;
    return c;
}
Vector2 Perpendicular(Vector2 v) {
    return {-v.y, v.x};
}
/// Greys a colour the way a disabled control looks: its brightness kept, its hue gone.
Color Greyed(const Color& c) {
    // With channels in 0 to 1 the grey lies between 0.42 (black) and 0.67 (white); pure red gives
    // 0.42 + 0.25 * 0.3 = 0.495. The narrow range lets dark and bright controls look alike when
    // disabled.
    const float grey = 0.42f + 0.25f * (0.3f * c.r + 0.59f * c.g + 0.11f * c.b);
    return {grey, grey, grey, 1};
}

/// A number in [0, 1) from a seed and an index, the same every frame.
float Hash01(std::uint32_t seed, std::uint32_t index) {
    // Unsigned overflow wraps by definition, so the product is well defined and gives the same
    // value on every platform. It spreads neighbouring indices far apart before the mixing steps.
    std::uint32_t x = seed ^ (index * 0x9E3779B9u);
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    // Dropping 8 bits leaves 24, which a float holds exactly. The largest result is 16777215 /
    // 16777216, so 1.0 is never reached; a plain 32-bit division could round up to it.
    return static_cast<float>(x >> 8) / 16777216.0f;
}

}  // namespace

// ---- the scene ---------------------------------------------------------------------------------------

SceneRenderer::SceneRenderer(SDL_Renderer* renderer, TextCache& texts, ShapePath path)
    : m_Renderer(renderer), m_Texts(texts) {
    // An explicit path is taken as given. Auto starts on the canvas and moves to geometry only if
    // SDL reports an accelerated renderer; a failed query leaves it on the canvas.
    m_Geometry = path == ShapePath::Geometry;
    SDL_RendererInfo info{};
    if (path == ShapePath::Auto && SDL_GetRendererInfo(renderer, &info) == 0)
        m_Geometry = (info.flags & SDL_RENDERER_ACCELERATED) != 0;
}

SceneRenderer::~SceneRenderer() {
    // SDL textures belong to their renderer and die with it, so this object has to be destroyed
    // before the SDL_Renderer, which it uses but does not destroy.
    if (m_Texture)
        SDL_DestroyTexture(m_Texture);
}

// On the canvas route this merely paints into memory, and nothing reaches SDL until Present. On
// the geometry route the triangles go straight to the renderer.
void SceneRenderer::Flush() {
    if (!m_Geometry) {
        m_Shapes.Raster(m_Canvas);
        return;
    }
    // The buffers are members so that their capacity is reused by later flushes, of which a frame
    // has at least one per piece of text drawn.
    m_Vertices.clear();
    m_Indices.clear();
    m_Shapes.Triangulate(m_Vertices, m_Indices);
    if (m_Indices.empty())
        return;
    m_SdlVertices.resize(m_Vertices.size());
    // Blending and darkening do not clamp, so the range is enforced here before the narrowing
    // cast. Rounding rather than truncating sends 0.5 to 128 instead of 127.
    auto byte = [](float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    for (std::size_t i = 0; i < m_Vertices.size(); ++i) {
        const ShapeVertex& v = m_Vertices[i];
        m_SdlVertices[i] = SDL_Vertex{
            SDL_FPoint{v.position.x, v.position.y},
            SDL_Color{byte(v.color.r), byte(v.color.g), byte(v.color.b), byte(v.color.a)}, SDL_FPoint{0, 0}};
    }
    // With no texture the texture coordinates are ignored and the vertex colours alone paint.
    // Blending then follows the renderer's draw blend mode, which Draw sets.
    SDL_RenderGeometry(m_Renderer, nullptr, m_SdlVertices.data(), static_cast<int>(m_SdlVertices.size()),
                       m_Indices.data(), static_cast<int>(m_Indices.size()));
}

void SceneRenderer::DrawTextAt(std::string_view text, float pixels, bool bold, const Color& color,
                               const Rect& box, TextAlignment alignment, bool outline) {
    // Text is painted at once while shapes wait in the queue. Without this flush, shapes queued
    // earlier would be painted later and cover the text.
    Flush();
    if (m_Geometry)
        m_Texts.Draw(m_Renderer, text, pixels, bold, color, box, alignment, outline);
    else
        m_Texts.Draw(m_Canvas, text, pixels, bold, color, box, alignment, outline);
}

void SceneRenderer::Draw(const DrawList& list) {
    if (m_Geometry) {
        auto byte = [](float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
        SDL_SetRenderDrawColor(m_Renderer, byte(list.clearColor.r), byte(list.clearColor.g),
                               byte(list.clearColor.b), 255);
        SDL_RenderClear(m_Renderer);
        // Untextured geometry takes its blending from this setting; without it shadows, fades and
        // the overlay's dimming would come out opaque.
        SDL_SetRenderDrawBlendMode(m_Renderer, SDL_BLENDMODE_BLEND);
    } else {
        m_Canvas.Resize(list.width, list.height);
        m_Canvas.Clear(list.clearColor);
    }
    // The order of these calls is the layering, since nothing sorts by depth: later layers paint
    // over earlier ones. The ad overlay must stay last to cover the widgets and banners.
    DrawGround(list);
    DrawUnits(list);
    DrawBars(list);
    for (const EffectDraw& effect : list.worldEffects)
        DrawEffect(effect);
    DrawWidgets(list);
    DrawBanners(list);
    DrawAdOverlay(list);
    // Picks up the shapes queued since the last text, or the whole frame if there was none. It has
    // to come before Present, which uploads the canvas as it stands.
    Flush();
    // Neither route calls SDL_RenderPresent here, so showing the finished frame is left to the
    // caller.
    if (!m_Geometry)
        Present(list.width, list.height);
}

void SceneRenderer::Present(int width, int height) {
    if (width <= 0 || height <= 0)
        return;
    // The texture is kept between frames and rebuilt when the size changes. If creation fails the
    // pointer stays null, so the next frame comes through here and tries again.
    if (!m_Texture || m_TextureWidth != width || m_TextureHeight != height) {
        if (m_Texture)
            SDL_DestroyTexture(m_Texture);
        // The canvas packs pixels as 0xAARRGGBB; a window of RGB888 takes the same words unconverted.
        Uint32 format = SDL_PIXELFORMAT_ARGB8888;
        if (SDL_Window* window = SDL_RenderGetWindow(m_Renderer))
            if (SDL_GetWindowPixelFormat(window) == SDL_PIXELFORMAT_RGB888)
                format = SDL_PIXELFORMAT_RGB888;
        m_Texture = SDL_CreateTexture(m_Renderer, format, SDL_TEXTUREACCESS_STREAMING, width, height);
        m_TextureWidth = width;
        m_TextureHeight = height;
        if (!m_Texture)
            return;
        // The canvas already holds the fully composed picture, so the copy replaces the target
        // instead of blending by the canvas's alpha.
        SDL_SetTextureBlendMode(m_Texture, SDL_BLENDMODE_NONE);
    }
    // The pitch is four bytes per pixel with no padding between rows. This relies on Draw having
    // resized the canvas to the same width and height.
    SDL_UpdateTexture(m_Texture, nullptr, m_Canvas.Pixels(), width * 4);
    // Null rectangles stretch the whole texture over the whole target, so a list of another size
    // than the target is scaled.
    SDL_RenderCopy(m_Renderer, m_Texture, nullptr, nullptr);
}

void SceneRenderer::DrawGround(const DrawList& list) {
    for (const GroundDraw& ground : list.grounds) {
        const Vector2* c = ground.quad.corners;
        // A darker rim where the walkable area ends, then the field inset from it.
        m_Shapes.QuadShape(ground.quad, Darker(ground.color, 0.7f));
        // Maps field coordinates to the screen: u runs from corner 0 to 1 at v = 0 and from corner
        // 3 to 2 at v = 1. The corners must therefore go round the quad in order; (0, 1) gives
        // corner 3.
        auto at = [&](float u, float v) {
            return glm::mix(glm::mix(c[0], c[1], u), glm::mix(c[3], c[2], u), v);
        };
        // The rim takes 1.5% of the quad on the u sides and 0.6 of that, 0.9%, on the v sides.
        const float inset = 0.015f;
        m_Shapes.QuadShape(Quad{{at(inset, inset * 0.6f), at(1 - inset, inset * 0.6f),
                                 at(1 - inset, 1 - inset * 0.6f), at(inset, 1 - inset * 0.6f)}},
                           ground.color);
        // A faint grid of lines: eight columns and fourteen rows.
        const Color line = WithAlpha(Darker(ground.color, 0.6f), 0.16f);
        // Starting at 1 and stopping short of the count leaves the outer edges to the rim: seven
        // lines part eight columns, and below thirteen part fourteen rows.
        for (int column = 1; column < 8; ++column) {
            const float u = static_cast<float>(column) / 8.0f;
            m_Shapes.Line(at(u, inset), at(u, 1 - inset), 1.5f, line);
        }
        for (int row = 1; row < 14; ++row) {
            const float v = static_cast<float>(row) / 14.0f;
            m_Shapes.Line(at(inset, v), at(1 - inset, v), 1.5f, line);
        }
    }
}

void SceneRenderer::DrawUnits(const DrawList& list) {
    const bool crowd = list.units.size() > kCrowdFigures;
    // Units drawn at a clearly larger scale than the smallest on the screen are the heavy ones.
    float smallest = 1e30f;
    for (const UnitDraw& unit : list.units)
        smallest = std::min(smallest, unit.scale);
    for (const UnitDraw& unit : list.units) {
        // A figure of a few pixels (a crowd seen from afar) is filled by pixel centres: its edges are a
        // pixel or two long, and a thousand of them must still draw within a frame.
        m_Shapes.SetSmooth(unit.radius >= kDetailedFigureRadius);
        DrawUnit(unit, !crowd && unit.radius >= kDetailedFigureRadius, unit.scale > smallest * 1.3f);
    }
    m_Shapes.SetSmooth(true);
}

// ---- the soldiers -------------------------------------------------------------------------------------
// A soldier is drawn from its foot up: a soft shadow, two legs, a torso lit from the left with a thin
// dark outline, a head, and its weapon in the hand on its right. Lengths are shares of its projected
// height H and of its body's half-width r; UnitFigureBounds gives the box every pose stays in.

namespace {

constexpr float kStrikeSeconds = 0.5f;  // one swing; the first lands as the hit effect starts
constexpr float kFlashSeconds = 0.15f;  // the white flash of a fresh hit
constexpr float kFallSeconds = 0.35f;
constexpr float kFadeStart = 1.0f;  // a fallen body turns flat after a second, then fades
constexpr float kFadeSeconds = 0.6f;
const Color kSkin{1.0f, 0.86f, 0.72f, 1};
const Color kSteel{0.86f, 0.88f, 0.94f, 1};
const Color kWood{0.55f, 0.35f, 0.16f, 1};

// Alpha is kept so that the outline fades together with the body it surrounds.
Color Outline(const Color& body) {
    return Color{body.r * 0.22f, body.g * 0.22f, body.b * 0.22f, body.a};
}

}  // namespace

// Whoever changes a pose, a length or an outline in DrawUnit must check this box against it,
// because the two share no constants.
Rect UnitFigureBounds(const UnitDraw& unit) {
    const float height = glm::length(unit.top - unit.foot);
    const float r = std::max(unit.radius, 1.0f);
    if (unit.pose == AnimatorPose::Dead || unit.flat) {
        // Lying in any direction from the foot.
        const float reach = 0.8f * height + 1.4f * r;
        // The body reaches 0.8 of the height and the head adds its diameter and outline. With r =
        // 10 that is 10 + 1.4 beyond the neck, within the 14 allowed here.
        return {unit.foot.x - reach, unit.foot.y - reach, 2 * reach, 2 * reach};
    }
    const float side = 2.0f * r;
    // The highest reach is the Win pose: shoulder at 0.72, jump of 0.14 and upright blade of 0.38
    // add up to 1.24 heights, less a small drop to the hand.
    const float top = 1.4f * height;
    const float below = 0.6f * r;
    return {unit.foot.x - side, unit.foot.y - top, 2 * side, top + below};
}

void SceneRenderer::DrawUnit(const UnitDraw& unit, bool detailed, bool heavy) {
    Vector2 up = unit.top - unit.foot;
    const float height = glm::length(up);
    if (height < 0.5f)
        return;
    up /= height;
    const float r = std::max(unit.radius, 1.0f);
    const float t = unit.poseTime;
    const float phase = Hash01(unit.seed, 1) * 2 * kPi;
    const Vector2 facing = unit.facing;
    const Vector2 side = -Perpendicular(up);  // the screen's right for an upright unit
    const float flash =
        unit.hitTime >= 0 && unit.hitTime < kFlashSeconds ? 1 - unit.hitTime / kFlashSeconds : 0;
    Color body = Mix(unit.color, Color::White(), 0.8f * flash);
    Color skin = Mix(WithAlpha(kSkin, unit.color.a), Color::White(), 0.8f * flash);
    // Small figures get a thinner outline and fewer parts: at a few pixels the rest would only blur
    // (and a thousand of them must still draw within a frame).
    const float outline = std::clamp(r * 0.14f, 0.6f, 2.0f) * (heavy ? 1.5f : 1.0f);
    // The finest parts (eyes, glints, the shield's boss, the body's shaded side, the shadow's soft rim)
    // are a pixel or less below this size: a crowd at the size where figures get their parts is drawn
    // without them, at a third fewer shapes.
    const bool fine = r >= kFineFigureRadius;

    if (unit.pose == AnimatorPose::Dead || unit.flat) {
        // Falls backwards, lies; once flat it fades to the material's translucency.
        const float fall = unit.flat ? 1.0f : std::min(1.0f, t / kFallSeconds);
        if (unit.flat) {
            const float fade = std::clamp((t - kFadeStart) / kFadeSeconds, 0.0f, 1.0f);
            const float alpha = 1.0f + (unit.color.a - 1.0f) * fade;
            body = WithAlpha(Darker(unit.color, 0.8f), alpha);
            skin = WithAlpha(Darker(kSkin, 0.6f), alpha);
        } else {
            skin = Darker(skin, 0.75f);
        }
        const Vector2 lying = -facing * (height * 0.8f);
        const Vector2 axis = glm::mix(up * (height * 0.8f), lying, fall);
        const float along = glm::length(axis);
        const Vector2 dir = along > 0 ? axis / along : up;
        const float thickness = r * 0.6f;
        const float headRadius = r * 0.5f;
        if (!unit.flat)
            m_Shapes.Ellipse(unit.foot + axis * 0.45f, r * 1.4f, r * 0.55f, Color{0, 0, 0, 0.18f});
        const Vector2 hip = unit.foot + dir * thickness;
        const Vector2 neck = unit.foot + dir * along;
        m_Shapes.Capsule(hip, neck, thickness + outline, Outline(body));
        m_Shapes.Capsule(hip, neck, thickness, body);
        m_Shapes.Ellipse(neck + dir * headRadius, headRadius + outline, headRadius + outline, Outline(body));
        m_Shapes.Ellipse(neck + dir * headRadius, headRadius, headRadius, skin);
        return;
    }

    // Upright poses: a lift moves the whole figure up, a lean moves the upper body along the facing.
    float lift = 0;
    float crouch = 1;
    float stride = 0;
    Vector2 lean{0, 0};
    // The blade's direction: mostly up at rest, over the shoulder when winding up, forward on a strike.
    Vector2 blade = glm::normalize(up * 0.9f + side * 0.35f);
    switch (unit.pose) {
        case AnimatorPose::Idle:
            // Breathing: the chest rises and falls a little.
            lift = (std::sin(t * 2.4f + phase) * 0.5f + 0.5f) * 0.025f * height;
            break;
        case AnimatorPose::Prepare:
            crouch = 0.9f;
            blade = glm::normalize(up + facing * 0.6f);
            break;
        case AnimatorPose::Run: {
            const float step = t * 11 + phase;
            lift = std::fabs(std::sin(step)) * 0.07f * height;
            stride = std::sin(step);
            lean = facing * (0.1f * r);
            blade = glm::normalize(up * 0.6f + facing * 0.5f + side * 0.3f);
            break;
        }
        case AnimatorPose::Fight: {
            // Wind up over the shoulder, then strike forward: the blade lands at the end of each swing.
            const float k = std::fmod(t, kStrikeSeconds) / kStrikeSeconds;
            const float strike = k < 0.7f ? 0.0f : (k - 0.7f) / 0.3f;
            const float windUp = k < 0.7f ? k / 0.7f : 1 - strike;
            lean = facing * (r * (0.25f * strike - 0.1f * windUp));
            blade = glm::normalize(glm::mix(up - facing * 0.5f * windUp, facing + up * 0.1f, strike));
            break;
        }
        case AnimatorPose::Win:
            lift = std::fabs(std::sin(t * 6 + phase)) * 0.14f * height;
            blade = up;
            break;
        case AnimatorPose::Dead:
            break;
    }
    const float h = height * crouch;
    const float headRadius = r * 0.5f;
    const Vector2 base = unit.foot + up * lift;
    const Vector2 hip = base + up * (0.36f * h);
    const Vector2 shoulder = base + up * (0.72f * h - headRadius * 0.4f) + lean;
    const Vector2 headCentre = base + up * (h - headRadius) + lean * 1.2f;
    const float torso = r * (heavy ? 0.72f : 0.62f);
    const Color dark = Outline(body);
    // Walking away from the camera (the player's army, facing the enemy up the screen): seen from behind.
    const bool fromBehind = glm::dot(facing, up) > 0.3f;
    const Color helmet = WithAlpha(Mix(kSteel, Color{0.45f, 0.48f, 0.55f, 1}, 0.35f), body.a);

    // The shadow stays on the ground and shrinks as the body leaves it.
    const float shadow = 1.0f - std::min(0.4f, lift / height);
    if (!detailed || fine)
        m_Shapes.Ellipse(unit.foot, r * 1.3f * shadow, r * 0.5f * shadow, Color{0, 0, 0, 0.12f});
    const Vector2 hand = shoulder + side * (0.6f * r) - up * (0.25f * r);
    const Vector2 tip = hand + blade * (0.38f * height);
    const float bladeWidth = std::max(1.0f, 0.17f * r);
    const Vector2 capSide = side * (0.55f * headRadius);

    if (!detailed) {
        // One outline around body and head, the body from the feet up, the head, its cap, the blade.
        const Vector2 feet = base + up * (0.3f * r) + facing * (stride * 0.2f * r);
        m_Shapes.Capsule(feet, headCentre, torso + outline, dark);
        m_Shapes.Capsule(feet, shoulder, torso, body);
        // Seen from behind the helmet hides the head; from the front the face shows under it.
        if (fromBehind) {
            m_Shapes.Ellipse(headCentre, headRadius, headRadius, helmet);
        } else {
            m_Shapes.Ellipse(headCentre, headRadius, headRadius, skin);
            m_Shapes.Ellipse(headCentre + up * (0.42f * headRadius), headRadius, headRadius * 0.62f, helmet);
        }
        m_Shapes.Line(hand, tip, bladeWidth,
                      unit.weapon == UnitWeapon::Bow ? WithAlpha(kWood, body.a) : WithAlpha(kSteel, body.a));
        return;
    }

    m_Shapes.Ellipse(unit.foot, r * (fine ? 0.9f : 1.1f) * shadow, r * (fine ? 0.34f : 0.42f) * shadow,
                     Color{0, 0, 0, fine ? 0.16f : 0.24f});
    // Legs, swinging along the facing as it runs.
    const Color legs = Darker(body, 0.55f);
    for (float s : {-1.0f, 1.0f}) {
        const Vector2 foot = base + side * (s * 0.32f * r) + facing * (s * stride * 0.35f * r);
        const Vector2 top = hip + side * (s * 0.28f * r);
        m_Shapes.Capsule(top, foot, 0.24f * r + outline, dark);
        m_Shapes.Capsule(top, foot, 0.24f * r, legs);
    }

    // The arm and weapon behind the body for a bow, in front for a sword.
    auto weapon = [&] {
        if (unit.weapon == UnitWeapon::Bow) {
            // A bow held upright at the hand, its string on the body's side.
            const Vector2 bowUp = glm::normalize(up + facing * 0.25f);
            const Vector2 out = -Perpendicular(bowUp);
            const float half = 0.55f * height * 0.5f;
            Vector2 previous = hand + bowUp * half;
            for (int i = 1; i <= 4; ++i) {
                const float a = -1 + 2 * static_cast<float>(i) / 4;
                const Vector2 point = hand + bowUp * (half * -a) + out * (0.35f * r * (1 - a * a));
                m_Shapes.Line(previous, point, std::max(1.0f, 0.2f * r), WithAlpha(kWood, body.a));
                previous = point;
            }
            m_Shapes.Line(hand + bowUp * half, hand - bowUp * half, std::max(0.6f, 0.06f * r),
                          Color{0.95f, 0.95f, 0.9f, 0.8f * body.a});
            return;
        }
        const float width = bladeWidth;
        m_Shapes.Line(hand, tip, width + 2 * outline * 0.6f, Color{0.1f, 0.1f, 0.12f, body.a});
        m_Shapes.Line(hand, tip, width, WithAlpha(kSteel, body.a));
        const Vector2 guard = Perpendicular(blade) * (0.22f * r);
        m_Shapes.Line(hand + blade * (0.08f * height) - guard, hand + blade * (0.08f * height) + guard, width,
                      WithAlpha(kWood, body.a));
    };
    if (unit.weapon == UnitWeapon::Bow)
        weapon();
    // A round shield with a steel rim and boss, on the arm away from the weapon.
    auto shield = [&] {
        const Vector2 centre =
            shoulder - side * (0.62f * r) - up * (0.42f * r) + (fromBehind ? -facing : facing) * (0.1f * r);
        const float radius = 0.5f * r;
        m_Shapes.Ellipse(centre, radius + outline, radius * 1.1f + outline, dark);
        m_Shapes.Ellipse(centre, radius, radius * 1.1f, WithAlpha(Mix(kSteel, body, 0.3f), body.a));
        m_Shapes.Ellipse(centre, radius * 0.78f, radius * 0.86f, WithAlpha(Darker(body, 0.85f), body.a));
        if (fine)
            m_Shapes.Ellipse(centre, radius * 0.2f, radius * 0.22f, WithAlpha(kSteel, body.a));
    };
    if (unit.weapon == UnitWeapon::Sword && fromBehind)
        shield();

    // The torso: outline, body, and the side the light comes from.
    m_Shapes.Capsule(hip, shoulder, torso + outline, dark);
    m_Shapes.Capsule(hip, shoulder, torso, body);
    m_Shapes.Capsule(hip - side * (0.28f * r) + up * (0.1f * r), shoulder - side * (0.28f * r), torso * 0.42f,
                     WithAlpha(Mix(body, Color::White(), 0.35f), body.a));
    if (fine)
        m_Shapes.Capsule(hip + side * (0.34f * r), shoulder + side * (0.34f * r), torso * 0.3f,
                         WithAlpha(Darker(body, 0.7f), body.a));
    // A heavy unit's armour: a belt across the hips and steel plates on both shoulders.
    if (heavy) {
        const Vector2 belt = hip + up * (0.08f * h);
        m_Shapes.Capsule(belt - side * (torso * 0.85f), belt + side * (torso * 0.85f), 0.09f * r,
                         WithAlpha(Darker(body, 0.45f), body.a));
        for (float s : {-1.0f, 1.0f}) {
            const Vector2 plate = shoulder + side * (s * 0.5f * r) - up * (0.05f * r);
            m_Shapes.Ellipse(plate, 0.32f * r + outline, 0.24f * r + outline, dark);
            m_Shapes.Ellipse(plate, 0.32f * r, 0.24f * r, helmet);
        }
    }
    // The sword arm, then the sword.
    m_Shapes.Capsule(shoulder + side * (0.4f * r), hand, 0.18f * r + outline * 0.5f, dark);
    m_Shapes.Capsule(shoulder + side * (0.4f * r), hand, 0.18f * r, body);
    if (unit.weapon == UnitWeapon::Sword)
        weapon();

    // The shield on the other arm: in front of the body when it faces us, at its side seen from behind.
    if (unit.weapon == UnitWeapon::Sword && !fromBehind)
        shield();

    // The head under a steel helmet with a crest in the body's colour: the face when it faces us, the
    // helmet's back and the neck when it walks away.
    m_Shapes.Ellipse(headCentre, headRadius + outline, headRadius + outline, dark);
    m_Shapes.Ellipse(headCentre, headRadius, headRadius, skin);
    if (fromBehind) {
        m_Shapes.Ellipse(headCentre + up * (0.12f * headRadius), headRadius * 0.98f, headRadius * 0.9f,
                         helmet);
        if (fine)
            m_Shapes.Ellipse(headCentre + up * (0.2f * headRadius) - side * (0.3f * headRadius),
                             headRadius * 0.3f, headRadius * 0.3f,
                             WithAlpha(Mix(helmet, Color::White(), 0.5f), helmet.a));
    } else {
        // The helmet's dome over the upper half, the face under its rim.
        m_Shapes.Ellipse(headCentre + up * (0.42f * headRadius), headRadius * 1.04f, headRadius * 0.66f,
                         helmet);
        if (fine) {
            m_Shapes.Ellipse(headCentre + up * (0.62f * headRadius) - side * (0.35f * headRadius),
                             headRadius * 0.25f, headRadius * 0.18f,
                             WithAlpha(Mix(helmet, Color::White(), 0.5f), helmet.a));
            const Color eye = WithAlpha(Color{0.1f, 0.08f, 0.08f, 1}, skin.a);
            for (float s : {-1.0f, 1.0f})
                m_Shapes.Ellipse(headCentre + side * (s * 0.34f * headRadius) - up * (0.45f * headRadius),
                                 headRadius * 0.12f, headRadius * 0.14f, eye);
        }
    }
    // The crest along the helmet's top.
    m_Shapes.Capsule(headCentre + up * (0.95f * headRadius) - capSide * 0.25f,
                     headCentre + up * (0.95f * headRadius) + capSide * 0.25f, headRadius * 0.2f, body);
}

void SceneRenderer::DrawBars(const DrawList& list) {
    // Bars are level rectangles: filled by pixel centres they keep crisp edges, at a fraction of the cost.
    m_Shapes.SetSmooth(false);
    for (const BarDraw& bar : list.bars) {
        m_Shapes.QuadShape(bar.back, Color{0.08f, 0.08f, 0.1f, 0.8f});
        m_Shapes.QuadShape(bar.fill, bar.color);
    }
    m_Shapes.SetSmooth(true);
}

void SceneRenderer::DrawEffect(const EffectDraw& effect) {
    // Progress from 0 to 1. An effect without a positive duration counts as finished, which makes
    // fade 0.
    const float k = effect.duration > 0 ? std::clamp(effect.time / effect.duration, 0.0f, 1.0f) : 1.0f;
    const float fade = 1.0f - k;
    const float size = std::max(effect.size, 2.0f);
    // Hashing the seed with an index gives each particle the same numbers in every frame, so
    // nothing has to be stored for it.
    auto random = [&](std::uint32_t i) { return Hash01(effect.seed, i); };

    if (effect.effect == "confetti") {
        // Small bright rectangles thrown up and out, falling and spinning, fading in their last third.
        static const Color palette[] = {{1, 0.3f, 0.35f, 1},
                                        {0.3f, 0.8f, 1, 1},
                                        {1, 0.85f, 0.2f, 1},
                                        {0.5f, 1, 0.4f, 1},
                                        {0.9f, 0.45f, 1, 1}};
        const float time = effect.time;
        // Full strength up to k = 0.66, then evenly down to zero at the end; k = 0.83 gives 0.5.
        const float alpha = k < 0.66f ? 1.0f : (1.0f - k) / 0.34f;
        for (std::uint32_t i = 0; i < 42; ++i) {
            // A piece uses four indices of its own, for angle, speed, colour and spin, so its
            // traits do not depend on each other or on another piece's.
            const float angle = random(i * 4) * 2 * kPi;
            const float speed = (0.6f + random(i * 4 + 1)) * size * 1.6f;
            // Slows the flight: the distance is speed * time / (1 + 2.2 * time), about 0.31 of the
            // speed after one second, and it levels off towards speed / 2.2.
            const float drag = 1.0f / (1.0f + 2.2f * time);
            Vector2 position =
                effect.center + Vector2{std::cos(angle), std::sin(angle) - 0.6f} * (speed * time * drag);
            position.y += 0.35f * size * time * time;
            const Color base = random(i * 4 + 2) < 0.5f ? effect.color : palette[i % 5];
            const float spin = (random(i * 4 + 3) - 0.5f) * 14.0f * time + angle;
            const float piece = size * 0.045f;
            // A turning piece shows its narrow side now and then, like paper.
            const float flip = 0.35f + 0.65f * std::fabs(std::cos(spin * 1.7f));
            m_Shapes.RotatedRect(position, {piece, piece * 0.5f * flip}, spin,
                                 WithAlpha(base, alpha * effect.color.a));
        }
        return;
    }
    if (effect.effect == "hit" || effect.effect == "hit_big") {
        const bool big = effect.effect == "hit_big";
        const int sparks = big ? 10 : 6;
        // The bright core shrinks to nothing by k = 0.45, leaving the sparks to finish the effect.
        if (k < 0.45f)
            m_Shapes.Ellipse(effect.center, size * 0.35f * (1 - k / 0.45f), size * 0.35f * (1 - k / 0.45f),
                             WithAlpha(Mix(effect.color, Color::White(), 0.6f), 0.7f * fade));
        // Each spark has a dark edge under it, so that it reads over a crowd of either colour.
        for (int pass = 0; pass < 2; ++pass) {
            for (int i = 0; i < sparks; ++i) {
                const float angle = random(static_cast<std::uint32_t>(i)) * 2 * kPi;
                // The reach grows from 0.3 to 1 of the size, scaled per spark by 0.6 to 1.1. The
                // offset of 50 keeps these numbers apart from the angles, which use indices 0 to
                // 9.
                const float reach =
                    size * (0.3f + 0.7f * k) * (0.6f + 0.5f * random(static_cast<std::uint32_t>(i) + 50));
                const Vector2 direction{std::cos(angle), std::sin(angle)};
                const Vector2 tip = effect.center + direction * reach;
                // The extra pixel keeps a spark from thinning out below one pixel as it fades.
                const float width = size * (big ? 0.1f : 0.07f) * fade + 1;
                if (pass == 0)
                    m_Shapes.Line(tip - direction * (size * 0.22f * fade + 1), tip + direction, width + 2,
                                  Color{0.1f, 0.05f, 0, 0.55f * fade * effect.color.a});
                else
                    m_Shapes.Line(tip - direction * (size * 0.22f * fade), tip, width,
                                  WithAlpha(Mix(effect.color, Color::White(), 0.3f), fade * effect.color.a));
            }
        }
        return;
    }
    if (effect.effect == "start") {
        // A ring on the ground widening from the unit.
        const float radius = size * (0.3f + 0.9f * k);
        const int pieces = 18;
        for (int i = 0; i < pieces; ++i) {
            const float a0 = 2 * kPi * static_cast<float>(i) / pieces;
            const float a1 = 2 * kPi * static_cast<float>(i + 1) / pieces;
            const Vector2 p0 = effect.center + Vector2{std::cos(a0) * radius, std::sin(a0) * radius * 0.45f};
            const Vector2 p1 = effect.center + Vector2{std::cos(a1) * radius, std::sin(a1) * radius * 0.45f};
            m_Shapes.Line(p0, p1, std::max(1.5f, size * 0.08f * fade), WithAlpha(effect.color, 0.8f * fade));
        }
        return;
    }
    // Anything else: a soft dot of the effect's colour fading out.
    m_Shapes.Ellipse(effect.center, size * 0.3f, size * 0.3f, WithAlpha(effect.color, fade * effect.color.a));
}

// ---- widgets -----------------------------------------------------------------------------------------

void SceneRenderer::DrawWidgets(const DrawList& list) {
    // Widgets are painted in list order, so a label has to follow the button it sits on.
    for (const WidgetDraw& widget : list.widgets) {
        switch (widget.kind) {
            case WidgetKind::Image:
                DrawImage(widget);
                break;
            case WidgetKind::Button:
                DrawButton(widget);
                break;
            case WidgetKind::Text:
                DrawText(widget);
                break;
            case WidgetKind::Effect:
                DrawEffect(widget.effect);
                break;
        }
    }
}

void SceneRenderer::DrawImage(const WidgetDraw& widget) {
    Rect rect = widget.rect;
    rect.y += widget.pressOffset;
    Color color = widget.disabled ? Greyed(widget.color) : widget.color;
    if (widget.sprite.empty()) {
        m_Shapes.RectShape(rect, color);
        return;
    }
    if (widget.sprite == "coin") {
        // A gold coin: a darker rim, the face and a small shine.
        const Vector2 centre{rect.x + rect.width * 0.5f, rect.y + rect.height * 0.5f};
        const float rx = rect.width * 0.5f;
        const float ry = rect.height * 0.5f;
        m_Shapes.Ellipse(centre, rx, ry, Darker(color, 0.72f));
        m_Shapes.Ellipse(centre, rx * 0.8f, ry * 0.8f, color);
        m_Shapes.Ellipse(centre + Vector2{-rx * 0.25f, -ry * 0.25f}, rx * 0.22f, ry * 0.22f,
                         WithAlpha(Mix(color, Color::White(), 0.7f), color.a * 0.9f));
        return;
    }
    if (widget.sprite == "ribbon") {
        // A ribbon banner: notched tails behind both ends, then a rounded face edged like a button
        // (a dark rim, a darker lower edge, a lighter band across its top).
        const float h = rect.height;
        const float tail = h * 0.55f;
        const Color back = Darker(color, 0.6f);
        for (const float sideSign : {-1.0f, 1.0f}) {
            const float inner = sideSign < 0 ? rect.x + tail * 0.4f : rect.XMax() - tail * 0.4f;
            const float outer = inner + sideSign * tail;
            const float top = rect.y + h * 0.28f, bottom = rect.y + h * 1.05f;
            const Vector2 notch{outer - sideSign * tail * 0.35f, (top + bottom) * 0.5f};
            m_Shapes.Triangle({inner, top}, {outer, top}, notch, back);
            m_Shapes.Triangle({inner, top}, notch, {inner, bottom}, back);
            m_Shapes.Triangle({inner, bottom}, notch, {outer, bottom}, back);
        }
        const float radius = h * 0.22f;
        const float rim = std::max(2.0f, h * 0.035f);
        m_Shapes.RoundedRect(rect, radius, Darker(color, 0.35f));
        m_Shapes.RoundedRect({rect.x + rim, rect.y + rim, rect.width - 2 * rim, rect.height - 2 * rim},
                             radius, Darker(color, 0.7f));
        m_Shapes.RoundedRect(
            {rect.x + rim, rect.y + rim, rect.width - 2 * rim, rect.height - h * 0.14f - rim}, radius, color);
        m_Shapes.RoundedRect({rect.x + radius, rect.y + h * 0.1f, rect.width - 2 * radius, h * 0.26f},
                             radius * 0.6f, Mix(color, Color::White(), 0.25f));
        return;
    }
    if (widget.sprite == "speaker" || widget.sprite == "speaker_off") {
        DrawSpeaker(rect, color, widget.sprite == "speaker");
        return;
    }
    m_Shapes.RoundedRect(rect, std::min(rect.width, rect.height) * 0.15f, color);
}

// The usual speaker icon: a box and a cone, with two sound waves when on and a cross when off.
void SceneRenderer::DrawSpeaker(const Rect& rect, const Color& color, bool on) {
    const float s = std::min(rect.width, rect.height);
    const Vector2 o{rect.x + (rect.width - s) * 0.5f, rect.y + (rect.height - s) * 0.5f};
    auto at = [&](float x, float y) { return Vector2{o.x + x * s, o.y + y * s}; };
    m_Shapes.RectShape({o.x + 0.08f * s, o.y + 0.36f * s, 0.18f * s, 0.28f * s}, color);
    m_Shapes.QuadShape(Quad{{at(0.24f, 0.36f), at(0.5f, 0.12f), at(0.5f, 0.88f), at(0.24f, 0.64f)}}, color);
    const float width = 0.07f * s;
    if (!on) {
        const Color red{0.95f, 0.3f, 0.25f, color.a};
        m_Shapes.Line(at(0.62f, 0.34f), at(0.9f, 0.66f), width, red);
        m_Shapes.Line(at(0.62f, 0.66f), at(0.9f, 0.34f), width, red);
        return;
    }
    // Each wave an arc of short strokes around the cone's mouth.
    for (float radius : {0.16f, 0.3f}) {
        constexpr int kStrokes = 5;
        for (int i = 0; i < kStrokes; ++i) {
            const float a0 = -0.9f + 1.8f * static_cast<float>(i) / kStrokes;
            const float a1 = -0.9f + 1.8f * static_cast<float>(i + 1) / kStrokes;
            m_Shapes.Line(at(0.52f + radius * std::cos(a0), 0.5f + radius * std::sin(a0)),
                          at(0.52f + radius * std::cos(a1), 0.5f + radius * std::sin(a1)), width, color);
        }
    }
}

void SceneRenderer::DrawButton(const WidgetDraw& widget) {
    const Rect& rect = widget.rect;
    const float edge = widget.pressOffset;
    const float radius = std::min(rect.width, rect.height) * 0.22f;
    Color face = widget.color;
    // Disabled wins over pressed for the colour, while the position of the face below still
    // follows pressed.
    if (widget.disabled)
        face = Greyed(face);
    else if (widget.pressed)
        face = Darker(face, 0.85f);
    // A darker lower edge under the face; a pressed face sits down on it.
    const Rect faceRect{rect.x, rect.y + (widget.pressed ? edge : 0), rect.width, rect.height - edge};
    // A pressed face would cover this edge exactly, so it is left out.
    if (!widget.pressed)
        m_Shapes.RoundedRect({rect.x, rect.y + edge, rect.width, rect.height - edge}, radius,
                             Darker(face, 0.62f));
    m_Shapes.RoundedRect(faceRect, radius, face);
    m_Shapes.RoundedRect({faceRect.x + radius * 0.4f, faceRect.y + faceRect.height * 0.08f,
                          faceRect.width - radius * 0.8f, faceRect.height * 0.34f},
                         radius * 0.6f, Mix(face, Color::White(), 0.14f));
}

void SceneRenderer::DrawText(const WidgetDraw& widget) {
    // Returning here also spares a flush, and with it a separate draw call, for text that would
    // not show.
    if (widget.text.empty() || widget.fontPixels < 1)
        return;
    Rect rect = widget.rect;
    rect.y += widget.pressOffset;
    Color color = widget.color;
    if (widget.disabled)
        color = WithAlpha(Mix(color, Color{0.85f, 0.85f, 0.85f, 1}, 0.6f), color.a * 0.85f);
    DrawTextAt(widget.text, widget.fontPixels, widget.bold, color, rect, widget.alignment);
}

// ---- the simulated ads -------------------------------------------------------------------------------

void SceneRenderer::DrawBanners(const DrawList& list) {
    for (const BannerDraw& banner : list.banners) {
        const Rect& r = banner.rect;
        m_Shapes.RectShape(r, Color{0.93f, 0.93f, 0.95f, 1});
        m_Shapes.RectShape({r.x, r.y, r.width, std::max(1.0f, r.height * 0.04f)},
                           Color{0.6f, 0.6f, 0.65f, 1});
        // The mark is sized by the banner's height alone, so it keeps its shape on wide banners. A
        // height of 50 puts it from 7.5 to 42.5 across.
        const Rect mark{r.x + r.height * 0.15f, r.y + r.height * 0.25f, r.height * 0.7f, r.height * 0.5f};
        m_Shapes.RoundedRect(mark, mark.height * 0.2f, Color{0.98f, 0.75f, 0.1f, 1});
        DrawTextAt("AD", mark.height * 0.6f, true, Color{0.2f, 0.15f, 0, 1}, mark, TextAlignment::Center,
                   false);
        // The box starts where the mark ends, so the caption is centred in the remaining width
        // rather than in the whole banner.
        DrawTextAt(banner.expanded ? "Test banner - opened" : "Test banner", r.height * 0.38f, true,
                   Color{0.2f, 0.2f, 0.25f, 1}, {mark.XMax(), r.y, r.XMax() - mark.XMax(), r.height},
                   TextAlignment::Center, false);
    }
}

void SceneRenderer::DrawAdOverlay(const DrawList& list) {
    if (!list.hasAdOverlay)
        return;
    const AdOverlayDraw& ad = list.adOverlay;
    const float w = static_cast<float>(list.width);
    const float h = static_cast<float>(list.height);
    m_Shapes.RectShape({0, 0, w, h}, Color{0.06f, 0.06f, 0.1f, 0.97f});
    // The ad's "picture": a soft panel in the middle, and how far it has played along the bottom.
    const Rect panel{w * 0.1f, h * 0.3f, w * 0.8f, h * 0.3f};
    m_Shapes.RoundedRect(panel, w * 0.04f, Color{0.2f, 0.25f, 0.45f, 1});
    // The share already played: 12 of 30 seconds left gives 0.6. Without a positive duration the
    // bar is full, which also avoids dividing by zero.
    const float played = ad.durationSeconds > 0
                             ? std::clamp(1.0f - ad.remainingSeconds / ad.durationSeconds, 0.0f, 1.0f)
                             : 1.0f;
    m_Shapes.RectShape({0, h - h * 0.012f, w, h * 0.012f}, Color{0.3f, 0.3f, 0.35f, 1});
    m_Shapes.RectShape({0, h - h * 0.012f, w * played, h * 0.012f}, Color{0.98f, 0.75f, 0.1f, 1});
    const Rect& close = ad.closeButton;
    const Vector2 centre{close.x + close.width * 0.5f, close.y + close.height * 0.5f};
    const float radius = std::min(close.width, close.height) * 0.5f;
    m_Shapes.Ellipse(centre, radius, radius,
                     ad.canClose ? Color{0.9f, 0.9f, 0.92f, 1} : Color{1, 1, 1, 0.2f});
    if (ad.canClose) {
        const float arm = radius * 0.42f;
        const Color cross{0.1f, 0.1f, 0.15f, 1};
        m_Shapes.Line(centre + Vector2{-arm, -arm}, centre + Vector2{arm, arm}, radius * 0.18f, cross);
        m_Shapes.Line(centre + Vector2{-arm, arm}, centre + Vector2{arm, -arm}, radius * 0.18f, cross);
    }
    const float line = h * 0.035f;
    DrawTextAt(ad.rewarded ? "Rewarded ad" : "Interstitial ad", line * 1.3f, true, Color::White(),
               {panel.x, panel.y, panel.width, panel.height * 0.6f}, TextAlignment::Center);
    // Rounding up keeps the display at 1 through the last fraction of a second instead of showing
    // 0 early.
    const int remaining = static_cast<int>(std::ceil(ad.remainingSeconds));
    std::string status;
    // The flag decides the wording, not the remaining time, so the reward is not announced merely
    // because the countdown has run out.
    if (ad.playedToEnd)
        status = ad.rewarded ? "Reward earned" : "Ad finished";
    else
        status = (ad.rewarded ? "Reward in " : "Ends in ") + std::to_string(remaining) + " s";
    DrawTextAt(status, line, true, Color{0.98f, 0.8f, 0.3f, 1},
               {panel.x, panel.y + panel.height * 0.5f, panel.width, panel.height * 0.4f},
               TextAlignment::Center);
    if (!ad.canClose) {
        // Until the ad may be closed its button's place counts down.
        const int seconds = std::max(1, static_cast<int>(std::ceil(ad.closeInSeconds)));
        DrawTextAt(std::to_string(seconds), radius * 0.8f, true, Color{1, 1, 1, 0.7f}, close,
                   TextAlignment::Center);
    }
}

}  // namespace Engine
