#pragma once
// The desktop host: runs a World in an SDL2 window, draws it every frame and feeds it the mouse and
// touch input. This is how a person plays the game on a computer.
//
//   Engine::DesktopHost host;                     // 540 x 960, resizable, high-DPI aware
//   if (!host.Ok()) { puts(host.Error().c_str()); return; }
//   host.LoadScene([&] { BuildMyScene(); });
//   host.Run({});                                 // until the window closes; then the quit path
//
// Input: the primary mouse button and the first finger are the engine's pointer (screen pixels from
// the bottom left); every finger is also a Touch. A press on the debug GUI stays with the debug GUI.
// Losing focus or being minimised or hidden sends pause(true) to the scene and coming back pause(false); in
// Run (real time) a paused world does not step, and a minimised one is not drawn either. Closing the window,
// SDL's quit event or Application::Quit take the quit path: OnApplicationQuit to every component, then the
// scene is cleared.
//
// Sound: the host installs its mixer as the process's audio output (Engine::Audio) and feeds SDL's
// default audio device with each frame's share of it; a pause (a hidden window or tab) silences it. A
// machine without an audio device sounds nothing and logs that at info level only. A page opens its
// device at the first gesture (browsers allow sound only after one: the end of a touch or a click, a
// key).
//
// Screenshots: SaveScreenshot writes the last drawn frame as a PNG. With no display (no DISPLAY or
// WAYLAND_DISPLAY), a host asked for `offscreen` uses SDL's offscreen video driver, so it works on a
// server; the picture is the same as on a screen.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Math.h"
#include "platform/core/World.h"
#include "platform/desktop/SceneReader.h"

struct SDL_Window;
struct SDL_Renderer;
union SDL_Event;

namespace Engine {

class AudioDevice;
class ImGuiBackend;
class Mixer;
class SceneRenderer;
class TextCache;

struct DesktopOptions {
    int width = 540;  // window size in window units; the drawable may hold more pixels (high DPI)
    int height = 960;
    std::string title;  // empty: the application's display name (AppIdentity)
    /// Draw with SDL's software renderer (no GPU needed).
    bool softwareRenderer = false;
    /// Use the offscreen video driver when there is no display, and keep the window hidden then.
    bool offscreenWithoutDisplay = false;
    /// When the audio device opens. Never installs no audio output at all.
    enum class Sound { AtOnce, AtFirstGesture, Never };
    Sound sound = Sound::AtOnce;
    /// Fonts for texts and the debug GUI (DejaVuSans-Bold.ttf, DejaVuSans.ttf).
    std::string fontDir = QARN_DEJAVU_DIR;
    /// Dots per inch of one window unit; 0: the display's, as SDL reports it. A page gives 160: its
    /// CSS pixel is a phone's density-independent pixel, whatever the canvas's pixels per CSS pixel.
    float windowUnitDpi = 0;
};

/// Edges of the window that the system covers (a notch, rounded corners, a home bar), in window units.
struct WindowInsets {
    float top = 0;
    float right = 0;
    float bottom = 0;
    float left = 0;
};

/// What Run does besides showing the game.
struct DesktopRunOptions {
    /// Step by exactly 1 / target frame rate without waiting (a screenshot run), instead of real time.
    bool fixedStep = false;
    /// Stop after this many frames (0: no limit).
    int maxFrames = 0;
    /// Checked after every frame; when it answers true the frame is written to `screenshotPath`, and
    /// the run ends through the quit path. None: no screenshot.
    std::function<bool(int framesRun)> screenshotWhen;
    std::filesystem::path screenshotPath;
};

class DesktopHost {
public:
    explicit DesktopHost(DesktopOptions options = {});
    ~DesktopHost();
    DesktopHost(const DesktopHost&) = delete;
    DesktopHost& operator=(const DesktopHost&) = delete;

    /// True when the environment names a display to open windows on (DISPLAY or WAYLAND_DISPLAY).
    static bool HasDisplay();

    /// False when the window or its renderer could not be made; Error() says why.
    bool Ok() const { return m_Ok; }
    const std::string& Error() const { return m_Error; }

