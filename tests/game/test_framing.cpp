// The game's framing and layout as the desktop renderer would draw them on a 9:16 phone, with the
// shipped tuning: every unit's figure and bar inside the battlefield at rest up to level 30 and in view
// throughout a level-100 fight; no two widgets the player taps overlapping, the pulsing FIGHT included;
// the result screen dimmed edge to edge, its confetti behind its buttons and gone with it; the button
// texts that grow longest fitting their buttons.

#include <SDL_ttf.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/Confetti.h"
#include "platform/core/World.h"
#include "platform/desktop/SceneReader.h"
#include "platform/desktop/SceneRenderer.h"
#include "platform/desktop/TextCache.h"
#include "platform/world/Canvas.h"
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

class FramingTest : public GameSceneTest {
protected:
    /// A player at zero-based `level` with an army as large as the enemy's and no coins.
    void LoadLevel(int level) {
        const ArmyBattle::GameTuning tuning = TestTuning();
        Qarn::PlayerSecret record;
        record.level = level;
        record.money = 0;  // coins short: Buy greyed, Free soldier shown
        record.currentUnitCount =
            std::max(tuning.values.StartNumberAlly,
                     tuning.values.StartNumberEnemy + level * tuning.values.EnemyEachLevel);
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
    /// Every figure (living ones only, with `livingOnly`) and every bar inside `zone`; the first
    /// few strays are named.
    void ExpectUnitsInside(const Box& zone, bool livingOnly, const std::string& when) {
        int strays = 0;
        for (const Engine::UnitDraw& unit : list.units) {
            if (livingOnly && (unit.pose == Engine::AnimatorPose::Dead || unit.flat))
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

TEST_F(FramingTest, AtRestBothArmiesFitTheBattlefieldAndNoButtonsOverlapWhileFightPulses) {
    for (int level : {0, 3, 9, 29}) {
        LoadLevel(level);
        const std::string when = "Level " + std::to_string(level + 1);
        ASSERT_EQ(Game().textLevel->text, when);
        // The pulse takes half a second each way: a second of frames sees FIGHT at every size.
        for (int frame = 0; frame < 62; ++frame) {
            Frames(1);
            Read();
            ASSERT_GT(list.units.size(), 10u);
            ExpectUnitsInside(Zone(kTopBarBottom, kMeterTop), false, when);
            ExpectButtonsApart(when);
            if (HasFailure())
                return;
        }
    }
}

TEST_F(FramingTest, EveryLivingUnitStaysInViewThroughALevel100Fight) {
    LoadLevel(99);
    Frames(5);
    Tap(*Game().buttonFight);
    // The camera leaves its resting framing, made for level 30, with its smoothing time of half a
    // second; from then on nobody who still stands may leave the screen.
    constexpr int kEaseFrames = 30;
    int frames = 0;
    int fighting = 0;
    while (Game().currentGameState != ArmyBattle::GameState::GameOver && frames < 60 * 120) {
        Frames(1);
        ++frames;
        if (Game().currentGameState != ArmyBattle::GameState::Fighting || ++fighting <= kEaseFrames)
            continue;
        Read();
        ExpectUnitsInside(Zone(kTopBarBottom, kBannerTop), true, "frame " + std::to_string(frames));
        if (HasFailure())
            return;
    }
    EXPECT_EQ(Game().currentGameState, ArmyBattle::GameState::GameOver);
    EXPECT_GT(fighting, 600) << "a long fight";
}

TEST_F(FramingTest, TheResultScreenDimsEverythingKeepsItsConfettiBehindItsButtonsAndTakesItAway) {
    LoadLevel(0);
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

    Tap(*Game().gameOverButonNext);
    Frames(2);
    Read();
    EXPECT_EQ(Game().currentGameState, ArmyBattle::GameState::Init);
    EXPECT_EQ(list.CountWidgets(Engine::WidgetKind::Effect), 0) << "no confetti lingers into the next level";
}

TEST_F(FramingTest, TheLongestButtonTextsFitTheirButtons) {
    ASSERT_EQ(TTF_Init(), 0);
    {
        Engine::TextCache texts(QARN_DEJAVU_DIR);
        ASSERT_TRUE(texts.Ok());
        LoadLevel(29);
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
