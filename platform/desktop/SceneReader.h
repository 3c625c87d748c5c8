#pragma once
// What the desktop renderer draws for a world, read from the scene as plain records. Reading is kept
// apart from drawing so that a headless test can check what a frame would show without a window.
//
// Every position here is in window pixels with the origin at the top left and y pointing down (the
// space SDL draws in); the engine's screen space (bottom-left origin) is turned over on the way in.
//
// What is read, in drawing order:
//   - grounds: MeshRenderer "ground" (its NavMeshGround gives the size), projected by the main camera;
//   - units: SkinnedMeshRenderer "soldier" (a sword) or "archer" (a bow) with the Animator of its object
//     and the age of a hit effect ("hit", "hit_big") playing on the unit, far ones first;
//   - bars: MeshRenderer "bar" (3 units of its parent long), level and facing the screen: a track as
//     wide as a soldier's body, of which the bar's local x scale (its fill fraction) is filled, kept to
//     the right;
//   - world effects: ParticleEffects that are not below a canvas, at their projected position;
//   - widgets: every Image, Text and Button of the active canvases in the event system's draw order,
//     with canvas effects (confetti) drawn among them at their place in that order;
//   - banners: the ad-mediation SDK's visible, loaded banners;
//   - the full-screen ad overlay, when one plays.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/world/Animator.h"
#include "platform/world/Color.h"
#include "platform/world/Widget.h"

namespace Engine {

class World;

/// A projected quadrilateral, corners in order around it.
struct Quad {
    Vector2 corners[4];
};

struct GroundDraw {
    Quad quad;
    Color color;
};

enum class UnitWeapon { Sword, Bow };

/// One posed unit. `foot` is where it stands; `top` is the top of its head when upright.
struct UnitDraw {
    Vector2 foot{0, 0};
    Vector2 top{0, 0};
    Vector2 facing{0, 1};  // unit direction on the screen it faces (a lying body points away)
    float radius = 0;      // body half-width in pixels
    float scale = 1;       // the unit's world scale: a larger one than its neighbours' is a heavier unit
    float depth = 0;       // distance from the camera; larger is farther
    Color color;           // the material's colour, alpha included
    AnimatorPose pose = AnimatorPose::Idle;
    float poseTime = 0;      // seconds since the pose began
    bool flat = false;       // drawn with the unlit shader: lying flat, no shading, no shadow
    std::uint32_t seed = 0;  // stable per unit, to vary the animation phase
    UnitWeapon weapon = UnitWeapon::Sword;
    float hitTime = -1;  // seconds since its latest hit effect started; negative when none plays
};

struct BarDraw {
    Quad back;  // the whole track
    Quad fill;  // the part left
    Color color;
    float depth = 0;
};

/// A particle effect at its playback time; `size` is its reach in pixels.
struct EffectDraw {
    std::string effect;
    Vector2 center{0, 0};
    float size = 0;
    Color color;
    float time = 0;
    float duration = 1;
    std::uint32_t seed = 0;
};

enum class WidgetKind { Image, Text, Button, Effect };

struct WidgetDraw {
    WidgetKind kind = WidgetKind::Image;
    Rect rect;  // window pixels, top-left corner
    Color color;
    // Image
    std::string sprite;
    // Text
    std::string text;
    float fontPixels = 0;
    TextAlignment alignment = TextAlignment::Center;
    bool bold = true;
    // Button: its fill, and the state that changes its look. Texts and images below a button carry the
    // press offset of the button they belong to.
    bool pressed = false;
    bool disabled = false;
    float pressOffset = 0;  // pixels a pressed button's content moves down
    // Effect (a canvas particle effect, in the widgets' order)
    EffectDraw effect;
};

struct BannerDraw {
    Rect rect;
    std::string adUnitId;
    bool expanded = false;
};

struct AdOverlayDraw {
    bool rewarded = false;
    float remainingSeconds = 0;
    float durationSeconds = 0;
    float closeInSeconds = 0;  // until the close button appears
    bool canClose = false;
    bool playedToEnd = false;
    Rect closeButton;  // window pixels
};

struct DrawList {
    int width = 0;
    int height = 0;
    Color clearColor{0.16f, 0.36f, 0.16f, 1};
    std::vector<GroundDraw> grounds;
    std::vector<UnitDraw> units;  // far first
    std::vector<BarDraw> bars;    // far first
    std::vector<EffectDraw> worldEffects;
    std::vector<WidgetDraw> widgets;  // in drawing order
    std::vector<BannerDraw> banners;
    bool hasAdOverlay = false;
    AdOverlayDraw adOverlay;
    /// Renderers of a mesh this reader does not know (drawn as nothing), counted for tools and tests.
    int unknownMeshes = 0;

    void Clear();
    /// Widgets of one kind, for tests and tools.
    int CountWidgets(WidgetKind kind) const;
};

/// Fills `out` (cleared first) with what `world` shows now, for its screen size.
void ReadScene(World& world, DrawList& out);

}  // namespace Engine