    World& GetWorld() { return m_World; }
    /// Builds a scene (see World::LoadScene).
    void LoadScene(const std::function<void()>& build) { m_World.LoadScene(build); }

    /// Runs frames until the quit path has run (window closed, Application::Quit, the screenshot taken,
    /// or maxFrames). Returns the frames run. A screenshot that cannot be written is logged at error
    /// level and makes the process's exit code 1.
    int Run(const DesktopRunOptions& options);
    /// One frame that took `realSeconds`: events, the world's step, drawing, presenting. Returns false
    /// once the quit path has run.
    bool Frame(double realSeconds);

    /// Scripted pointer input (as HeadlessHost), screen pixels from the bottom left; next frame.
    void PressPointer(Vector2 position);
    void ReleasePointer(Vector2 position);
    /// Press, one frame, release, one frame (each 1 / target frame rate).
    void Tap(Vector2 position);

    /// The primary mouse button going down or up at `position` (screen pixels from the bottom left),
    /// sent through SDL's own event queue as a real click arrives: the debug GUI and the game both see
    /// it at the next frame. For scripted tours and tests.
    void SendMouseButton(Vector2 position, bool pressed);
    /// Typed text (UTF-8), sent through SDL's event queue as the keyboard's text arrives; it goes to the
    /// debug GUI's focused text field at the next frame.
    void SendText(std::string_view text);

    /// Runs the quit path now: OnApplicationQuit to every component, then the scene is cleared.
    void Quit();
    bool HasQuit() const { return m_HasQuit; }

    /// Draws a short notice (a title and lines of text) over the window, and keeps it there until the
    /// person clicks, presses a key or closes the window, or `maxWait` has passed. Works after the quit
    /// path too (over the emptied scene). An offscreen window draws it once and does not wait.
    void ShowNotice(std::string title, std::string message,
                    std::chrono::milliseconds maxWait = std::chrono::seconds(30));

    /// Draws the world as it stands and presents it, without stepping it (a benchmark of the drawing).
    void Redraw();

    /// Writes the last drawn frame to `path` as a PNG. False (and logged) when it cannot.
    bool SaveScreenshot(const std::filesystem::path& path);
    /// What the last frame drew.
    const DrawList& LastDrawList() const { return m_DrawList; }
    /// Drawable size in pixels.
    Vector2 ScreenSize() const;
    /// Sets the window's size in window units (a page's canvas follows the viewport this way).
    void Resize(int width, int height);
    /// The screen's safe area becomes the window less these insets (default: none).
    void SetSafeAreaInsets(const WindowInsets& insets);

private:
    void PumpEvents();
    void HandleEvent(const SDL_Event& event);
    void UpdateScreen();
    void SetPaused(bool paused);
    Vector2 ToScreen(float windowX, float windowY);
    void Draw();
    void StartSound();
    void StopSound();

    DesktopOptions m_Options;
    World m_World;
    SDL_Window* m_Window = nullptr;
    SDL_Renderer* m_Renderer = nullptr;
    std::unique_ptr<TextCache> m_Texts;
    std::unique_ptr<SceneRenderer> m_Scene;
    std::unique_ptr<ImGuiBackend> m_Gui;
    std::unique_ptr<Mixer> m_Mixer;
    std::unique_ptr<AudioDevice> m_Audio;
    DrawList m_DrawList;
    WindowInsets m_SafeInsets;
    std::string m_Error;
    struct Notice {
        std::string title;
        std::string message;  // lines separated by '\n'
    };
    void AddNotice(DrawList& list) const;

    std::optional<Notice> m_Notice;
    bool m_Offscreen = false;
    bool m_Ok = false;
    bool m_HasQuit = false;
    bool m_Paused = false;
    bool m_Minimised = false;
    bool m_FreezeWhilePaused = false;  // Run in real time: a paused app does not step
    bool m_PointerOnGui = false;       // the press that is held went to the debug GUI
    bool m_SdlStarted = false;
};

}  // namespace Engine
