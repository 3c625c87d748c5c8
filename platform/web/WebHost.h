#pragma once
// The browser host: runs a World in the page's canvas, one frame per animation frame of the browser.
//
//   Engine::WebHost host({.storeDir = dataDir});
//   if (!host.Ok()) { puts(host.Error().c_str()); return; }
//   host.LoadScene([&] { BuildMyScene(); });
//   host.Start();                                 // returns at once; the browser drives the frames
//
// The drawing, the debug GUI and the input are the desktop host's: SDL's emscripten backend draws into
// the canvas and turns the page's mouse and touches into the events the desktop host reads (the first
// finger is the engine's pointer, every finger a Touch). This host keeps the window the size of the
// page's viewport, for any portrait screen from 3 : 4 to 9 : 21 (the nearest such shape in a viewport
// outside that range), with the viewport's safe-area insets as the screen's safe area; the canvas holds
// at most 2 pixels per CSS pixel (page/pixel_ratio.js), and the screen's density is 160 dots per inch
// for each CSS pixel, a phone's density-independent pixel. A phone held sideways shows the page's
// "turn your phone" screen, and the game waits. The host maps the page's life onto the app's:
//   - the tab hidden (another tab or app, the screen off): pause, at once, so the pause's save is made
//     before the browser stops the frames; shown again: resume;
//   - the page going away (pagehide): the quit path, then the store is closed and written through.
// Sound starts at the first touch (browsers allow an audio context only after a gesture); a hidden tab
// is silent (the pause silences the desktop host's device) and sounds again when shown.
// The preference store's folder lives on emscripten's IndexedDB file system (the page mounts it and
// loads it before main runs); after any frame in which its files changed they are written through to
// IndexedDB, so a reload, a closed tab or a restarted browser find every save.

#include <filesystem>
#include <functional>
#include <string>
#include <utility>

#include "platform/core/World.h"
#include "platform/desktop/DesktopHost.h"

struct EmscriptenVisibilityChangeEvent;

namespace Engine {

struct WebOptions {
    /// The folder of the preference store, on the page's IndexedDB file system.
    std::filesystem::path storeDir;
    /// Fonts packaged with the page (DejaVuSans-Bold.ttf, DejaVuSans.ttf).
    std::string fontDir = QARN_DEJAVU_DIR;
};

class WebHost {
public:
    explicit WebHost(WebOptions options);
    ~WebHost();
    WebHost(const WebHost&) = delete;
    WebHost& operator=(const WebHost&) = delete;

    bool Ok() const { return m_Desktop.Ok(); }
    const std::string& Error() const { return m_Desktop.Error(); }
    World& GetWorld() { return m_Desktop.GetWorld(); }
    void LoadScene(const std::function<void()>& build) { m_Desktop.LoadScene(build); }

    /// Hands the frame loop to the browser and returns. `afterQuit` runs once the quit path has run
    /// (Application::Quit, or the page going away).
    void Start(std::function<void()> afterQuit);
    /// The page is going away and no more frames will come: the quit path now, then `afterQuit`.
    void LeavePage();

    /// What the last frame showed, for the page's tests and tools, as JSON: the play area's size in CSS
    /// pixels, the canvas's pixels per CSS pixel, the screen density, the safe area, the count of units
    /// and every widget (kind, rect, a text's text) and ad banner with its rect in CSS pixels from the
    /// play area's top left.
    std::string DescribeScreen();

    /// Empty when this page holds the saved game; otherwise why it may not open it (another tab or
    /// window of the game holds it), in the words a second desktop game is refused with.
    static std::string StoreRefusal(const std::filesystem::path& storeDir);
    /// Shows the player a short notice on the page (over the game, for a few seconds or until tapped):
    /// what the log says in a developer's words, said in the player's.
    static void ShowNotice(const std::string& text);

private:
    static int OnAnimationFrame(double now, void* self);
    static int OnVisibilityChange(int eventType, const EmscriptenVisibilityChangeEvent* event, void* self);
    void FollowViewport();
    void WriteStoreThrough();
    void Stop();

    WebOptions m_Options;
    DesktopHost m_Desktop;
    std::function<void()> m_AfterQuit;
    double m_LastFrame = -1;
    long m_FramesRun = 0;
    int m_ViewportWidth = 0;
    int m_ViewportHeight = 0;
    bool m_Stopped = false;
};

}  // namespace Engine
