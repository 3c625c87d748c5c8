// The cheat panel driven as a developer drives it: corner taps through the headless host, buttons and
// fields through the recording debug GUI.
#include <gtest/gtest.h>
#include <algorithm>

#include "devtools/CheatCode.h"
#include "devtools/ModuleController.h"
#include "devtools/ShowFPS.h"
#include "platform/core/Application.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Settings.h"
#include "platform/core/Time.h"
#include "platform/data/PlayerPrefs.h"
#include "platform/gui/LogViewer.h"
#include "platform/gui/RecordingGuiBackend.h"
#include "platform/headless/HeadlessHost.h"
#include "platform/world/EventSystem.h"

namespace {

using Engine::GuiCallKind;
using Engine::Rect;
using Engine::Vector2;
using QarnModules::CheatCode;
using QarnModules::CheatCodeParam;
using QarnModules::InputParam;
using QarnModules::ModuleController;
using QarnModules::ShowCheatCodeState;

// Screen pixels from the bottom-left corner of a 1080 x 1920 screen.
constexpr Vector2 kBottomLeft{10, 10};
constexpr Vector2 kTopLeft{10, 1910};
constexpr Vector2 kTopRight{1070, 1910};
// The opening gesture does not count this corner: a tap here resets the series just as a tap in
// the middle does.
constexpr Vector2 kBottomRight{1070, 10};
constexpr Vector2 kMiddle{540, 960};

// The three pointers refer to components owned by the world, and Build fills them again each time.
// Build clears the world first, so a pointer copied before a second Build must not be used after
// it.
struct PanelFixture : ::testing::Test {
    Engine::HeadlessHost host;
    // Built from the host's world, so it has to be declared after `host`: members are constructed
    // in declaration order and destroyed in reverse.
    Engine::RecordingGuiBackend gui{host.GetWorld()};
    CheatCode* panel = nullptr;
    QarnModules::ShowFPS* fps = nullptr;
    Engine::LogViewer* viewer = nullptr;

    void SetUp() override {
        Engine::Log::SetConsoleEnabled(false);
        Engine::PlayerPrefs::UseInMemory();
    }
    // Role, settings and log filter are static state shared by the whole process, so they are put
    // back here. Without Settings::Clear the access code set by AccessCodeComesFromItsSetting
    // would still apply in later tests.
    void TearDown() override {
        Engine::PlayerPrefs::UseInMemory();
        Engine::Application::SetRole(Engine::Role::Device);
        Engine::Settings::Clear();
        Engine::Log::SetFilter(Engine::LogType::Log);
        Engine::Log::SetConsoleEnabled(true);
    }

    // The holder with the panel under it, and under the panel the log viewer and a switched-off overlay.
    void Build(Engine::Role role) {
        // The role is set before the scene loads because the modules choose by it: with nothing
        // stored, the log filter ends up as Warning on a device and as Log in the development
        // host.
        Engine::Application::SetRole(role);
        host.GetWorld().Clear();  // the holder of an earlier build survives scene loads
        host.LoadScene([&] {
            Engine::GameObject& holder = Engine::CreateObject("Modules");
            holder.AddComponent<ModuleController>();
            Engine::GameObject& object = Engine::CreateObject("CheatCode", &holder.GetTransform());
            panel = &object.AddComponent<CheatCode>();
            viewer = &object.AddComponent<Engine::LogViewer>();
            Engine::GameObject& overlay = Engine::CreateObject("FPS", &object.GetTransform());
            fps = &overlay.AddComponent<QarnModules::ShowFPS>();
            overlay.SetActive(false);
        });
        host.Frame();
    }

    // The tests read the panel's state, and even the drawn prompt, straight after this call, so a
    // tap needs no further Frame.
    void Taps(int count, Vector2 where = kBottomLeft) {
        for (int i = 0; i < count; ++i)
            host.Tap(where);
    }

    // Works on the buttons already drawn, then runs the frame in which the panel reacts. A button
    // that is new or renamed needs one more host.Frame() before it can be pressed. A failing
    // ASSERT leaves only this helper, and the calling test goes on.
    void Press(std::string_view caption) {
        ASSERT_TRUE(gui.PressButton(caption)) << caption;
        host.Frame();
    }

