// The debug GUI through its recording backend: where calls land on the screen, how input aimed at the
// last frame reaches the next one, and what windows hide.
#include <gtest/gtest.h>

#include <functional>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/gui/Gui.h"
#include "platform/gui/LogViewer.h"
#include "platform/gui/RecordingGuiBackend.h"
#include "platform/headless/HeadlessHost.h"

namespace {

using Engine::Gui;
using Engine::GuiCallKind;
using Engine::Rect;
using Engine::Vector2;

// A component whose OnGUI is whatever the test sets.
class Drawer : public Engine::Component {
public:
    // May be empty, as it is until a test sets it. The lambdas capture the test's locals by
    // reference, so frames must run only while those locals exist.
    std::function<void()> draw;

    void OnGUI() override {
        if (draw)
            draw();
    }
};

// The recorder is built from the host's world, so it must be declared after host; it is then also
// destroyed first. Each host.Frame() runs the drawer's OnGUI and leaves the calls it made in
// `gui`, where tests look them up and aim input at them.
struct GuiFixture : ::testing::Test {
    Engine::HeadlessHost host;
    Engine::RecordingGuiBackend gui{host.GetWorld()};
    Drawer* drawer = nullptr;

    void SetUp() override {
        host.LoadScene([&] { drawer = &Engine::CreateObject("Drawer").AddComponent<Drawer>(); });
    }
};

TEST_F(GuiFixture, ScrollViewContentIsPlacedThroughItsScrollAndClipped) {
    Vector2 scroll{0, 50};
    drawer->draw = [&] {
        // The returned offset has to be stored and passed in again next frame, or scrolling would
        // have no lasting effect.
        scroll = Gui::BeginScrollView(Rect{0, 100, 400, 300}, scroll, Rect{0, 100, 400, 1000});
        Gui::Button(Rect{10, 200, 100, 40}, "Inside");
        Gui::EndScrollView();
    };
    host.Frame();
    // Looked up afresh after each frame, because a new frame empties the recording.
    const Engine::GuiCall* button = gui.Find(GuiCallKind::Button, "Inside");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->rect, (Rect{10, 200, 100, 40}));
    // View and content both start at y = 100, so only the scroll of 50 moves the button: 200 - 50
    // = 150.
    EXPECT_EQ(button->screenRect, (Rect{10, 150, 100, 40}));
    // The content is taller than the view: the vertical bar's strip (the skin's 15 pixels) is not its.
    EXPECT_EQ(button->clipRect, (Rect{0, 100, 385, 300}));

    // Scrolling past the end is held at the end of the content.
    EXPECT_TRUE(gui.ScrollAt({50, 200}, {0, 5000}));
    host.Frame();
    // The furthest offset is content height less view height, 1000 - 300 = 700; asking for 50 +
    // 5000 is cut back to that.
    EXPECT_EQ(scroll, (Vector2{0, 700}));

    // Content that fits has no bar and keeps the whole width.
    drawer->draw = [&] {
        Gui::BeginScrollView(Rect{0, 100, 400, 300}, {0, 0}, Rect{0, 100, 400, 200});
        Gui::Button(Rect{10, 200, 100, 40}, "Short");
        Gui::EndScrollView();
    };
    host.Frame();
    ASSERT_NE(gui.Find(GuiCallKind::Button, "Short"), nullptr);
    EXPECT_EQ(gui.Find(GuiCallKind::Button, "Short")->clipRect, (Rect{0, 100, 400, 300}));
}

// Input is matched against the controls recorded in the last frame, so one frame must run before
// anything can be hit. The call reports at once whether it hit a control, but Button returns true
// only when the next frame draws it, and for that one frame.
TEST_F(GuiFixture, PressLandsInTheNextFrameOnlyOnTheControlAimedAt) {
    int first = 0;
    int second = 0;
    drawer->draw = [&] {
        if (Gui::Button(Rect{0, 0, 100, 50}, "A"))
            ++first;
        if (Gui::Button(Rect{0, 60, 100, 50}, "B"))
            ++second;
    };
    host.Frame();
    // B covers y from 60 to 110, so this point is on B and below A.
    EXPECT_TRUE(gui.ReleasePointerAt({50, 80}));
    EXPECT_FALSE(gui.ReleasePointerAt({500, 500}));
    EXPECT_EQ(second, 0);
    host.Frame();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_TRUE(gui.Find(GuiCallKind::Button, "B")->activated);
    host.Frame();
    EXPECT_EQ(second, 1);

    // Aims by caption instead of by position, and also fails when no such button was recorded.
    EXPECT_TRUE(gui.PressButton("A"));
    EXPECT_FALSE(gui.PressButton("C"));
    host.Frame();
    EXPECT_EQ(first, 1);
}

