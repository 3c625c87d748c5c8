// The desktop host drawing offscreen with the software renderer: a screenshot of a small battle is not
// blank and shows both armies' colours.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_ttf.h>
#include <stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>

#include "platform/core/Application.h"
#include "platform/core/Log.h"
#include "platform/desktop/DesktopHost.h"
#include "platform/desktop/SceneRenderer.h"
#include "platform/desktop/TextCache.h"
#include "platform/gui/Gui.h"
#include "tests/platform/desktop/TestScene.h"

namespace {

std::filesystem::path OutputDir() {
    const char* dir = std::getenv("ARMYBATTLE_TEST_BINARY_DIR");
    return dir ? std::filesystem::path(dir) : std::filesystem::temp_directory_path();
}

struct Picture {
    int width = 0;
    int height = 0;
    std::unique_ptr<unsigned char, void (*)(void*)> pixels{nullptr, stbi_image_free};

    /// Pixels within `tolerance` (per channel, 0..255) of `color`.
    int Count(const Engine::Color& color, int tolerance) const {
        const int r = static_cast<int>(color.r * 255 + 0.5f);
        const int g = static_cast<int>(color.g * 255 + 0.5f);
        const int b = static_cast<int>(color.b * 255 + 0.5f);
        int count = 0;
        for (int i = 0; i < width * height; ++i) {
            const unsigned char* p = pixels.get() + 4 * i;
            count += std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance &&
                     std::abs(p[2] - b) <= tolerance;
        }
        return count;
    }
    int DistinctColours() const {
        std::set<unsigned> colours;
        for (int i = 0; i < width * height; ++i) {
            const unsigned char* p = pixels.get() + 4 * i;
            colours.insert(static_cast<unsigned>(p[0]) << 16 | static_cast<unsigned>(p[1]) << 8 | p[2]);
        }
        return static_cast<int>(colours.size());
    }
};

Picture Load(const std::filesystem::path& path) {
    Picture picture;
    int channels = 0;
    picture.pixels.reset(stbi_load(path.c_str(), &picture.width, &picture.height, &channels, 4));
    return picture;
}

// A software-rendered window on SDL's offscreen driver (no X server needed: it draws the same pixels),
// for a run that starts afresh.
Engine::DesktopOptions OffscreenOptions() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    Engine::Log::SetConsoleEnabled(false);
    Engine::Application::ResetQuit();
    Engine::DesktopOptions options;
    options.softwareRenderer = true;
    options.offscreenWithoutDisplay = true;
    return options;
}

TEST(DesktopHostTest, OffscreenScreenshotShowsBothArmies) {
    Engine::DesktopHost host(OffscreenOptions());
    ASSERT_TRUE(host.Ok()) << host.Error();
    host.LoadScene([] { DesktopTest::BuildTestScene(); });
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(host.Frame(1.0 / 60));
    EXPECT_EQ(host.LastDrawList().units.size(), 8u);

    const std::filesystem::path path = OutputDir() / "desktop_host_test.png";
    std::filesystem::remove(path);
    ASSERT_TRUE(host.SaveScreenshot(path));
    const Picture picture = Load(path);
    ASSERT_TRUE(picture.pixels);
    EXPECT_EQ(picture.width, static_cast<int>(host.ScreenSize().x));
    EXPECT_EQ(picture.height, static_cast<int>(host.ScreenSize().y));
    EXPECT_GT(picture.DistinctColours(), 50);  // ground, units, shadows, widgets, anti-aliased text
    // Each army's body colour covers a visible area of the picture.
    EXPECT_GT(picture.Count(DesktopTest::kAlly, 6), 100);
    EXPECT_GT(picture.Count(DesktopTest::kEnemy, 6), 100);

    host.Quit();
    EXPECT_TRUE(host.HasQuit());
    EXPECT_FALSE(host.Frame(1.0 / 60));
}

// The same frame drawn as scanlines and as SDL triangles (the accelerated renderer's path, here on the
// software renderer, which draws SDL_RenderGeometry too) comes out the same but for edge pixels.
TEST(DesktopHostTest, TrianglesAndScanlinesDrawTheSameFrame) {
    Engine::DesktopHost host(OffscreenOptions());
    ASSERT_TRUE(host.Ok()) << host.Error();
    host.LoadScene([] { DesktopTest::BuildTestScene(); });
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(host.Frame(1.0 / 60));
    const Engine::DrawList list = host.LastDrawList();
    ASSERT_GT(list.units.size(), 0u);
    ASSERT_GT(list.CountWidgets(Engine::WidgetKind::Text), 0);

    SDL_Window* window = SDL_CreateWindow("paths", 0, 0, list.width, list.height, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    ASSERT_NE(renderer, nullptr) << SDL_GetError();
    std::vector<std::vector<std::uint8_t>> pictures;
    {
        Engine::TextCache texts(QARN_DEJAVU_DIR);
        for (Engine::ShapePath path : {Engine::ShapePath::Scanlines, Engine::ShapePath::Geometry}) {
            Engine::SceneRenderer scene(renderer, texts, path);
            EXPECT_EQ(scene.UsesGeometry(), path == Engine::ShapePath::Geometry);
            scene.Draw(list);
            std::vector<std::uint8_t>& pixels =
                pictures.emplace_back(std::size_t(list.width) * list.height * 4);
            ASSERT_EQ(SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32, pixels.data(),
                                           list.width * 4),
                      0);
        }
    }
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);

    // Pixels that differ clearly: shape edges, which the two paths round differently.
    int differing = 0;
    for (std::size_t i = 0; i < pictures[0].size(); i += 4) {
        int worst = 0;
        for (int c = 0; c < 3; ++c)
            worst = std::max(worst, std::abs(pictures[0][i + c] - pictures[1][i + c]));
        differing += worst > 40;
    }
    EXPECT_LT(differing, list.width * list.height / 64) << differing << " pixels differ";
    host.Quit();
}

}  // namespace