    // Keeps the panel's own order, so that a test can check where an entry was placed as well as
    // that it exists.
    std::vector<std::string> Captions() const {
        std::vector<std::string> captions;
        for (const auto& entry : panel->CheatCodeParams())
            captions.push_back(entry->buttonText);
        return captions;
    }

    // Opens the panel in the development host and draws it once.
    void OpenInDevelopmentHost() {
        // In this role three taps open the panel with no access code.
        Build(Engine::Role::DevelopmentHost);
        Taps(3);
        ASSERT_EQ(panel->showCheatCodeState(), ShowCheatCodeState::ShowCheatCode);
    }
};

// ---- opening gesture and access code ----------------------------------------------------------------

TEST_F(PanelFixture, DeviceOpensAfterEightCornerTapsAndTheCodeThenAfterThree) {
    Build(Engine::Role::Device);
    // The three corners share one count: 3 bottom-left + 4 top-right = 7 taps leave the panel
    // hidden, and one top-left tap makes the eighth.
    Taps(3);
    Taps(4, kTopRight);
    EXPECT_EQ(panel->showCheatCodeState(), ShowCheatCodeState::Hide);
    Taps(1, kTopLeft);
    ASSERT_EQ(panel->showCheatCodeState(), ShowCheatCodeState::ShowPasswordInput);

    const Engine::GuiCall* field = gui.Find(GuiCallKind::TextField, "");
    ASSERT_NE(field, nullptr);
    // Half the screen wide and centred: 270 + 540 + 270 = 1080. GUI rectangles count y downwards
    // from the top edge, unlike the tap positions, which count it upwards from the bottom.
    EXPECT_EQ(field->rect, (Rect{270, 50, 540, 300}));
    const Engine::GuiCall* caption = gui.Find(GuiCallKind::Label, "Enter the access code");
    ASSERT_NE(caption, nullptr) << "the prompt says what it asks for";
    EXPECT_LE(caption->rect.YMax(), field->rect.y);
    // The point only has to lie inside the field, which spans x 270 to 810 and y 50 to 350. The
    // right code is taken on the next frame without pressing Send.
    ASSERT_TRUE(gui.TypeText({300, 100}, "qxt740958"));
    host.Frame();
    EXPECT_EQ(panel->showCheatCodeState(), ShowCheatCodeState::ShowCheatCode);
    EXPECT_TRUE(panel->haveOpenedCheatCode);

    // The panel has to be drawn once after the prompt gives way to it, or Press would find no
    // Close button.
    host.Frame();
    Press("Close");
    EXPECT_EQ(panel->showCheatCodeState(), ShowCheatCodeState::Hide);
    // One tap in each corner is enough now, on a device too, because the code has been accepted
    // once on this panel.
    host.Tap(kBottomLeft);
    host.Tap(kTopLeft);
    host.Tap(kTopRight);
    EXPECT_EQ(panel->showCheatCodeState(), ShowCheatCodeState::ShowCheatCode);
}

TEST_F(PanelFixture, NinthCornerTapStartsANewSeries) {
    Build(Engine::Role::Device);
    Taps(8);
    ASSERT_EQ(panel->showCheatCodeState(), ShowCheatCodeState::ShowPasswordInput);
    // Sending the empty field does not open the panel; it closes the prompt, and the tap count
    // starts over.
    Press("Send");
    ASSERT_EQ(panel->showCheatCodeState(), ShowCheatCodeState::Hide);
    // Without the code three taps do nothing on a device; the ninth tap was the first of eight more.
    Taps(3);
    EXPECT_EQ(panel->showCheatCodeState(), ShowCheatCodeState::Hide);
    // 3 + 4 = 7 taps since the prompt closed, one short of the eight that bring it back.
    Taps(4);
    EXPECT_EQ(panel->showCheatCodeState(), ShowCheatCodeState::Hide);
    Taps(1);
    EXPECT_EQ(panel->showCheatCodeState(), ShowCheatCodeState::ShowPasswordInput);
}

TEST_F(PanelFixture, ATapOutsideTheCornersResetsTheCount) {
    // 7 corner taps, one elsewhere and 7 more make 14 corner taps, but no unbroken series longer
    // than 7, so the prompt stays away until the next one. Each position gets a fresh panel, so
    // the count starts from zero.
    for (Vector2 elsewhere : {kMiddle, kBottomRight}) {
        Build(Engine::Role::Device);
        Taps(7);
        host.Tap(elsewhere);
        Taps(7);
        EXPECT_EQ(panel->showCheatCodeState(), ShowCheatCodeState::Hide);
        Taps(1);
        EXPECT_EQ(panel->showCheatCodeState(), ShowCheatCodeState::ShowPasswordInput);
    }
}

TEST_F(PanelFixture, DevelopmentHostOpensAfterThreeTapsAndReopensWithOnlyTheStateHook) {
    Build(Engine::Role::DevelopmentHost);
    int opened = 0, closed = 0, changed = 0;
    panel->onCheatCodeOpen.AddListener([&] { ++opened; });
    panel->onCheatCodeClose.AddListener([&] { ++closed; });
    panel->onCheatCodeStateChange.AddListener([&] { ++changed; });
    Taps(2);
    EXPECT_EQ(panel->showCheatCodeState(), ShowCheatCodeState::Hide);
    Taps(1);
    EXPECT_EQ(panel->showCheatCodeState(), ShowCheatCodeState::ShowCheatCode);
    EXPECT_EQ((std::array{opened, closed, changed}), (std::array{1, 0, 1}));
    // Opening an open panel fires only the state hook: `opened` stays at 1 while `changed` goes
    // from 1 to 2.
    Taps(3);
    EXPECT_EQ((std::array{opened, closed, changed}), (std::array{1, 0, 2}));
    panel->SetCheatCodeState(ShowCheatCodeState::Hide);
    // Hiding is not filtered in the same way: each call fires both the close and the state hook,
    // even when the panel is already hidden. Two calls take `closed` from 0 to 2 and `changed`
    // from 2 to 4, so listeners must bear a repeated close.
    panel->SetCheatCodeState(ShowCheatCodeState::Hide);
    EXPECT_EQ((std::array{opened, closed, changed}), (std::array{1, 2, 4}));
}

TEST_F(PanelFixture, AccessCodeIgnoresCaseAndSurroundingSpaceButNotAMissingCharacter) {
    struct Case {
        const char* typed;
        bool opens;
    };
    // The refused entries are the code without its last character and the code with one digit
    // added, so neither a beginning of the code nor a longer text containing it will do.
    for (Case c : {Case{"  QXT740958 ", true}, Case{"qxt74095", false}, Case{"qxt7409588", false}}) {
        Build(Engine::Role::Device);
        Taps(8);
        gui.TypeText({300, 100}, c.typed);
        host.Frame();
        EXPECT_EQ(panel->showCheatCodeState() == ShowCheatCodeState::ShowCheatCode, c.opens) << c.typed;
    }
}

TEST_F(PanelFixture, AccessCodeComesFromItsSetting) {
    // Set before Build, so that the panel has it from the start. The value replaces the built-in
    // code instead of adding a second one, which is why the built-in code is refused below.
    Engine::Settings::Set(CheatCode::kAccessCodeSetting, "abc123456");
    Build(Engine::Role::Device);
    Taps(8);
    gui.TypeText({300, 100}, "qxt740958");
    host.Frame();
    EXPECT_EQ(panel->showCheatCodeState(), ShowCheatCodeState::ShowPasswordInput);
    // Typing adds to the text already in a field, so the second attempt needs a new panel with an
    // empty one.
    Build(Engine::Role::Device);
    Taps(8);
    gui.TypeText({300, 100}, "abc123456");
    host.Frame();
    EXPECT_EQ(panel->showCheatCodeState(), ShowCheatCodeState::ShowCheatCode);
}

TEST_F(PanelFixture, UiEventSystemIsOffWhileThePanelIsOpen) {
    // Taken before Build clears the world, so the test relies on the event system outliving
    // World::Clear.
    Engine::EventSystem& events = host.GetWorld().GetSystem<Engine::EventSystem>();
    Build(Engine::Role::DevelopmentHost);
    Taps(3);
    // The corner gesture does not depend on this system: three taps on an open panel still fire
    // its state hook.
    EXPECT_FALSE(events.Enabled());
    Taps(3);  // reopening while open leaves it off
    EXPECT_FALSE(events.Enabled());
    Press("Close");
    EXPECT_TRUE(events.Enabled());
}

// ---- registration -----------------------------------------------------------------------------------

TEST_F(PanelFixture, RegisteringANameAgainReplacesItAndMovesItToTheEnd) {
    Build(Engine::Role::DevelopmentHost);
    int first = 0, second = 0;
    panel->AddCheatCodeButton("Set Level", [&](CheatCodeParam&) { ++first; });
    panel->AddCheatCodeButton("Other", nullptr);
    // The same name with another kind of entry: the type, the action and the inputs are all
    // replaced, not merged with the first registration.
    panel->AddCheatCodeButtonWithInput("Set Level", [&](CheatCodeParam&) { ++second; },
                                       {std::make_shared<InputParam>(InputParam{"", 50})});
    // The four built-in entries come first. "Set Level" gave up its place before "Other" and was
    // appended again, so the order shows that the old entry was removed rather than overwritten in
    // place.
    EXPECT_EQ(Captions(), (std::vector<std::string>{"Show Reporter", "Show FPS", "Toggle Debug Log",
                                                    "Time Scale", "Other", "Set Level"}));
    auto entry = panel->GetCheatCodeParam("Set Level");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->type, QarnModules::CheatCodeType::ButtonWithInputText);

