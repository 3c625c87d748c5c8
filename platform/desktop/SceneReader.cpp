/*
 * Turns the live world into a flat DrawList in window pixels, so that drawing needs no access to
 * objects or components. ReadScene runs the whole pass: Gather sorts the active objects'
 * components by kind, a Projector built on the chosen camera maps ground, units, bars and effects,
 * and the canvases, ad banners and full-screen ad overlay follow. World coordinates go through the
 * camera, while canvas positions are taken as screen pixels and only have their y flipped. Hit
 * effects are read before the units, because each unit looks up its hit time in that table.
 */
#include "platform/desktop/SceneReader.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "platform/core/Camera.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/sdk/AdMediationSdk.h"
#include "platform/sdk/FullScreenAdOverlay.h"
#include "platform/world/Button.h"
#include "platform/world/Canvas.h"
#include "platform/world/NavMeshSurface.h"
#include "platform/world/ParticleEffect.h"
#include "platform/world/Renderer.h"

namespace Engine {

namespace {

// The meshes this reader knows, in their own units: a soldier stands 2.8 high on a body 0.63 wide either
// side (drawn larger than the unit's collision body, so that a figure in a packed block still reads as a
// soldier on a phone); a bar is 3 long and 1 high, centred on its object; an unsized ground is a 10 x 10
// plane.
constexpr float kSoldierHeight = 2.8f;
constexpr float kSoldierRadius = 0.63f;
constexpr float kBarHalfLength = 1.5f;
// A bar is drawn as wide as the body it hangs over, so that neighbours' bars stay apart.
constexpr float kBarDrawnHalfLength = kSoldierRadius;
constexpr float kBarHalfHeight = 0.5f;
constexpr float kPlaneSize = 10.0f;
// How far an effect reaches: world effects in world units, canvas effects in canvas units.
constexpr float kWorldEffectReach = 1.2f;
constexpr float kCanvasEffectReach = 260.0f;
// A pressed button's content moves down by this share of the button's height.
constexpr float kPressShare = 0.06f;

// Carries what projection needs for one frame. The camera must be set before any call, since no
// method checks it for null; ReadScene builds a Projector only once it has found one.
struct Projector {
    const Camera* camera = nullptr;
    float height = 0;

