#include "platform/web/WebHost.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>

#include "platform/core/Application.h"
#include "platform/core/Log.h"

namespace Engine {

namespace {

// The game is drawn for a portrait 9 : 16 screen; a viewport of another shape shows bars beside it.
constexpr double kAspect = 9.0 / 16.0;

struct Viewport {
    int width = 1;
    int height = 1;
};

// The largest 9 : 16 rectangle inside the page's viewport, in CSS pixels.
Viewport LetterboxedViewport() {
    const double width = EM_ASM_DOUBLE({ return window.innerWidth; });
    const double height = EM_ASM_DOUBLE({ return window.innerHeight; });
    Viewport viewport;
    if (width / std::max(1.0, height) > kAspect) {
        viewport.height = static_cast<int>(height);
        viewport.width = static_cast<int>(std::floor(height * kAspect));
    } else {
        viewport.width = static_cast<int>(width);
        viewport.height = static_cast<int>(std::floor(width / kAspect));
    }
    viewport.width = std::max(1, viewport.width);
    viewport.height = std::max(1, viewport.height);
    return viewport;
}

DesktopOptions CanvasOptions(const WebOptions& options) {
    const Viewport viewport = LetterboxedViewport();
    DesktopOptions desktop;
    desktop.width = viewport.width;
    desktop.height = viewport.height;
    desktop.fontDir = options.fontDir;
    // Browsers let a page sound only after a gesture: the audio context is made at the first touch.
    desktop.sound = DesktopOptions::Sound::AtFirstGesture;
    return desktop;
}

WebHost* g_PageHost = nullptr;  // the page's one host, for the pagehide handler

}  // namespace

WebHost::WebHost(WebOptions options) : m_Options(std::move(options)), m_Desktop(CanvasOptions(m_Options)) {
    g_PageHost = this;
}

WebHost::~WebHost() {
    if (g_PageHost == this)
        g_PageHost = nullptr;
}

void WebHost::Start(std::function<void()> afterQuit) {
    m_AfterQuit = std::move(afterQuit);
    if (!Ok())
        return;
    FollowViewport();
    emscripten_set_visibilitychange_callback(this, false, &WebHost::OnVisibilityChange);
    // pagehide comes through the page's script (html5.h has no callback for it).
    EM_ASM({
        window.addEventListener(
            'pagehide', function() { Module['_armybattle_page_hide'](); });
    });
    emscripten_request_animation_frame_loop(&WebHost::OnAnimationFrame, this);
}

int WebHost::OnAnimationFrame(double now, void* self) {
    auto& host = *static_cast<WebHost*>(self);
    if (host.m_Stopped)
        return EM_FALSE;
    // The first frame, and one after the tab slept, step by one target frame rather than the gap.
    const double target = 1.0 / Application::TargetFrameRate();
    double step = host.m_LastFrame < 0 ? target : (now - host.m_LastFrame) / 1000.0;
    if (step > 0.25)
        step = target;
    host.m_LastFrame = now;
    host.FollowViewport();
    const bool running = host.m_Desktop.Frame(step);
    if (host.m_FramesRun++ == 0)
        EM_ASM({ Module['armybattleFirstFrame'] = performance.now(); });
    host.WriteStoreThrough();
    if (!running) {
        host.Stop();
        return EM_FALSE;
    }
    return EM_TRUE;
}

// The browser stops animation frames in a hidden tab, so the pause is delivered here and now: the
// desktop host reads SDL's hidden/shown event in a frame that does not step a hidden world.
int WebHost::OnVisibilityChange(int /*eventType*/, const EmscriptenVisibilityChangeEvent* visibility,
                                void* self) {
    auto& host = *static_cast<WebHost*>(self);
    if (host.m_Stopped)
        return EM_FALSE;
    if (!host.m_Desktop.Frame(0)) {
        host.Stop();
        return EM_FALSE;
    }
    host.WriteStoreThrough();
    if (!visibility->hidden)
        host.m_LastFrame = -1;
    return EM_FALSE;
}

void WebHost::FollowViewport() {
    const Viewport viewport = LetterboxedViewport();
    if (viewport.width == m_ViewportWidth && viewport.height == m_ViewportHeight)
        return;
    m_ViewportWidth = viewport.width;
    m_ViewportHeight = viewport.height;
    m_Desktop.Resize(viewport.width, viewport.height);
}

void WebHost::WriteStoreThrough() {
    EM_ASM({ Module['armybattleStore'].writeThroughIfChanged(); });
}

// The quit path has run (or the page is going away): close the store, write it through, stop the frames.
void WebHost::Stop() {
    if (m_Stopped)
        return;
    m_Stopped = true;
    m_Desktop.Quit();
    if (m_AfterQuit)
        m_AfterQuit();
    WriteStoreThrough();
}

std::string WebHost::StoreRefusal(const std::filesystem::path& storeDir) {
    if (EM_ASM_INT({ return Module['armybattleStore'].locked ? 1 : 0; }))
        return {};
    return "The data directory " + storeDir.string() +
           " is in use by another running game (another tab or window of this page); close it and reload";
}

void WebHost::LeavePage() {
    Log::Info("The page is going away: quitting");
    Application::Quit(Application::ExitCode());
    Stop();
}

}  // namespace Engine

extern "C" EMSCRIPTEN_KEEPALIVE void armybattle_page_hide() {
    if (Engine::g_PageHost)
        Engine::g_PageHost->LeavePage();
}