    Taps(3);
    Press("Set Level");
    // Only the second action runs, so the first registration left no listener behind.
    EXPECT_EQ((std::array{first, second}), (std::array{0, 1}));
    Press("Other");  // no action: drawn, pressed, nothing happens

    panel->RemoveCheatCodeButtonByName("Set Level");
    EXPECT_EQ(panel->GetCheatCodeParam("Set Level"), nullptr);
    EXPECT_EQ(panel->GetCheatCodeParam("set level"), nullptr);
}

TEST_F(PanelFixture, AnEntryThatRenamesItselfIsFoundUnderItsNewCaption) {
    OpenInDevelopmentHost();
    bool noAds = false;
    // The action gets the entry itself, and its caption is also the key for lookups, so changing
    // buttonText renames the entry. The first press makes noAds true and the caption "Enable Ads:
    // False"; the second turns both back.
    panel->AddCheatCodeButton("Toggle Ads", [&](CheatCodeParam& entry) {
        noAds = !noAds;
        entry.buttonText = std::string("Enable Ads: ") + (noAds ? "False" : "True");
    });
    host.Frame();
    Press("Toggle Ads");
    EXPECT_NE(panel->GetCheatCodeParam("Enable Ads: False"), nullptr);
    EXPECT_EQ(panel->GetCheatCodeParam("Toggle Ads"), nullptr);
    host.Frame();  // the frame of the press still drew the old caption
    Press("Enable Ads: False");
    EXPECT_NE(panel->GetCheatCodeParam("Enable Ads: True"), nullptr);
    host.Frame();
    EXPECT_NE(gui.Find(GuiCallKind::Button, "Enable Ads: True"), nullptr);
}