namespace {

// Draws a magenta box and a button with the debug GUI every frame, counting the button's presses.
class GuiProbe final : public Engine::Component {
public:
    static constexpr Engine::Rect kBox{40, 60, 200, 120};
    static constexpr Engine::Rect kButton{300, 600, 160, 80};
    int presses = 0;

    void OnGUI() override {
        const Engine::GuiStyle filled{"probe", {Engine::GuiColor::White(), &Engine::GuiTexture::White()}};
        Engine::Gui::SetBackgroundColor({1, 0, 1, 1});
        Engine::Gui::Box(kBox, {}, &filled);
        Engine::Gui::SetBackgroundColor(Engine::GuiColor::White());
        if (Engine::Gui::Button(kButton, "Press"))
            ++presses;
    }
};

TEST(DesktopHostTest, DebugGuiDrawsAtTheCallersRectanglesAndTakesClicks) {
    Engine::DesktopHost host(OffscreenOptions());
    ASSERT_TRUE(host.Ok()) << host.Error();
    GuiProbe* probe = nullptr;
    host.LoadScene([&] { probe = &Engine::CreateObject("Probe").AddComponent<GuiProbe>(); });
    ASSERT_TRUE(host.Frame(1.0 / 60));

    const std::filesystem::path path = OutputDir() / "desktop_host_gui_test.png";
    ASSERT_TRUE(host.SaveScreenshot(path));
    const Picture picture = Load(path);
    ASSERT_TRUE(picture.pixels);
    auto isMagenta = [&](int x, int y) {
        const unsigned char* p = picture.pixels.get() + 4 * (y * picture.width + x);
        return p[0] > 240 && p[1] < 15 && p[2] > 240;
    };
    const Engine::Rect& box = GuiProbe::kBox;
    const int x0 = static_cast<int>(box.x);
    const int y0 = static_cast<int>(box.y);
    const int x1 = static_cast<int>(box.XMax()) - 1;
    const int y1 = static_cast<int>(box.YMax()) - 1;
    EXPECT_TRUE(isMagenta(x0, y0));
    EXPECT_TRUE(isMagenta(x1, y1));
    EXPECT_FALSE(isMagenta(x0 - 1, y0));
    EXPECT_FALSE(isMagenta(x0, y0 - 1));
    EXPECT_FALSE(isMagenta(x1 + 1, y1));
    EXPECT_FALSE(isMagenta(x1, y1 + 1));

    // A click on the button (GUI y down; the host takes screen points from the bottom left) presses it
    // once, and the press stays with the debug GUI: the game does not see the pointer go down.
    const Engine::Rect& button = GuiProbe::kButton;
    const Engine::Vector2 centre{button.x + button.width / 2,
                                 host.ScreenSize().y - (button.y + button.height / 2)};
    host.SendMouseButton(centre, true);
    ASSERT_TRUE(host.Frame(1.0 / 60));
    EXPECT_FALSE(host.GetWorld().GetInput().pointerHeld);
    host.SendMouseButton(centre, false);
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(host.Frame(1.0 / 60));
    EXPECT_EQ(probe->presses, 1);
}

// A button pushed past the screen's right edge, as the cheat panel's widest entries are on a narrow
// window, with a caption too long for the part of it that shows.
class EdgeButtonProbe final : public Engine::Component {
public:
    static constexpr float kWidth = 300;
    static constexpr float kY = 400;
    static constexpr float kHeight = 60;
    float x = 0;