// The window is drawn before "Under" and still lies above it, so what is on top depends on the
// layer and not on the order of calls.
TEST_F(GuiFixture, WindowsSitOnTheScreenAndHideWhatIsUnderThem) {
    int under = 0;
    int inWindow = 0;
    drawer->draw = [&] {
        Gui::BeginScrollView(Rect{0, 0, 500, 500}, Vector2{0, 100}, Rect{0, 0, 500, 2000});
        Gui::Window(
            7, Rect{100, 100, 200, 200},
            [&](int id) {
                EXPECT_EQ(id, 7);
                if (Gui::Button(Rect{0, 0, 200, 50}, "Option"))
                    ++inWindow;
            },
            "");
        // Scrolled up by 100, this button covers y from 100 to 400 on the screen, and so lies
        // beneath the whole window, which spans 100 to 300 both ways.
        if (Gui::Button(Rect{0, 200, 500, 300}, "Under"))
            ++under;
        Gui::EndScrollView();
    };
    host.Frame();
    const Engine::GuiCall* option = gui.Find(GuiCallKind::Button, "Option");
    ASSERT_NE(option, nullptr);
    // Controls in the window are placed from its corner, and the window ignores the scroll of 100
    // around it: it stays at y = 100.
    EXPECT_EQ(option->screenRect, (Rect{100, 100, 200, 50}));
    EXPECT_EQ(option->windowId, 7);
    EXPECT_GT(option->layer, 0);

    gui.ReleasePointerAt({150, 120});  // over both; the window is on top
    host.Frame();
    EXPECT_EQ(inWindow, 1);
    EXPECT_EQ(under, 0);
    EXPECT_FALSE(gui.ReleasePointerAt({150, 250}));  // the window's empty part still covers "Under"
    // x = 400 is right of the window's edge at 300, so the click reaches "Under".
    gui.ReleasePointerAt({400, 350});
    host.Frame();
    EXPECT_EQ(under, 1);
}

TEST_F(GuiFixture, TypingAppendsToTheFieldsText) {
    std::string text = "ab";
    // The field keeps no text between frames: the caller owns it and must store what comes back.
    drawer->draw = [&] { text = Gui::TextField(Rect{10, 10, 300, 40}, text); };
    host.Frame();
    EXPECT_TRUE(gui.TypeText({20, 20}, "cd"));
    EXPECT_FALSE(gui.TypeText({20, 200}, "x"));
    host.Frame();
    EXPECT_EQ(text, "abcd");
    host.Frame();
    // A further frame without typing must not add the same letters again.
    EXPECT_EQ(text, "abcd");
}

TEST_F(GuiFixture, BackgroundColourAndStyleAreRecordedPerCall) {
    drawer->draw = [&] {
        Engine::GuiColor previous = Gui::BackgroundColor();
        Gui::SetBackgroundColor({0, 0, 0, 0.5f});
        Engine::GuiStyle style = Gui::Skin().label;
        style.fontSize = 33;
        Gui::Label(Rect{0, 0, 10, 10}, "dim", &style);
        // The background colour is shared by all later calls until it is set again, so without
        // this line the box would be recorded dimmed as well.
        Gui::SetBackgroundColor(previous);
        Gui::Box(Rect{0, 0, 10, 10}, "plain");
    };
    host.Frame();
    EXPECT_EQ(gui.Find(GuiCallKind::Label, "dim")->backgroundColor, (Engine::GuiColor{0, 0, 0, 0.5f}));
    EXPECT_EQ(gui.Find(GuiCallKind::Label, "dim")->style.fontSize, 33);
    EXPECT_EQ(gui.Find(GuiCallKind::Box, "plain")->backgroundColor, Engine::GuiColor::White());
    // Four characters measure 32 wide, which is 8 each.
    EXPECT_EQ(Gui::CalcSize(Gui::Skin().label, "four"), (Vector2{32, 20}));
}

TEST_F(GuiFixture, EachFrameStartsAnEmptyRecording) {
    bool draw = true;
    drawer->draw = [&] {
        if (draw)
            Gui::Label(Rect{0, 0, 1, 1}, "once");
    };
    host.Frame();
    EXPECT_EQ(gui.Calls().size(), 1u);
    draw = false;
    host.Frame();
    EXPECT_TRUE(gui.Calls().empty());
}

// With no host to do it, the test opens and closes the frame itself. Controls then give neutral
// answers: a button is not pressed and a field returns its text. Scroll offsets are still limited,
// here from 50 to 20 - 10 = 10, so that rule does not depend on a backend.
TEST(GuiWithoutBackend, DrawsNothingAndKeepsTexts) {
    Gui::SetBackend(nullptr);
    Gui::BeginFrame({100, 100});
    EXPECT_FALSE(Gui::Button(Rect{0, 0, 10, 10}, "x"));
    EXPECT_EQ(Gui::TextField(Rect{0, 0, 10, 10}, "keep"), "keep");
    EXPECT_EQ(Gui::BeginScrollView(Rect{0, 0, 10, 10}, {0, 50}, Rect{0, 0, 10, 20}), (Vector2{0, 10}));
    Gui::EndScrollView();
    Gui::EndFrame();
}

TEST_F(GuiFixture, LogViewerListsTheRingAndCloses) {
    Engine::Log::SetConsoleEnabled(false);
    // Empties the ring first so that lines logged earlier cannot add to the count. Both lines are
    // logged before the viewer exists, so it can only get them from the ring.
    Engine::Log::ClearRing();
    Engine::Log::Info("first line");
    Engine::Log::Warning("second line");
    Engine::LogViewer* viewer = nullptr;
    host.LoadScene([&] { viewer = &Engine::CreateObject("Viewer").AddComponent<Engine::LogViewer>(); });
    host.Frame();
    // A new viewer starts hidden and draws nothing until Show.
    EXPECT_TRUE(gui.Calls().empty());
    viewer->Show();
    host.Frame();
    int found = 0;
    for (const Engine::GuiCall* label : gui.CallsOf(GuiCallKind::Label))
        if (label->text.find("[Log] first line") != std::string::npos ||
            label->text.find("[Warning] second line") != std::string::npos)
            ++found;
    EXPECT_EQ(found, 2);
    // Like other presses, this one takes effect when the viewer draws its button in the next
    // frame.
    EXPECT_TRUE(gui.PressButton("Close"));
    host.Frame();
    EXPECT_FALSE(viewer->IsShown());
    // The console switch is shared by the whole program, so it is turned back on for the tests
    // that follow.
    Engine::Log::SetConsoleEnabled(true);
}

}  // namespace