// ---- layout -----------------------------------------------------------------------------------------

TEST_F(PanelFixture, LayoutOnA1080PixelScreen) {
    OpenInDevelopmentHost();
    EXPECT_EQ(CheatCode::FontSize(), 40);
    EXPECT_EQ(CheatCode::ButtonSize(), (Vector2{400, 80}));
    // These become entries 4 and 5, counted from 0 after the four built-in ones; the row positions
    // below depend on that.
    panel->AddCheatCodeButtonWithInput(
        "Two", nullptr, {std::make_shared<InputParam>(), std::make_shared<InputParam>(InputParam{"y", 5})});
    panel->AddCheatCodeButtonWithInput("One", nullptr, {std::make_shared<InputParam>(InputParam{"", 2})});
    host.Frame();

    // Dimmed full screen, drawn with the white texture; the tint is put back for what follows.
    const Engine::GuiCall& shade = gui.Calls().front();
    EXPECT_EQ(shade.kind, GuiCallKind::Box);
    EXPECT_EQ(shade.rect, (Rect{0, 0, 1080, 1920}));
    EXPECT_EQ(shade.backgroundColor, (Engine::GuiColor{0, 0, 0, 0.5f}));
    EXPECT_EQ(shade.style.normal.background, &Engine::GuiTexture::White());
    const Engine::GuiCall* close = gui.Find(GuiCallKind::Button, "Close");
    // At font size 40 the recording GUI counts 20 pixels for a character, so the five letters of
    // "Close" take 100, and 50 of padding makes 150.
    EXPECT_EQ(close->rect, (Rect{20, 20, 5 * 20 + 50, 80}));
    EXPECT_EQ(close->backgroundColor, Engine::GuiColor::White());
    EXPECT_EQ(close->style.fontSize, 40);

    const Engine::GuiCall* scroll = gui.CallsOf(GuiCallKind::BeginScrollView).front();
    // The list starts below the Close button, which ends at y = 100, and reaches the bottom edge:
    // 192 + 1728 = 1920. The rows need 96 x 13 = 1248, so the content is stretched to the visible
    // height and nothing scrolls.
    EXPECT_EQ(scroll->rect, (Rect{0, 192, 1080, 1728}));
    EXPECT_EQ(scroll->viewRect, (Rect{0, 192, 1080, 1728}));  // 96 x (6 + 7) is less than the view
    EXPECT_FLOAT_EQ(scroll->style.fixedWidth, 54);

    // A centred button: caption width + 50, around x = 540, one row step (96) per entry.
    const Engine::GuiCall* fpsButton = gui.Find(GuiCallKind::Button, "Show FPS");
    // "Show FPS" is the second entry, so it lies one step down at y = 288. Its eight characters
    // give 160 + 50 = 210, and half of that left of 540 puts x at 435.
    EXPECT_EQ(fpsButton->rect, (Rect{540 - 210 / 2, 192 + 96, 8 * 20 + 50, 80}));

    const Engine::GuiCall* two = gui.Find(GuiCallKind::Button, "Two");
    // The button starts 10 pixels right of the line its inputs end at: 720 + 10 with two inputs.
    // With a single input, as for "One" below, it starts at 540 + 10.
    EXPECT_EQ(two->rect.x, 730);
    EXPECT_EQ(two->rect.y, 192 + 96 * 4);
    const Engine::GuiCall* one = gui.Find(GuiCallKind::Button, "One");
    EXPECT_EQ(one->rect.x, 550);

    // Two inputs right-aligned against x = 720, each 270 wide, the caption "y: " (60) before the last.
    std::vector<Rect> fields;
    // Other entries draw text fields too, such as Time Scale and "One"; only those on the row of
    // "Two" are wanted.
    for (const Engine::GuiCall* field : gui.CallsOf(GuiCallKind::TextField))
        if (field->rect.y == two->rect.y)
            fields.push_back(field->rect);
    ASSERT_EQ(fields.size(), 2u);
    // Fields are drawn from right to left, so the first one recorded belongs to the last input,
    // "y" with the value 5. From 720 the row goes back by 270 to 450, by 60 for the caption to
    // 390, and by 270 to 120.
    EXPECT_EQ(fields[0], (Rect{450, two->rect.y, 270, 80}));
    EXPECT_EQ(fields[1], (Rect{120, two->rect.y, 270, 80}));
    EXPECT_EQ(gui.Find(GuiCallKind::Label, "y: ")->rect, (Rect{390, two->rect.y, 60, 80}));
    EXPECT_EQ(gui.Find(GuiCallKind::TextField, "5")->rect, fields[0]);
}