    // Screen y grows upwards from the bottom and window y downwards from the top: with a height of
    // 960, screen y 100 becomes window y 860.
    Vector2 ToWindow(Vector3 screen) const { return {screen.x, height - screen.y}; }
    Vector2 Point(Vector3 world) const { return ToWindow(camera->WorldToScreenPoint(world)); }
    float Depth(Vector3 world) const { return camera->WorldToScreenPoint(world).z; }
    /// Pixels per world unit across the screen (an orthographic camera has one scale everywhere).
    float PixelsPerUnit() const {
        // The orthographic size is half the visible height in world units: a 960 pixel screen at
        // size 12 gives 960 / 24 = 40 pixels per unit. A size of zero or less answers 0 instead of
        // dividing by it, and everything sized from it then shrinks to nothing or to its minimum.
        return camera->OrthographicSize() > 0 ? height / (2 * camera->OrthographicSize()) : 0;
    }
};

// A rectangle's origin moves from its bottom edge to its top edge, so the flip starts from YMax: y
// 100 with height 50 on a 960 pixel screen becomes 960 - 150 = 810.
Rect ToWindow(const Rect& screen, float height) {
    return Rect{screen.x, height - screen.YMax(), screen.width, screen.height};
}

// An enabled camera tagged MainCamera wins wherever it stands in the list; otherwise the first
// enabled one serves. Null when none is enabled, and ReadScene then leaves out the world part.
const Camera* MainCamera(const std::vector<const Camera*>& cameras) {
    const Camera* first = nullptr;
    for (const Camera* camera : cameras) {
        if (!camera->Enabled())
            continue;
        if (camera->GetGameObject().Tag() == "MainCamera")
            return camera;
        if (!first)
            first = camera;
    }
    return first;
}

// ---- one pass over the scene ------------------------------------------------------------------------
// The reader visits every component of every active object once a frame; what kind each one is gets
// decided by a cast once per type and remembered, since a battle holds thousands of components.

enum class Kind { Other, Renderer, Effect, Camera, Canvas, Overlay };

// What one pass collects. The pointers are borrowed from the world and are meant to last only for
// the ReadScene call that gathered them.
struct Found {
    std::vector<const Camera*> cameras;
    std::vector<const Renderer*> renderers;
    std::vector<const ParticleEffect*> effects;
    std::vector<Canvas*> canvases;
    const FullScreenAdOverlay* overlay = nullptr;
};

Kind KindOf(Component& component) {
    // Keyed by the address of the type's type_info, which lives as long as the program, so entries
    // never need removing. Being thread_local, the table needs no lock.
    static thread_local std::unordered_map<const std::type_info*, Kind> kinds;
    const std::type_info* type = &typeid(component);
    auto it = kinds.find(type);
    if (it != kinds.end())
        return it->second;
    Kind kind = Kind::Other;
    // The first cast that succeeds decides, so a type that fitted two kinds would count as the
    // earlier one.
    if (dynamic_cast<Renderer*>(&component))
        kind = Kind::Renderer;
    else if (dynamic_cast<ParticleEffect*>(&component))
        kind = Kind::Effect;
    else if (dynamic_cast<Camera*>(&component))
        kind = Kind::Camera;
    else if (dynamic_cast<Canvas*>(&component))
        kind = Kind::Canvas;
    else if (dynamic_cast<FullScreenAdOverlay*>(&component))
        kind = Kind::Overlay;
    kinds.emplace(type, kind);
    return kind;
}

// Disabled components are collected too, as only the object's active state is tested here; whoever
// reads the lists has to check Enabled. The static casts rely on KindOf having proved the type
// with a dynamic_cast.
void Gather(World& world, Found& found) {
    world.ForEachObject([&](GameObject& object) {
        if (!object.ActiveInHierarchy())
            return;
        const auto& components = object.Components();
        // The first component is always the transform.
        for (std::size_t i = 1; i < components.size(); ++i) {
            Component& component = *components[i];
            switch (KindOf(component)) {
                case Kind::Renderer:
                    found.renderers.push_back(static_cast<const Renderer*>(&component));
                    break;
                case Kind::Effect:
                    found.effects.push_back(static_cast<const ParticleEffect*>(&component));
                    break;
                case Kind::Camera:
                    found.cameras.push_back(static_cast<const Camera*>(&component));
                    break;
                case Kind::Canvas:
                    found.canvases.push_back(static_cast<Canvas*>(&component));
                    break;
                case Kind::Overlay:
                    if (!found.overlay)
                        found.overlay = static_cast<const FullScreenAdOverlay*>(&component);
                    break;
                case Kind::Other:
                    break;
            }
        }
    });
}

// The search starts at the transform itself and ignores whether the canvas is enabled. ReadScene
// uses it to keep canvas effects out of the world list, as CollectCanvasItems adds those as
// widgets.
bool IsBelowCanvas(const Transform& transform) {
    for (const Transform* t = &transform; t; t = t->Parent())
        if (t->GetGameObject().GetComponent<Canvas>())
            return true;
    return false;
}

// The nearest animator wins, starting with the object itself, so one on a unit's root serves the
// body below it. Null leaves the unit's pose at its defaults.
const Animator* FindAnimator(const GameObject& object) {
    for (const Transform* t = &object.GetTransform(); t; t = t->Parent())
        if (const Animator* animator = t->GetGameObject().GetComponent<Animator>())
            return animator;
    return nullptr;
}

Quad Project(const Projector& projector, const Vector3 (&corners)[4]) {
    Quad quad;
    for (int i = 0; i < 4; ++i)
        quad.corners[i] = projector.Point(corners[i]);
    return quad;
}

void ReadGround(const Projector& projector, const Renderer& renderer, DrawList& out) {
    const Transform& transform = renderer.GetTransform();
    Vector3 centre = transform.Position();
    // Half extents: an unsized plane with scale 2 reaches 10 * 0.5 * 2 = 10 units each way. A
    // NavMeshGround's size replaces this outright, without the scale.
    Vector2 half{kPlaneSize * 0.5f * transform.LossyScale().x, kPlaneSize * 0.5f * transform.LossyScale().z};
    if (const auto* ground = renderer.GetGameObject().GetComponent<NavMeshGround>())
        half = ground->size * 0.5f;
    // The corners go round the rectangle in order, so that the projected quad does not cross
    // itself. They follow the world axes; the transform's rotation plays no part.
    const Vector3 corners[4] = {centre + Vector3{-half.x, 0, -half.y}, centre + Vector3{half.x, 0, -half.y},
                                centre + Vector3{half.x, 0, half.y}, centre + Vector3{-half.x, 0, half.y}};
    out.grounds.push_back({Project(projector, corners), renderer.material.color});
}

bool IsShownEffect(const ParticleEffect& effect) {
    return effect.Enabled() && effect.IsPlaying();
}

/// The age of the hit effect playing on each unit, by the unit's root (the parent of the effect and of
/// the body); a unit with two takes the younger.
using HitAges = std::unordered_map<const Transform*, float>;

HitAges ReadHitAges(const std::vector<const ParticleEffect*>& effects) {
    HitAges ages;
    for (const ParticleEffect* effect : effects) {
        if ((effect->effect != "hit" && effect->effect != "hit_big") || !IsShownEffect(*effect))
            continue;
        // Keyed by the parent because the effect and the body are siblings under the unit's root.
        // Null is never stored, so a body without a parent finds no hit in ReadUnit.
        const Transform* root = effect->GetTransform().Parent();
        if (!root)
            continue;
        auto [it, fresh] = ages.emplace(root, effect->Time());
        if (!fresh)
            it->second = std::min(it->second, effect->Time());
    }
    return ages;
}

void ReadUnit(const Projector& projector, const Renderer& renderer, const HitAges& hits, DrawList& out) {
    const Transform& transform = renderer.GetTransform();
    const Vector3 foot = transform.Position();
    const Vector3 scale = transform.LossyScale();
    UnitDraw unit;
    unit.foot = projector.Point(foot);
    unit.top = projector.Point(foot + kVectorUp * (kSoldierHeight * std::fabs(scale.y)));
    Vector3 forward = transform.Forward();
    forward.y = 0;
    // The direction on screen comes from projecting a point one flattened forward step ahead and
    // subtracting the foot, which takes the camera's tilt into account.
    Vector2 facing = projector.Point(foot + forward) - unit.foot;
    float length = glm::length(facing);
    // A forward that projects to almost no length, such as one pointing straight up, cannot be
    // normalised; the unit then faces down the window.
    unit.facing = length > 1e-4f ? facing / length : Vector2{0, 1};
    // The wider of the two horizontal scales counts: at 40 pixels per unit and scale 1 the radius
    // is 0.63 * 40 = 25.2 pixels.
    unit.radius =
        kSoldierRadius * std::max(std::fabs(scale.x), std::fabs(scale.z)) * projector.PixelsPerUnit();
    unit.scale = std::fabs(scale.y);
    unit.depth = projector.Depth(foot);
    unit.color = renderer.material.color;
    unit.flat = renderer.material.shader == kShaderUnlitColor;
    // Derived from the object's slot alone, so a unit keeps the same seed from frame to frame
    // instead of changing its look.
    unit.seed = renderer.GetGameObject().HandleSlot() * 2654435761u;
    unit.weapon = renderer.mesh == "archer" ? UnitWeapon::Bow : UnitWeapon::Sword;
    if (!hits.empty())
        if (auto it = hits.find(transform.Parent()); it != hits.end())
            unit.hitTime = it->second;
    if (const Animator* animator = FindAnimator(renderer.GetGameObject())) {
        unit.pose = animator->Pose();
        unit.poseTime = animator->PoseTime();
    }
    out.units.push_back(unit);
}

// A bar is drawn facing the screen, level, however its unit turns: the track of a bar 3 units of its
// parent long at the bar's place, drawn as wide as the body, and the part of it the bar's own x scale
// (its fill fraction) leaves, kept to the right.
void ReadBar(const Projector& projector, const Renderer& renderer, DrawList& out) {
    const Transform& transform = renderer.GetTransform();
    const Transform* parent = transform.Parent();
    const float parentScale = parent ? std::fabs(parent->LossyScale().x) : 1.0f;
    // Capped at 1 so that the fill never runs out of its track.
    const float fraction = std::min(1.0f, transform.LocalScale().x);
    // A bar narrowed to nothing (or past it) belongs to a fallen unit: no track either.
    if (parentScale <= 0 || fraction < 1e-3f)
        return;
    const Vector3 right = transform.Right();
    // The fill's right end in world space, with the bar's own scale included. Going back from it
    // by half a full track finds the track's centre whatever the fill: under a parent of scale 1,
    // a bar at x 0.75 with scale 0.5 ends at 0.75 + 0.75 = 1.5, so the centre is at 0.
    const Vector3 fillRight = transform.TransformPoint({kBarHalfLength, 0, 0});
    const Vector3 trackCentre = fillRight - right * (kBarHalfLength * parentScale);
    const Vector2 centre = projector.Point(trackCentre);
    const float pixels = projector.PixelsPerUnit();
    const float half = kBarDrawnHalfLength * parentScale * pixels;
    // This is half the drawn thickness, as band goes this far above and below the centre; the
    // floor of 1.5 keeps a bar at least 3 pixels thick when zoomed out.
    const float thickness = std::max(1.5f, kBarHalfHeight * std::fabs(transform.LossyScale().y) * pixels);
    auto band = [&](float left, float rightEdge) {
        return Quad{{{left, centre.y - thickness},
                     {rightEdge, centre.y - thickness},
                     {rightEdge, centre.y + thickness},
                     {left, centre.y + thickness}}};
    };
    // The track comes first, then the fill, which is measured back from the right end: with half
    // 25.2 and fraction 0.25 it runs from centre + 12.6 to centre + 25.2. Depth is taken at the
    // track's centre, so losing fill does not move a bar in the sorting.
    out.bars.push_back({band(centre.x - half, centre.x + half),
                        band(centre.x + half - 2 * half * fraction, centre.x + half), renderer.material.color,
                        projector.Depth(trackCentre)});
}

// Shared by world and canvas effects; the centre and size must already be in window pixels.
EffectDraw MakeEffect(const ParticleEffect& effect, Vector2 centre, float size) {
    return EffectDraw{effect.effect,
                      centre,
                      size,
                      effect.color,
                      effect.Time(),
                      effect.duration,
                      effect.GetGameObject().HandleSlot() * 2246822519u};
}

// ---- widgets ----------------------------------------------------------------------------------------

struct ButtonState {
    bool pressed = false;
    bool disabled = false;
    float offset = 0;
};

// Walks depth first and adds an object's widgets before its children's, so children come later in
// the list and can lie over their parent. The state is passed by value, so a button affects its
// own subtree and not its siblings.
void CollectCanvasItems(const Transform& transform, float height, ButtonState inherited, DrawList& out) {
    const GameObject& object = transform.GetGameObject();
    if (!object.ActiveInHierarchy() || object.IsDestroying())
        return;
    ButtonState state = inherited;
    for (const auto& component : object.Components()) {
        if (!component->Enabled())
            continue;
        if (const auto* effect = dynamic_cast<const ParticleEffect*>(component.get())) {
            if (!IsShownEffect(*effect))
                continue;
            WidgetDraw draw;
            draw.kind = WidgetKind::Effect;
            Vector3 centre = transform.Position();
            draw.effect = MakeEffect(*effect, {centre.x, height - centre.y},
                                     kCanvasEffectReach * std::fabs(transform.LossyScale().x));
            out.widgets.push_back(std::move(draw));
            continue;
        }
        const auto* widget = dynamic_cast<const Widget*>(component.get());
        if (!widget)
            continue;
        WidgetDraw draw;
        draw.rect = ToWindow(widget->ScreenRect(), height);
        if (const auto* button = dynamic_cast<const Button*>(widget)) {
            draw.kind = WidgetKind::Button;
            draw.color = button->normalColor;
            draw.pressed = button->IsPressed() && button->interactable;
            draw.disabled = !button->interactable;
            state.pressed = draw.pressed;
            state.disabled = draw.disabled;
            // The offset is stored even while the button is up; content below applies it only when
            // pressed. A button 100 pixels high moves its content by 6.
            state.offset = draw.rect.height * kPressShare;
            draw.pressOffset = state.offset;
        } else if (const auto* text = dynamic_cast<const Text*>(widget)) {
            draw.kind = WidgetKind::Text;
            draw.color = text->color;
            draw.text = text->text;
            draw.fontPixels = static_cast<float>(text->fontSize) * std::fabs(transform.LossyScale().y);
            draw.alignment = text->alignment;
            draw.bold = text->bold;
        } else if (const auto* image = dynamic_cast<const Image*>(widget)) {
            draw.kind = WidgetKind::Image;
            draw.color = image->color;
            draw.sprite = image->sprite;
        } else {
            continue;
        }
        // Other widgets take the state from above, not the one just set, so an image on the
        // button's own object stays in place while its children move.
        if (draw.kind != WidgetKind::Button) {
            draw.pressed = inherited.pressed;
            draw.disabled = inherited.disabled;
            draw.pressOffset = inherited.pressed ? inherited.offset : 0;
        }
        out.widgets.push_back(std::move(draw));
    }
    for (const Transform* child : transform.Children())
        CollectCanvasItems(*child, height, state, out);
}

// Takes the list by value because it sorts it. Lower sorting orders come first, and the stable
// sort leaves canvases of equal order as Gather found them.
void ReadCanvases(std::vector<Canvas*> canvases, float height, DrawList& out) {
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    for (const Canvas* canvas : canvases)
        if (canvas->IsActiveAndEnabled())
            CollectCanvasItems(canvas->GetTransform(), height, {}, out);
}

}  // namespace

// Emptying the vectors keeps their capacity, so a list reused each frame soon stops allocating.
// Width and height are left alone, as ReadScene sets them right after.
void DrawList::Clear() {
    grounds.clear();
    units.clear();
    bars.clear();
    worldEffects.clear();
    widgets.clear();
    banners.clear();
    hasAdOverlay = false;
    adOverlay = {};
    unknownMeshes = 0;
}

int DrawList::CountWidgets(WidgetKind kind) const {
    return static_cast<int>(std::count_if(widgets.begin(), widgets.end(),
                                          [kind](const WidgetDraw& w) { return w.kind == kind; }));
}

void ReadScene(World& world, DrawList& out) {
    out.Clear();
    const ScreenState& screen = world.GetScreen();
    out.width = screen.width;
    out.height = screen.height;
    const float height = static_cast<float>(screen.height);

    Found found;
    Gather(world, found);
    // Without an enabled camera the world lists stay empty, but canvases, banners and the ad
    // overlay are still read, since they need no projection.
    if (const Camera* camera = MainCamera(found.cameras)) {
        Projector projector{camera, height};
        const HitAges hits = ReadHitAges(found.effects);
        for (const Renderer* renderer : found.renderers) {
            if (!renderer->Enabled())
                continue;
            if (renderer->mesh == "ground")
                ReadGround(projector, *renderer, out);
            else if (renderer->mesh == "soldier" || renderer->mesh == "archer")
                ReadUnit(projector, *renderer, hits, out);
            else if (renderer->mesh == "bar")
                ReadBar(projector, *renderer, out);
            else
                ++out.unknownMeshes;
        }
        for (const ParticleEffect* effect : found.effects) {
            if (!IsShownEffect(*effect) || IsBelowCanvas(effect->GetTransform()))
                continue;
            const Transform& transform = effect->GetTransform();
            out.worldEffects.push_back(MakeEffect(
                *effect, projector.Point(transform.Position()),
                kWorldEffectReach * std::fabs(transform.LossyScale().x) * projector.PixelsPerUnit()));
        }
        // Larger depth means farther away, so nearer figures come later and cover those behind.
        // The stable sort keeps units of equal depth in the same order, which would otherwise be
        // free to swap and flicker.
        auto farFirst = [](const auto& a, const auto& b) { return a.depth > b.depth; };
        std::stable_sort(out.units.begin(), out.units.end(), farFirst);
        std::stable_sort(out.bars.begin(), out.bars.end(), farFirst);
    }

    ReadCanvases(std::move(found.canvases), height, out);

    if (auto* sdk = world.FindSystem<AdMediationSdk>())
        for (const AdMediationBanner& banner : sdk->Banners())
            if (banner.visible && banner.loaded)
                out.banners.push_back(
                    {ToWindow(banner.screenRect, height), banner.adUnitId, banner.expanded});

    if (const FullScreenAdOverlay* overlay = found.overlay; overlay && !overlay->IsClosed()) {
        const FullScreenAdState& state = overlay->State();
        // The overlay lays its close button out on a canvas of fixed size, so each axis is
        // stretched separately to the screen. Unlike the banners' rectangles, this one is scaled
        // without flipping y.
        const float sx = static_cast<float>(screen.width) / FullScreenAdOverlay::kCanvasWidth;
        const float sy = height / FullScreenAdOverlay::kCanvasHeight;
        out.hasAdOverlay = true;
        out.adOverlay.rewarded = state.kind == FullScreenAdKind::Rewarded;
        out.adOverlay.remainingSeconds = state.remainingSeconds;
        out.adOverlay.durationSeconds = state.durationSeconds;
        // Duration less remaining is the time already played: closing after 5 seconds, with 27 of
        // 30 remaining, leaves 5 - 3 = 2. Once that moment has passed, the result stays at 0.
        out.adOverlay.closeInSeconds =
            std::max(0.0f, state.closeAfterSeconds - (state.durationSeconds - state.remainingSeconds));
        out.adOverlay.canClose = state.canClose;
        out.adOverlay.playedToEnd = state.playedToEnd;
        out.adOverlay.closeButton = Rect{state.closeButton.x * sx, state.closeButton.y * sy,
                                         state.closeButton.width * sx, state.closeButton.height * sy};
    }
}

}  // namespace Engine
