// The game's framing and layout as the desktop renderer would draw them on the desktop window and the
// phone's shapes, with the shipped tuning and the army a player owns at each level: both armies inside
// the play area at rest, large enough and the player's centred; the fight filling the play area's
// middle; the survivors clear of the result buttons; no two widgets the player taps overlapping, the
// pulsing FIGHT included;
// the result screen dimmed edge to edge, its confetti behind its buttons and gone with it; the button
// texts that grow longest fitting their buttons.

#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/BalanceModel.h"
#include "game/CameraController.h"
#include "game/Confetti.h"
#include "platform/core/Camera.h"
#include "platform/core/World.h"
#include "platform/desktop/SceneReader.h"
#include "platform/desktop/SceneRenderer.h"
#include "platform/desktop/TextCache.h"
#include "platform/world/Canvas.h"
#include "services/ServicesController.h"
#include "services/ads/IAdsService.h"
#include "tests/support/GameSceneFixture.h"

namespace GameTest {
namespace {

// The reference canvas's zones (top-left origin, y down).
constexpr float kTopBarBottom = 200;
constexpr float kMeterTop = 1450;
constexpr float kBannerTop = 1770;

struct Box {
    float left, top, right, bottom;
};

bool Inside(const Box& zone, const Engine::Rect& r) {
    return r.x >= zone.left && r.XMax() <= zone.right && r.y >= zone.top && r.YMax() <= zone.bottom;
}
bool Overlap(const Engine::Rect& a, const Engine::Rect& b) {
    return a.x < b.XMax() && b.x < a.XMax() && a.y < b.YMax() && b.y < a.YMax();
}
Engine::Rect QuadBounds(const Engine::Quad& quad) {
    float x0 = quad.corners[0].x, x1 = x0, y0 = quad.corners[0].y, y1 = y0;
    for (const Engine::Vector2& c : quad.corners) {
        x0 = std::min(x0, c.x);
        x1 = std::max(x1, c.x);
        y0 = std::min(y0, c.y);
        y1 = std::max(y1, c.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}
std::string Describe(const Engine::Rect& r) {
    return "(" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.width) + " x " +
           std::to_string(r.height) + ")";
}

/// The screens the game is framed for: the desktop window and the phone shapes from a tablet's 3:4 to
/// a tall phone's 9:21 (width x height in pixels, at their screens' dots per inch).
struct ScreenShape {
    const char* name;
    int width, height;
    float dpi;  // what sets the banner's height
};
constexpr ScreenShape kScreens[] = {
    {"desktop 540 x 960", 540, 960, 96},
    {"3:4", 1080, 1440, 264},
    {"9:16", 1080, 1920, 420},
    {"9:19.5", 1080, 2340, 420},
    {"9:21", 1080, 2520, 420},
    // A small phone, whose banner (50 dp) is taller than the room the canvas leaves under its buttons.
    {"9:16 small", 720, 1280, 420},
};
constexpr int kLevels[] = {1, 4, 10, 30, 100};  // displayed levels

/// The bounds of a set of rectangles; an empty set gives a zero rectangle.
struct BoundsOf {
    void Add(const Engine::Rect& r) {
        x0 = std::min(x0, r.x);
        y0 = std::min(y0, r.y);
        x1 = std::max(x1, r.XMax());
        y1 = std::max(y1, r.YMax());
        ++count;
    }
    Engine::Rect Get() const { return count ? Engine::Rect{x0, y0, x1 - x0, y1 - y0} : Engine::Rect{}; }
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    int count = 0;
};

class FramingTest : public GameSceneTest {
protected:
    /// A player entering displayed `level` with the army the balance model gives them there (a player
    /// who buys whenever the coins pay and wins every level at once) and no coins, on `screen`.
    void LoadLevel(int level, const ScreenShape& screen = kScreens[2]) {
        const ArmyBattle::GameTuning tuning = TestTuning();
        std::string error;
        const auto armies = App::PlanArmies(tuning.values, level, error);
        ASSERT_TRUE(armies) << error;
        Qarn::PlayerSecret record;
        record.level = level - 1;
        record.money = 0;  // coins short: Buy greyed, Free soldier shown
        record.currentUnitCount = armies->back().allies;
        hostOptions.screenWidth = screen.width;
        hostOptions.screenHeight = screen.height;
        hostOptions.dpi = screen.dpi;
        Load(record, tuning);
    }
    Engine::DrawList& Read() {
        Engine::ReadScene(host->GetWorld(), list);
        return list;
    }
    /// The window zone between two canvas heights, across the whole screen.
    Box Zone(float canvasTop, float canvasBottom) {
        const Engine::CanvasLayout layout = Engine::ComputeCanvasLayout(host->GetWorld().GetScreen());
        const float height = static_cast<float>(host->GetWorld().GetScreen().height);
        const float top = height - layout.CanvasToScreen(Engine::Vector2{0, canvasTop}).y;
        const float bottom = height - layout.CanvasToScreen(Engine::Vector2{0, canvasBottom}).y;
        return {0, top, static_cast<float>(host->GetWorld().GetScreen().width), bottom};
    }
    /// The play area: below the top bar, above the meter and the buttons (and so above the banner).
    Box PlayArea() { return Zone(kTopBarBottom, kMeterTop); }
    static bool Living(const Engine::UnitDraw& unit) {
        return unit.pose != Engine::AnimatorPose::Dead && !unit.flat;
    }
    /// The drawn bounds of the living units, their bars included.
    Engine::Rect LivingBounds() {
        BoundsOf bounds;
        for (const Engine::UnitDraw& unit : list.units)
            if (Living(unit))
                bounds.Add(Engine::UnitFigureBounds(unit));
        for (const Engine::BarDraw& bar : list.bars)
            bounds.Add(QuadBounds(bar.back));
        return bounds.Get();
    }
    /// The longer side of the living units' rectangle on the ground, which the camera frames.
    float ClashExtent() {
        float x0 = 1e9f, x1 = -1e9f, z0 = 1e9f, z1 = -1e9f;
        for (const auto& ref : Game().listUnit)
            if (const ArmyBattle::CharacterMelee* unit = ref.Get()) {
                const Engine::Vector3 p = unit->GetTransform().Position();
                x0 = std::min(x0, p.x);
                x1 = std::max(x1, p.x);
                z0 = std::min(z0, p.z);
                z1 = std::max(z1, p.z);
            }
        return std::max(x1 - x0, z1 - z0);
    }
    /// Every figure (living ones only, with `livingOnly`) and every bar inside `zone`; the first
    /// few strays are named.
    void ExpectUnitsInside(const Box& zone, bool livingOnly, const std::string& when) {
        int strays = 0;
        for (const Engine::UnitDraw& unit : list.units) {
            if (livingOnly && !Living(unit))
                continue;
            const Engine::Rect bounds = Engine::UnitFigureBounds(unit);
            if (!Inside(zone, bounds) && ++strays <= 3)
                ADD_FAILURE() << when << ": a unit's figure " << Describe(bounds) << " leaves the zone";
        }
        for (const Engine::BarDraw& bar : list.bars) {
            const Engine::Rect bounds = QuadBounds(bar.back);
            if (!Inside(zone, bounds) && ++strays <= 3)
                ADD_FAILURE() << when << ": a health bar " << Describe(bounds) << " leaves the zone";
        }
        EXPECT_EQ(strays, 0) << when;
    }
    /// Every button on the screen outside the three boxes where the cheat panel counts taps (a fifth of
    /// the width and of the height at the bottom left, top left and top right) and above the bottom
    /// banner's height as the ad service reports it.
    void ExpectButtonsClearOfCornersAndBanner(const std::string& when) {
        const float w = static_cast<float>(list.width), h = static_cast<float>(list.height);
        const Engine::Rect corners[] = {
            {0, 0.8f * h, 0.2f * w, 0.2f * h}, {0, 0, 0.2f * w, 0.2f * h}, {0.8f * w, 0, 0.2f * w, 0.2f * h}};
        const Qarn::IAdsService* ads = scene.servicesController->Ads();
        ASSERT_NE(ads, nullptr) << when;
        const float bannerTop = h - host->GetWorld().GetScreen().safeArea.y - ads->GetBannerHeight();
        for (const Engine::WidgetDraw& widget : list.widgets) {
            if (widget.kind != Engine::WidgetKind::Button)
                continue;
            for (const Engine::Rect& corner : corners)
                EXPECT_FALSE(Overlap(widget.rect, corner))
                    << when << ": the button " << Describe(widget.rect) << " reaches into the corner box "
                    << Describe(corner);
            EXPECT_LE(widget.rect.YMax(), bannerTop)
                << when << ": the button " << Describe(widget.rect) << " reaches into the banner's height";
        }
    }
    /// No two buttons on the screen overlap.
    void ExpectButtonsApart(const std::string& when) {
        std::vector<Engine::Rect> buttons;
        for (const Engine::WidgetDraw& widget : list.widgets)
            if (widget.kind == Engine::WidgetKind::Button)
                buttons.push_back(widget.rect);
        for (std::size_t i = 0; i < buttons.size(); ++i)
            for (std::size_t j = i + 1; j < buttons.size(); ++j)
                EXPECT_FALSE(Overlap(buttons[i], buttons[j]))
                    << when << ": buttons " << Describe(buttons[i]) << " and " << Describe(buttons[j]);
    }

    Engine::DrawList list;
};

// At rest, before FIGHT, the soldier's share of the screen's height: 4 % at level 1, 2 % at level 30
// (and, in between and beyond, what the level-30 target implies for more soldiers).
float SoldierShareTarget(int level) {
    return level <= 1 ? 0.04f : level <= 30 ? 0.02f : 0.015f;
}

TEST_F(FramingTest, AtRestBothArmiesFitThePlayAreaLargeEnoughAndCentredWhileFightPulses) {
    for (const ScreenShape& screen : kScreens)
        for (int level : kLevels) {
            LoadLevel(level, screen);
            const std::string when = std::string(screen.name) + ", level " + std::to_string(level);
            ASSERT_EQ(Game().textLevel->text, "Level " + std::to_string(level));
            // The pulse takes half a second each way: a second of frames sees FIGHT at every size.
            for (int frame = 0; frame < 62; ++frame) {
                Frames(1);
                Read();
                ASSERT_GT(list.units.size(), 10u);
                ExpectUnitsInside(PlayArea(), false, when);
                ExpectButtonsApart(when);
                ExpectButtonsClearOfCornersAndBanner(when);
                if (HasFailure())
                    return;
            }
            // A standing soldier (not a big one) is tall enough to see.
            float soldier = 0;
            BoundsOf allies;
            for (const Engine::UnitDraw& unit : list.units) {
                const Engine::Rect bounds = Engine::UnitFigureBounds(unit);
                if (unit.color.b > unit.color.r)  // the player's blue
                    allies.Add(bounds);
                soldier = soldier == 0 ? bounds.height : std::min(soldier, bounds.height);
            }
            EXPECT_GE(soldier / static_cast<float>(list.height), SoldierShareTarget(level)) << when;
            // The player's block has its middle on the screen's middle, within 7 % of its width.
            const Engine::Rect block = allies.Get();
            ASSERT_GT(allies.count, 0) << when;
            EXPECT_NEAR(block.x + block.width * 0.5f, static_cast<float>(list.width) * 0.5f,
                        0.07f * static_cast<float>(list.width))
                << when;
        }
}

// From a second after the release to the game's end the camera keeps the clash filling the middle of
// the play area: the living units span at least half its width or its height, stay inside it and
// have their middle in its middle third. At game over the survivors stand clear of the result
// screen's buttons.
TEST_F(FramingTest, TheFightFillsThePlayAreaAndTheSurvivorsStayClearOfTheResultButtons) {
    for (const ScreenShape& screen : kScreens)
        for (int level : kLevels) {
            LoadLevel(level, screen);
            const std::string shape = std::string(screen.name) + ", level " + std::to_string(level);
            Frames(5);
            Tap(*Game().buttonFight);
            ASSERT_TRUE(RunUntil([&] { return Game().currentGameState == ArmyBattle::GameState::Fighting; }));
            Frames(60);
            const Box area = PlayArea();
            const float width = area.right - area.left, height = area.bottom - area.top;
            // Over the fight: the frames where the clash filled less than half the play area while
            // the camera was farther than it comes (a clash smaller than its closest zoom, minZoom, fills
            // less: the camera goes no closer), the least it filled, the most its middle strayed from
            // the area's (as shares of the area), and how far a living unit reached out of it (in
            // pixels).
            const float closest = scene.cameraController->minZoom;
            float least = 1, offCentre = 0, outside = 0;
            int frames = 0, loose = 0;
            while (Game().currentGameState == ArmyBattle::GameState::Fighting && frames < 60 * 120) {
                Frames(1);
                ++frames;
                Read();
                const Engine::Rect bounds = LivingBounds();
                const float fill = std::max(bounds.width / width, bounds.height / height);
                // A lone survivor, in the frames before the game calls the end, is no clash to fill.
                const auto living = std::count_if(list.units.begin(), list.units.end(),
                                                  [&](const Engine::UnitDraw& unit) { return Living(unit); });
                if (living >= 2) {
                    least = std::min(least, fill);
                    loose += fill < 0.5f && scene.camera->OrthographicSize() > closest * 1.1f;
                }
                const float cx = bounds.x + bounds.width * 0.5f, cy = bounds.y + bounds.height * 0.5f;
                offCentre = std::max({offCentre, std::fabs(cx - (area.left + area.right) * 0.5f) / width,
                                      std::fabs(cy - (area.top + area.bottom) * 0.5f) / height});
                outside = std::max({outside, area.left - bounds.x, bounds.XMax() - area.right,
                                    area.top - bounds.y, bounds.YMax() - area.bottom});
            }
            ASSERT_EQ(Game().currentGameState, ArmyBattle::GameState::GameOver) << shape;
            // The zoom eases towards the clash's size in about a second, so while a crowd thins fast
            // the view lags it for a moment: a twentieth of the fight at most.
            EXPECT_LE(loose, frames / 20)
                << shape << ": frames where the clash filled less than half the play area, " << least
                << " at the least, with the camera farther than its closest zoom";
            // And the closest zoom is close: even the smallest clash, the last few standing included,
            // keeps more than a sixth of the play area (half is the aim; the camera comes no closer than
            // minZoom, chosen so that no larger clash leaves the screen on a narrow phone).
            EXPECT_GE(least, 0.18f) << shape << ": the closest zoom leaves the clash too small";
            EXPECT_LE(offCentre, 1.0f / 6) << shape << ": the clash left the middle third";
            EXPECT_LE(outside, 0.0f) << shape << ": a living unit left the play area";
            // The survivors' celebration, once the camera has settled on them.
            Frames(90);
            Read();
            ExpectButtonsApart(shape + ", the result screen");
            ExpectButtonsClearOfCornersAndBanner(shape + ", the result screen");
            int hidden = 0;
            for (const Engine::WidgetDraw& widget : list.widgets)
                if (widget.kind == Engine::WidgetKind::Button)
                    for (const Engine::UnitDraw& unit : list.units)
                        hidden += Living(unit) && Overlap(widget.rect, Engine::UnitFigureBounds(unit));
            EXPECT_EQ(hidden, 0) << shape << ": survivors behind the result buttons";
        }
}

// The armies face each other: the player's soldiers walk up the screen (the renderer draws them from
// behind), the enemies face down it (from the front), at rest and running. The top bar's strip is
// opaque over every unit, the unit-count readout keeps clear of the level caption, and the ring that
// marks the release spreads on the ground under each unit's feet.
TEST_F(FramingTest, TheArmiesFaceEachOtherUnderAnOpaqueTopBarAndTheReleaseRingsLieUnderTheFeet) {
    for (const ScreenShape& screen : {kScreens[0], kScreens[2], kScreens[4]})
        for (int level : kLevels) {
            LoadLevel(level, screen);
            const std::string when = std::string(screen.name) + ", level " + std::to_string(level);
            Game().groupUnitCount->SetActive(true);
            Frames(90);  // a while at rest: soldiers breathe, none turns round
            Read();
            // At rest every soldier faces the other army squarely; running, one on a flank may turn
            // across the screen towards its target, but none turns its back on the enemy.
            auto expectFacing = [&](const std::string& moment, float squarely) {
                int wrong = 0;
                for (const Engine::UnitDraw& unit : list.units) {
                    const Engine::Vector2 up = glm::normalize(unit.top - unit.foot);
                    const float towardsEnemy =
                        glm::dot(unit.facing, up) * (unit.color.b > unit.color.r ? 1 : -1);
                    wrong += towardsEnemy <= squarely;
                }
                EXPECT_EQ(wrong, 0) << when << ", " << moment << ": units facing the wrong way";
            };
            expectFacing("at rest", 0.3f);
            auto expectOpaqueTopBar = [&](const std::string& moment) {
                const float bottom = Zone(kTopBarBottom, kTopBarBottom).top;
                int strip = -1, caption = -1;
                for (int i = 0; i < static_cast<int>(list.widgets.size()); ++i) {
                    const Engine::WidgetDraw& widget = list.widgets[static_cast<std::size_t>(i)];
                    if (strip < 0 && widget.kind == Engine::WidgetKind::Image && widget.color.a >= 1 &&
                        widget.rect.x <= 0 && widget.rect.y <= 0 &&
                        widget.rect.XMax() >= static_cast<float>(list.width) && widget.rect.YMax() >= bottom)
                        strip = i;
                    if (widget.kind == Engine::WidgetKind::Text && widget.text == Game().textLevel->text)
                        caption = i;
                }
                ASSERT_GE(strip, 0) << when << ", " << moment << ": no opaque strip behind the top bar";
                EXPECT_LT(strip, caption) << when << ", " << moment;
            };
            expectOpaqueTopBar("at rest");
            const Engine::WidgetDraw* caption = nullptr;
            std::vector<const Engine::WidgetDraw*> counts;
            for (const Engine::WidgetDraw& widget : list.widgets) {
                if (widget.kind != Engine::WidgetKind::Text)
                    continue;
                if (widget.text == Game().textLevel->text)
                    caption = &widget;
                if (widget.text.rfind("Ally: ", 0) == 0 || widget.text.rfind("Enemy: ", 0) == 0)
                    counts.push_back(&widget);
            }
            ASSERT_NE(caption, nullptr) << when;
            ASSERT_EQ(counts.size(), 2u) << when << ": the readout is shown";
            for (const Engine::WidgetDraw* count : counts)
                EXPECT_FALSE(Overlap(count->rect, caption->rect))
                    << when << ": \"" << count->text << "\" " << Describe(count->rect) << " over the caption "
                    << Describe(caption->rect);

            Tap(*Game().buttonFight);
            ASSERT_TRUE(RunUntil([&] { return Game().currentGameState == ArmyBattle::GameState::Fighting; }));
            Frames(2);
            Read();
            int rings = 0;
            for (const Engine::EffectDraw& effect : list.worldEffects) {
                if (effect.effect != "start")
                    continue;
                ++rings;
                float nearest = 1e9f;
                for (const Engine::UnitDraw& unit : list.units)
                    nearest = std::min(nearest, glm::length(unit.foot - effect.center));
                EXPECT_LT(nearest, 2.0f) << when << ": a release ring away from every unit's feet";
            }
            EXPECT_EQ(rings, static_cast<int>(Game().listAlly.size())) << when << ": one ring a soldier";
            Frames(20);  // running at each other
            Read();
            expectFacing("running", -0.3f);
            expectOpaqueTopBar("fighting");
            if (HasFailure())
                return;
        }
}

// During the fight the level's purse stands in the coin display's corner with its own coin mark and
// "+" just before its number, and pops, marks and all, when it grows.
TEST_F(FramingTest, ThePurseShowsWithItsCoinMarkAndPlusAndPopsWhenItGrows) {
    LoadLevel(4);
    Game().AddMoney(1234);  // a coin total unlike any purse
    Frames(5);
    Tap(*Game().buttonFight);
    ASSERT_TRUE(RunUntil([&] { return Game().currentGameState == ArmyBattle::GameState::Fighting; }));
    Frames(20);  // past the pop of the level's set-up
    struct Purse {
        Engine::Rect number{}, plus{}, coin{};
        bool coinTotal = false;
        int found = 0;
    };
    auto read = [&] {
        Read();
        Purse purse;
        const std::string amount = std::to_string(Game().currentLevelMoney);
        for (const Engine::WidgetDraw& widget : list.widgets) {
            // The top bar's purse (the result screen shows it again, larger, lower down).
            if (widget.kind == Engine::WidgetKind::Text && widget.text == amount && widget.color.b < 0.5f &&
                widget.rect.YMax() < Zone(kTopBarBottom, kTopBarBottom).top) {
                purse.number = widget.rect;
                ++purse.found;
            }
            purse.coinTotal |= widget.kind == Engine::WidgetKind::Text &&
                               widget.text == Game().textCurrentMoney->text && widget.color.b < 0.5f;
        }
        for (const Engine::WidgetDraw& widget : list.widgets) {
            const float cy = widget.rect.y + widget.rect.height * 0.5f;
            const bool sameRow = cy > purse.number.y && cy < purse.number.YMax();
            if (!sameRow || widget.rect.XMax() > purse.number.x + 1)
                continue;
            if (widget.kind == Engine::WidgetKind::Text && widget.text == "+") {
                purse.plus = widget.rect;
                ++purse.found;
            }
            if (widget.kind == Engine::WidgetKind::Image && widget.sprite == "coin") {
                purse.coin = widget.rect;
                ++purse.found;
            }
        }
        return purse;
    };
    const Purse before = read();
    ASSERT_EQ(before.found, 3) << "the purse's number, its \"+\" and its coin, in that order from the right";
    EXPECT_FALSE(before.coinTotal) << "the coin total is hidden during the fight";
    EXPECT_LT(before.coin.XMax(), before.plus.x + before.plus.width * 0.5f);
    // In the top bar's right-hand corner, where the coin total stood.
    EXPECT_GT(before.coin.x, static_cast<float>(list.width) * 0.6f);

    const int money = Game().currentLevelMoney;
    ASSERT_TRUE(RunUntil([&] { return Game().currentLevelMoney > money; }));
    Frames(1);
    const Purse popped = read();
    ASSERT_EQ(popped.found, 3);
    EXPECT_GT(popped.number.height, before.number.height * 1.15f) << "the number pops";
    EXPECT_GT(popped.coin.height, before.coin.height * 1.15f) << "and its coin with it";
    EXPECT_GT(popped.plus.height, before.plus.height * 1.15f) << "and its \"+\"";
    // Once no more enemies fall it settles back, on the result screen too.
    ASSERT_TRUE(RunUntil([&] { return Game().currentGameState == ArmyBattle::GameState::GameOver; }));
    Frames(30);
    const Purse after = read();
    ASSERT_EQ(after.found, 3);
    EXPECT_NEAR(after.number.height, before.number.height, 0.5f) << "and settles back";
    EXPECT_TRUE(after.coinTotal) << "the coin total shows again after the fight";
}

TEST_F(FramingTest, TheResultScreenDimsEverythingKeepsItsConfettiBehindItsButtonsAndTakesItAway) {
    LoadLevel(1);
    Frames(5);
    Tap(*Game().buttonFight);
    ASSERT_TRUE(RunUntil([&] { return Game().currentGameState == ArmyBattle::GameState::GameOver; }));
    ASSERT_EQ(Record().level, 1) << "the first level is won";
    Frames(60);
    Read();
    ExpectButtonsApart("the result screen");
    const Engine::Rect screen{0, 0, static_cast<float>(list.width), static_cast<float>(list.height)};
    auto covers = [&](const Engine::Rect& r) {
        return r.x <= 0 && r.y <= 0 && r.XMax() >= screen.width && r.YMax() >= screen.height;
    };
    int dim = -1, firstConfetti = -1, lastConfetti = -1, firstButton = -1;
    for (int i = 0; i < static_cast<int>(list.widgets.size()); ++i) {
        const Engine::WidgetDraw& widget = list.widgets[static_cast<std::size_t>(i)];
        if (widget.kind == Engine::WidgetKind::Image && widget.color.a > 0.3f && widget.color.r < 0.1f &&
            covers(widget.rect) && dim < 0)
            dim = i;
        if (widget.kind == Engine::WidgetKind::Effect && widget.effect.effect == "confetti") {
            firstConfetti = firstConfetti < 0 ? i : firstConfetti;
            lastConfetti = i;
        }
        if (widget.kind == Engine::WidgetKind::Button && firstButton < 0 && firstConfetti >= 0)
            firstButton = i;
    }
    ASSERT_GE(dim, 0) << "a dark layer over the whole screen";
    // The top bar's texts are drawn before the layer, so it covers them too.
    for (int i = dim; i < static_cast<int>(list.widgets.size()); ++i)
        EXPECT_NE(list.widgets[static_cast<std::size_t>(i)].text, Game().textLevel->text);
    ASSERT_GE(firstConfetti, 0) << "confetti falls";
    EXPECT_GT(firstConfetti, dim);
    ASSERT_GE(firstButton, 0);
    EXPECT_LT(lastConfetti, firstButton) << "confetti is drawn behind the result buttons";
    // Nor does it cover the banner's word or the purse (drawn over it), or reach the top bar's coin
    // total: a burst's pieces rise at most its reach above its centre.
    const float topBar = Zone(kTopBarBottom, kTopBarBottom).top;
    const std::string purse = std::to_string(Game().currentLevelMoney);
    for (int i = dim; i < static_cast<int>(list.widgets.size()); ++i) {
        const Engine::WidgetDraw& widget = list.widgets[static_cast<std::size_t>(i)];
        if (widget.kind == Engine::WidgetKind::Effect && widget.effect.effect == "confetti") {
            EXPECT_GE(widget.effect.center.y - 1.1f * widget.effect.size, topBar)
                << "a burst reaches the top bar";
        }
        if (widget.kind == Engine::WidgetKind::Text && (widget.text == "WIN" || widget.text == purse)) {
            EXPECT_GT(i, lastConfetti) << '"' << widget.text << "\" is drawn over the confetti";
        }
    }

    Tap(*Game().gameOverButonNext);
    Frames(2);
    Read();
    EXPECT_EQ(Game().currentGameState, ArmyBattle::GameState::Init);
    EXPECT_EQ(list.CountWidgets(Engine::WidgetKind::Effect), 0) << "no confetti lingers into the next level";
}

// What a player reads on a result screen's button and what pressing it does, for a win and a loss:
// every shown button's caption is one the test knows and the tap does what it says.
TEST_F(FramingTest, EveryResultButtonDoesWhatItsCaptionSays) {
    struct Outcome {
        const char* name;
        int level, soldiers;  // what the player brings: the first level is won, one soldier at 10 loses
        std::vector<std::string> captions;
    };
    const Outcome outcomes[] = {{"a win", 1, 11, {"×3 → 54", "Next level"}},
                                {"a loss", 10, 1, {"×3 → 54", "Play again +18"}}};
    constexpr int kPurse = 18;
    for (const Outcome& outcome : outcomes) {
        // The result screen as the player sees it: each shown button with the texts drawn on it.
        auto reach = [&] {
            Qarn::PlayerSecret record;
            record.level = outcome.level - 1;
            record.money = 100;
            record.currentUnitCount = outcome.soldiers;
            Load(record);
            Frames(5);
            Tap(*Game().buttonFight);
            ASSERT_TRUE(RunUntil([&] { return Game().currentGameState == ArmyBattle::GameState::GameOver; }));
            Game().currentLevelMoney = kPurse;
            Frames(40);  // past the banner's growth
            Read();
        };
        struct Shown {
            Engine::Rect rect;
            std::string caption;
        };
        auto shownButtons = [&] {
            std::vector<Shown> shown;
            for (const Engine::WidgetDraw& widget : list.widgets)
                if (widget.kind == Engine::WidgetKind::Button)
                    shown.push_back({widget.rect, ""});
            for (const Engine::WidgetDraw& widget : list.widgets) {
                if (widget.kind != Engine::WidgetKind::Text || widget.text.empty() || widget.text == "AD")
                    continue;
                const float cx = widget.rect.x + widget.rect.width * 0.5f;
                const float cy = widget.rect.y + widget.rect.height * 0.5f;
                for (Shown& button : shown)
                    if (cx > button.rect.x && cx < button.rect.XMax() && cy > button.rect.y &&
                        cy < button.rect.YMax())
                        button.caption += (button.caption.empty() ? "" : " ") + widget.text;
            }
            return shown;
        };
        reach();
        if (HasFailure())
            return;
        const bool won = outcome.level == 1;
        ASSERT_EQ(Record().level, won ? 1 : outcome.level - 1) << outcome.name;
        const std::vector<Shown> buttons = shownButtons();
        std::vector<std::string> captions;
        for (const Shown& button : buttons)
            captions.push_back(button.caption);
        EXPECT_EQ(captions, outcome.captions) << outcome.name;

        for (std::size_t i = 0; i < buttons.size(); ++i) {
            reach();
            const std::string caption = shownButtons().at(i).caption;
            const std::string when = std::string(outcome.name) + ", \"" + caption + "\"";
            const Engine::Rect& rect = buttons[i].rect;
            const int levelBefore = Record().level;
            const int moneyBefore = Record().money;
            host->Tap(
                {rect.x + rect.width * 0.5f, static_cast<float>(list.height) - rect.y - rect.height * 0.5f});
            Frames(2);
            if (caption.rfind("×3 → ", 0) == 0) {
                // The purse becomes the number the button showed, and the screen stays.
                EXPECT_EQ(Game().currentLevelMoney, std::stoi(caption.substr(std::string("×3 → ").size())))
                    << when;
                EXPECT_EQ(Game().currentGameState, ArmyBattle::GameState::GameOver) << when;
            } else if (caption == "Next level") {
                // The next level, with the purse paid.
                EXPECT_EQ(Game().currentGameState, ArmyBattle::GameState::Init) << when;
                EXPECT_EQ(Game().textLevel->text, "Level " + std::to_string(outcome.level + 1)) << when;
                EXPECT_EQ(Record().money, moneyBefore + kPurse) << when;
            } else if (caption.rfind("Play again +", 0) == 0) {
                // The same level again, paying what the caption says.
                EXPECT_EQ(Game().currentGameState, ArmyBattle::GameState::Init) << when;
                EXPECT_EQ(Record().level, levelBefore) << when;
                EXPECT_EQ(Game().textLevel->text, "Level " + std::to_string(outcome.level)) << when;
                EXPECT_EQ(Record().money,
                          moneyBefore + std::stoi(caption.substr(std::string("Play again +").size())))
                    << when;
            } else {
                ADD_FAILURE() << when << ": a caption whose meaning the test does not know";
            }
        }
    }
}

// On a device the simulated banner is drawn across a phone's width at exactly the height the ad service
// reports, and the buttons keep clear of it, on a small phone (where the layout is lifted) and a tablet.
TEST_F(FramingTest, OnADeviceTheBannerIsDrawnAtTheReportedHeightAndTheButtonsKeepClearOfIt) {
    const ScreenShape screens[] = {{"9:16 small", 720, 1280, 420}, {"3:4 tablet", 1536, 2048, 264}};
    for (const ScreenShape& screen : screens) {
        Engine::Application::SetRole(Engine::Role::Device);
        servicesConfig =
            Qarn::LoadServicesConfig(std::string(ARMYBATTLE_ASSETS_DIR) + "/" + Qarn::SERVICES_CONFIG_FILE);
        LoadLevel(1, screen);
        ASSERT_TRUE(RunUntil([&] {
            Read();
            return !list.banners.empty();
        })) << screen.name;
        Frames(2);
        Read();
        const Engine::Rect& banner = list.banners.at(0).rect;
        EXPECT_FLOAT_EQ(banner.height, scene.servicesController->Ads()->GetBannerHeight()) << screen.name;
        EXPECT_FLOAT_EQ(banner.YMax(), static_cast<float>(list.height)) << screen.name;
        EXPECT_FLOAT_EQ(banner.x + banner.width * 0.5f, static_cast<float>(list.width) * 0.5f) << screen.name;
        for (const Engine::WidgetDraw& widget : list.widgets) {
            if (widget.kind != Engine::WidgetKind::Button)
                continue;
            EXPECT_FALSE(Overlap(widget.rect, banner)) << screen.name << ": " << Describe(widget.rect);
        }
        ExpectButtonsClearOfCornersAndBanner(screen.name);
    }
}

// The needle may read up to 1.1 of the bar's half length on either side; there it still sits on the
// bar's graphic.
TEST_F(FramingTest, TheMeterReachesAsFarAsTheNeedleGoes) {
    LoadLevel(1);
    const float reach = 1.1f * -Game().strengthBar->transformLeft->LocalPosition().x;
    for (float at : {-reach, reach}) {
        SetNeedle(at);
        Read();
        const Engine::WidgetDraw* needle = nullptr;
        Engine::Rect bar{};
        for (const Engine::WidgetDraw& widget : list.widgets) {
            if (widget.kind != Engine::WidgetKind::Image)
                continue;
            if (widget.rect.width < 20 && widget.rect.height > 40)
                needle = &widget;
            else if (widget.color.g > 0.85f && widget.color.b < 0.1f && widget.rect.width > bar.width)
                bar = widget.rect;  // the yellow, the widest zone
        }
        ASSERT_NE(needle, nullptr);
        const float centre = needle->rect.x + needle->rect.width * 0.5f;
        EXPECT_GE(centre - needle->rect.width * 0.5f, bar.x) << at;
        EXPECT_LE(centre + needle->rect.width * 0.5f, bar.XMax()) << at;
    }
}

TEST_F(FramingTest, TheLongestButtonTextsFitTheirButtons) {
    ASSERT_EQ(TTF_Init(), 0);
    {
        Engine::TextCache texts(QARN_DEJAVU_DIR);
        ASSERT_TRUE(texts.Ok());
        LoadLevel(30);
        Game().textBuyCost->text = "9999";  // the widest price a player meets in a long game
        Frames(1);
        Read();
        ASSERT_GT(list.widgets.size(), 0u);
        const Engine::WidgetDraw* button = nullptr;
        int checked = 0;
        for (const Engine::WidgetDraw& widget : list.widgets) {
            if (widget.kind == Engine::WidgetKind::Button)
                button = &widget;
            if (widget.kind != Engine::WidgetKind::Text || !button || widget.text.empty())
                continue;
            if (!Overlap(widget.rect, button->rect))
                continue;  // a text that is not on the last button drawn
            const Engine::Vector2 size = texts.Measure(widget.text, widget.fontPixels, widget.bold);
            const float centre = widget.rect.x + widget.rect.width * 0.5f;
            // Texts are centred in their rectangle; what is drawn must lie on its button's face.
            EXPECT_LE(size.x, widget.rect.width) << '"' << widget.text << "\" overflows its rectangle";
            EXPECT_GE(centre - size.x * 0.5f, button->rect.x) << '"' << widget.text << '"';
            EXPECT_LE(centre + size.x * 0.5f, button->rect.XMax()) << '"' << widget.text << '"';
            ++checked;
        }
        EXPECT_GE(checked, 5) << "Buy, its price, FIGHT, Free soldier and its mark";
    }
    TTF_Quit();
}

}  // namespace
}  // namespace GameTest