TEST_F(PanelFixture, DropdownListShowsTenOptionsAndScrollsForTheRest) {
    OpenInDevelopmentHost();
    panel->AddTestButton();
    host.Frame();
    auto entry = panel->GetCheatCodeParam("Test Dropdown");
    ASSERT_NE(entry, nullptr);
    const Engine::GuiCall* button = gui.Find(GuiCallKind::Button, "Options 1");
    ASSERT_NE(button, nullptr);
    // The widest option ("Options Long Long Long", 440) fits between 3 rows (240) and 0.9 x 540.
    EXPECT_EQ(button->rect, (Rect{540, button->rect.y, 440, 80}));
    EXPECT_EQ(gui.Find(GuiCallKind::Label, "Test Dropdown: ")->rect,
              (Rect{540 - 300, button->rect.y, 300, 80}));

    const float rowY = button->rect.y;
    // Choosing an option logs a line, so an unchanged log size proves that opening the list alone
    // did not run the action.
    const std::size_t logged = Engine::Log::Ring().size();
    ASSERT_TRUE(gui.ReleasePointerAt({600, rowY + 10}));
    host.Frame();
    EXPECT_TRUE(entry->dropdownParam.isShowOption);
    EXPECT_EQ(Engine::Log::Ring().size(), logged);  // opening the list runs no action
    const Rect window = gui.CallsOf(GuiCallKind::BeginWindow).front()->rect;
    // The list opens right under its button and is 720 high for ten rows of 72. The content of 864
    // is twelve such rows, so 864 - 720 = 144 pixels stay hidden at first.
    EXPECT_EQ(window, (Rect{540, rowY + 80, 440, 720}));
    EXPECT_EQ(gui.CallsOf(GuiCallKind::BeginScrollView).back()->viewRect, (Rect{0, 0, 440, 864}));
    ASSERT_NE(gui.Find(GuiCallKind::Button, "Close"), nullptr);

    // The last option lies below the window until the list scrolls.
    const Engine::GuiCall* last = gui.Find(GuiCallKind::Button, "Options 11");
    ASSERT_NE(last, nullptr);
    Vector2 lastCentre{last->screenRect.x + 10, last->screenRect.y + 10};
    // The option is recorded although it is scrolled out of view, but a release there must not
    // reach it.
    EXPECT_FALSE(gui.ReleasePointerAt(lastCentre));
    // 500 is more than the 144 hidden pixels, so this scrolls to the end of the list.
    ASSERT_TRUE(gui.ScrollAt({600, window.y + 10}, {0, 500}));
    host.Frame();
    // Looked up again because the frame has drawn the list anew and scrolling has moved the
    // option's place on the screen.
    last = gui.Find(GuiCallKind::Button, "Options 11");
    ASSERT_TRUE(gui.ReleasePointerAt({last->screenRect.x + 10, last->screenRect.y + 10}));
    host.Frame();
    EXPECT_EQ(entry->dropdownParam.value, 11);
    EXPECT_FALSE(entry->dropdownParam.isShowOption);
    // The choice runs the action with the new value and closes the list in the same frame.
    EXPECT_EQ(Engine::Log::Ring().back().message, "Test Dropdown: 11");
    host.Frame();
    EXPECT_NE(gui.Find(GuiCallKind::Button, "Options 11"), nullptr);  // now the drop-down's caption
}