    void OnGUI() override {
        Engine::GuiStyle style = Engine::Gui::Skin().button;
        style.fontSize = 20;
        Engine::Gui::Button(Engine::Rect{x, kY, kWidth, kHeight}, "Unit Damage Multiplier", &style);
    }
};

TEST(DesktopHostTest, AButtonsCaptionFitsThePartOfItThatShows) {
    Engine::DesktopHost host(OffscreenOptions());
    ASSERT_TRUE(host.Ok()) << host.Error();
    EdgeButtonProbe* probe = nullptr;
    host.LoadScene([&] { probe = &Engine::CreateObject("Probe").AddComponent<EdgeButtonProbe>(); });
    const int width = static_cast<int>(host.ScreenSize().x);
    probe->x = static_cast<float>(width) - 160;  // 160 of its 300 pixels show
    ASSERT_TRUE(host.Frame(1.0 / 60));
    const std::filesystem::path path = OutputDir() / "desktop_host_caption_test.png";
    ASSERT_TRUE(host.SaveScreenshot(path));
    const Picture picture = Load(path);
    ASSERT_TRUE(picture.pixels);
    // The caption's light pixels, across the button's rows.
    int left = width, right = -1;
    for (int y = static_cast<int>(EdgeButtonProbe::kY);
         y < static_cast<int>(EdgeButtonProbe::kY + EdgeButtonProbe::kHeight); ++y)
        for (int x = 0; x < width; ++x) {
            const unsigned char* p = picture.pixels.get() + 4 * (y * picture.width + x);
            if (p[0] > 200 && p[1] > 200 && p[2] > 200) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    ASSERT_GE(right, 0) << "the caption is drawn";
    EXPECT_GE(left, static_cast<int>(probe->x));
    EXPECT_LT(right, width - 2) << "the caption ends inside the screen, not cut by its edge";
    EXPECT_GT(right - left, 100) << "and is still readable";
}

}  // namespace

namespace {

// Counts the life-cycle notifications the host sends.
class LifeCycleProbe final : public Engine::Component {
public:
    static inline int quits = 0;

protected:
    void OnApplicationQuit() override { ++quits; }
};

TEST(DesktopHostTest, QuitRequestTakesTheQuitPathOnce) {
    Engine::DesktopHost host(OffscreenOptions());
    ASSERT_TRUE(host.Ok()) << host.Error();
    LifeCycleProbe::quits = 0;
    host.LoadScene([] { Engine::CreateObject("Probe").AddComponent<LifeCycleProbe>(); });
    // Ctrl-C and closing the window both ask the application to quit; the next frame leaves.
    Engine::Application::Quit(0);
    Engine::DesktopRunOptions run;
    run.fixedStep = true;
    run.maxFrames = 100;
    const int frames = host.Run(run);
    Engine::Application::ResetQuit();
    EXPECT_EQ(frames, 0);
    EXPECT_TRUE(host.HasQuit());
    EXPECT_EQ(LifeCycleProbe::quits, 1);
    EXPECT_EQ(host.GetWorld().ObjectCount(), 0u);
    host.Quit();
    EXPECT_EQ(LifeCycleProbe::quits, 1);
}

// After the quit path the window can still tell the person something (a save that failed): the notice
// is drawn over the emptied scene, and an offscreen window does not wait for anybody to close it.
TEST(DesktopHostTest, ANoticeIsDrawnAfterTheQuitPath) {
    Engine::DesktopHost host(OffscreenOptions());
    ASSERT_TRUE(host.Ok()) << host.Error();
    host.LoadScene([] { DesktopTest::BuildTestScene(); });
    host.Frame(1.0 / 60);
    host.Quit();
    host.ShowNotice("Progress could not be saved", "first line\nsecond line");
    std::vector<std::string> texts;
    for (const auto& widget : host.LastDrawList().widgets)
        if (widget.kind == Engine::WidgetKind::Text)
            texts.push_back(widget.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"Progress could not be saved", "first line", "second line"}));
    const auto path =
        std::filesystem::temp_directory_path() / ("notice-" + std::to_string(::getpid()) + ".png");
    ASSERT_TRUE(host.SaveScreenshot(path));
    Picture picture = Load(path);
    std::filesystem::remove(path);
    ASSERT_TRUE(picture.pixels);
    // The panel is dark, in the middle of the window.
    const unsigned char* middle =
        picture.pixels.get() + (picture.height / 2 * picture.width + picture.width / 2) * 4;
    EXPECT_LT(middle[0] + middle[1] + middle[2], 3 * 90);
    Engine::Application::ResetQuit();
}

TEST(DesktopHostTest, ScreenshotRunWritesWhenAskedAndLeaves) {
    Engine::DesktopHost host(OffscreenOptions());
    ASSERT_TRUE(host.Ok()) << host.Error();
    LifeCycleProbe::quits = 0;
    host.LoadScene([] {
        DesktopTest::BuildTestScene();
        Engine::CreateObject("Probe").AddComponent<LifeCycleProbe>();
    });
    const std::filesystem::path path = OutputDir() / "desktop_host_run_test.png";
    std::filesystem::remove(path);
    const int frames = host.Run({.fixedStep = true,
                                 .maxFrames = 100,
                                 .screenshotWhen = [](int framesRun) { return framesRun >= 5; },
                                 .screenshotPath = path});
    EXPECT_EQ(frames, 5);
    EXPECT_EQ(Engine::Application::ExitCode(), 0);
    Engine::Application::ResetQuit();
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(LifeCycleProbe::quits, 1);
}

}  // namespace