// ---- built-in entries -------------------------------------------------------------------------------

TEST_F(PanelFixture, ShowFpsSwitchesTheOverlayAndRenamesItself) {
    OpenInDevelopmentHost();
    Press("Show FPS");
    EXPECT_TRUE(fps->GetGameObject().ActiveSelf());
    EXPECT_EQ(panel->GetCheatCodeParam("Show FPS"), nullptr);
    ASSERT_NE(panel->GetCheatCodeParam("Hide FPS"), nullptr);
    // The entry already has its new caption, but the button "Hide FPS" must be drawn before it can
    // be pressed.
    host.Frame();
    Press("Hide FPS");
    EXPECT_FALSE(fps->GetGameObject().ActiveSelf());
    EXPECT_NE(panel->GetCheatCodeParam("Show FPS"), nullptr);
}

TEST_F(PanelFixture, CloseIsDrawnOverTheFrameTimeReadoutThatSharesItsCorner) {
    OpenInDevelopmentHost();
    Press("Show FPS");
    host.Frame();
    // Later calls draw above earlier ones: Close must come after every stroke of the outlined readout.
    const auto& calls = gui.Calls();
    // calls.size() stands for "not found". `close` keeps the first match and `lastReadout` is
    // overwritten up to the last one, so the comparison covers the whole outline and the text on
    // top of it.
    std::size_t close = calls.size(), lastReadout = calls.size();
    for (std::size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].kind == Engine::GuiCallKind::Button && calls[i].text == "Close" && close == calls.size())
            close = i;
        // " fps)" is the end of what ShowFPS::Format returns, as in "16.7 ms (60 fps)". The
        // entries' own captions spell FPS in capitals and do not match.
        if (calls[i].kind == Engine::GuiCallKind::Label && calls[i].text.find(" fps)") != std::string::npos)
            lastReadout = i;
    }
    ASSERT_LT(close, calls.size());
    ASSERT_LT(lastReadout, calls.size()) << "the readout is shown";
    EXPECT_GT(close, lastReadout);
    // And a tap there closes the panel.
    const Engine::Rect at = calls[close].screenRect;
    ASSERT_TRUE(gui.ReleasePointerAt({at.x + at.width / 2, at.y + at.height / 2}));
    host.Frame();
    EXPECT_NE(panel->showCheatCodeState(), ShowCheatCodeState::ShowCheatCode);
}

TEST_F(PanelFixture, ShowReporterShowsTheLogViewerAndHidesThePanel) {
    OpenInDevelopmentHost();
    Press("Show Reporter");
    EXPECT_TRUE(viewer->IsShown());
    // One press does both, so the panel does not stay open over the viewer.
    EXPECT_EQ(panel->showCheatCodeState(), ShowCheatCodeState::Hide);
}

TEST_F(PanelFixture, StoredLogSwitchLetsADeviceLogEverythingUntilToggled) {
    // Stored before Build, because the switch is applied while the modules load. It overrides the
    // device's usual Warning filter.
    Engine::PlayerPrefs::SetInt(ModuleController::LOG_ENABLED_KEY, 1);
    Build(Engine::Role::Device);
    EXPECT_EQ(Engine::Log::Filter(), Engine::LogType::Log);
    Taps(8);
    gui.TypeText({300, 100}, "qxt740958");
    host.Frame();
    // The first frame takes the code; this one draws the entries, so that Press can find them.
    host.Frame();
    Press("Toggle Debug Log");
    EXPECT_EQ(Engine::Log::Filter(), Engine::LogType::Warning);
    // The default of -1 tells a stored 0 from a key that was never written.
    EXPECT_EQ(Engine::PlayerPrefs::GetInt(ModuleController::LOG_ENABLED_KEY, -1), 0);
    EXPECT_NE(panel->GetCheatCodeParam("Debug Log: disabled"), nullptr);
}

TEST_F(PanelFixture, ToggleDebugLogFlipsTheFilterAndStoresTheSwitch) {
    Build(Engine::Role::Device);
    // With nothing in the store a device starts at Warning, so the first press turns full logging
    // on and the second turns it off again.
    EXPECT_EQ(Engine::Log::Filter(), Engine::LogType::Warning);
    Taps(8);
    gui.TypeText({300, 100}, "qxt740958");
    host.Frame();
    host.Frame();
    Press("Toggle Debug Log");
    EXPECT_EQ(Engine::Log::Filter(), Engine::LogType::Log);
    EXPECT_EQ(Engine::PlayerPrefs::GetInt(ModuleController::LOG_ENABLED_KEY, -1), 1);
    host.Frame();
    Press("Debug Log: enabled");
    EXPECT_EQ(Engine::Log::Filter(), Engine::LogType::Warning);
    EXPECT_NE(panel->GetCheatCodeParam("Debug Log: disabled"), nullptr);
}

TEST_F(PanelFixture, TimeScaleTakesTheTypedNumberAndIgnoresText) {
    OpenInDevelopmentHost();
    const Engine::GuiCall* field = gui.Find(GuiCallKind::TextField, "2");
    ASSERT_NE(field, nullptr);
    // The field starts with "2" and typing appends, so ".5" makes it "2.5".
    gui.TypeText({field->screenRect.x + 5, field->screenRect.y + 5}, ".5");
    host.Frame();
    Press("Time Scale");
    EXPECT_FLOAT_EQ(Engine::Time::TimeScale(), 2.5f);

    panel->GetCheatCodeParam("Time Scale")->inputParams[0]->value = std::string("fast");
    // Only the increase is checked, so errors logged earlier do not matter. A text that is no
    // number leaves the scale at 2.5 and logs exactly one error.
    const auto errors = Engine::Log::Count(Engine::LogType::Error);
    host.Frame();
    Press("Time Scale");
    EXPECT_FLOAT_EQ(Engine::Time::TimeScale(), 2.5f);
    EXPECT_EQ(Engine::Log::Count(Engine::LogType::Error), errors + 1);
}

TEST_F(PanelFixture, TimeScaleRefusesValuesBeyondItsRangeAndSaysSoBesideTheField) {
    OpenInDevelopmentHost();
    // This refers to the input held by the panel's own entry, so assigning its value changes what
    // the next press reads.
    InputParam& input = *panel->GetCheatCodeParam("Time Scale")->inputParams[0];
    // Applies the field's initial 2 first, so that each refused value can be seen to leave that
    // scale in place.
    Press("Time Scale");
    ASSERT_FLOAT_EQ(Engine::Time::TimeScale(), 2);
    // Both infinities, a huge number and values just outside either end are refused. NaN is a case
    // of its own: it compares false with both bounds, so tests for "below 0" and "above 100" alone
    // would let it through.
    for (const char* typed : {"Infinity", "-Infinity", "NaN", "1e30", "-3", "100.5"}) {
        input.value = std::string(typed);
        const auto errors = Engine::Log::Count(Engine::LogType::Error);
        host.Frame();
        Press("Time Scale");
        EXPECT_FLOAT_EQ(Engine::Time::TimeScale(), 2) << typed;
        EXPECT_EQ(Engine::Log::Count(Engine::LogType::Error), errors + 1) << typed;
        // The press sets the input's label, and the frame after it draws that label, followed by
        // ": ", in front of the field.
        host.Frame();
        EXPECT_NE(gui.Find(GuiCallKind::Label, "0 to 100: "), nullptr) << typed;
    }
    // The bounds themselves are accepted, and the message goes.
    for (const auto& [typed, scale] : {std::pair{"100", 100.0f}, std::pair{"0", 0.0f}}) {
        input.value = std::string(typed);
        host.Frame();
        Press("Time Scale");
        EXPECT_FLOAT_EQ(Engine::Time::TimeScale(), scale) << typed;
        EXPECT_TRUE(input.label.empty()) << typed;
    }
    // The last accepted value was 0, which stops scaled time, and TearDown does not restore the
    // scale.
    Engine::Time::SetTimeScale(1);
}

// ---- module holder ----------------------------------------------------------------------------------

TEST_F(PanelFixture, HolderPublishesThePanelSurvivesSceneLoadsAndRefusesASecond) {
    // A value other than 60, so that the check below proves that loading the modules sets the
    // rate.
    Engine::Application::SetTargetFrameRate(30);
    Build(Engine::Role::DevelopmentHost);
    EXPECT_EQ(Engine::Application::TargetFrameRate(), 60);
    EXPECT_EQ(Engine::Log::Filter(), Engine::LogType::Log);
    ASSERT_TRUE(ModuleController::instance);
    EXPECT_EQ(ModuleController::cheatCode.Get(), panel);
    panel->AddCheatCodeButton("From the first scene", nullptr);

    // A Ref becomes false once its component is destroyed; a plain pointer could not show that.
    Engine::Ref<CheatCode> secondRef;
    // Loaded directly and not through Build, which would clear the world and with it the first
    // holder.
    host.LoadScene([&] {
        Engine::GameObject& holder = Engine::CreateObject("Modules");
        holder.AddComponent<ModuleController>();
        secondRef = &Engine::CreateObject("CheatCode", &holder.GetTransform()).AddComponent<CheatCode>();
    });
    host.Frame();
    EXPECT_FALSE(secondRef);
    EXPECT_EQ(ModuleController::cheatCode.Get(), panel);
    // The surviving panel keeps its entries, so what one scene registers is still there after the
    // next has loaded.
    EXPECT_NE(panel->GetCheatCodeParam("From the first scene"), nullptr);
}

// ---- frame-time overlay -----------------------------------------------------------------------------

TEST_F(PanelFixture, FrameTimeOverlaySmoothsAndDrawsOutlinedText) {
    Build(Engine::Role::DevelopmentHost);
    fps->GetGameObject().SetActive(true);
    // The shown time is smoothed, so it takes many frames of 1/60 s to come within 0.0001 of that
    // value.
    host.RunFrames(200);
    EXPECT_NEAR(fps->deltaTime, 1.0f / 60, 1e-4);
    // 1/60 s is 16.67 ms, rounded to one decimal, and its inverse is 60 frames per second.
    EXPECT_EQ(QarnModules::ShowFPS::Format(1.0f / 60), "16.7 ms (60 fps)");

    auto labels = gui.CallsOf(GuiCallKind::Label);
    ASSERT_EQ(labels.size(), 16u);  // fifteen steps round the ring, then the text itself
    // The black strokes are shifted copies of the text, the first by one pixel left and up. The
    // white text comes last and unshifted, because later calls draw above earlier ones.
    EXPECT_EQ(labels.front()->rect, (Rect{-1, -1, 1080, 38}));
    EXPECT_EQ(labels.front()->style.normal.textColor, Engine::GuiColor::Black());
    EXPECT_EQ(labels.back()->rect, (Rect{0, 0, 1080, 38}));
    EXPECT_EQ(labels.back()->style.normal.textColor, Engine::GuiColor::White());
    EXPECT_EQ(labels.back()->style.fontSize, 38);
    EXPECT_EQ(labels.back()->style.alignment, Engine::TextAnchor::UpperLeft);
}

}  // namespace
