#include "platform/web/WebHost.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

#include "platform/core/Application.h"
#include "platform/core/Log.h"
#include "platform/desktop/SceneReader.h"

namespace Engine {

namespace {

// Every portrait screen from 3 : 4 to 9 : 21 is the game's whole; a viewport outside that range (a
// desktop browser's wide window) gets the nearest of those shapes, in its middle.
constexpr double kWidestAspect = 3.0 / 4.0;
constexpr double kNarrowestAspect = 9.0 / 21.0;

struct Viewport {
    int width = 1;
    int height = 1;
};

// The play area in CSS pixels: the page's viewport, cut to the nearest portrait shape in range.
Viewport PlayViewport() {
    const double width = std::max(1.0, EM_ASM_DOUBLE({ return window.innerWidth; }));
    const double height = std::max(1.0, EM_ASM_DOUBLE({ return window.innerHeight; }));
    Viewport viewport{static_cast<int>(width), static_cast<int>(height)};
    if (width / height > kWidestAspect)
        viewport.width = static_cast<int>(std::floor(height * kWidestAspect));
    else if (width / height < kNarrowestAspect)
        viewport.height = static_cast<int>(std::floor(width / kNarrowestAspect));
    viewport.width = std::max(1, viewport.width);
    viewport.height = std::max(1, viewport.height);
    return viewport;
}

// The viewport's safe-area insets (CSS env(safe-area-inset-*), read by the page), less the margin
// between the viewport's edges and the play area's.
WindowInsets PlayInsets(const Viewport& play) {
    const double width = EM_ASM_DOUBLE({ return window.innerWidth; });
    const double height = EM_ASM_DOUBLE({ return window.innerHeight; });
    const double sideMargin = std::max(0.0, (width - play.width) / 2);
    const double endMargin = std::max(0.0, (height - play.height) / 2);
    auto inset = [](int edge, double margin) {
        const double css = EM_ASM_DOUBLE({ return Module['armybattlePage'].safeAreaInset($0); }, edge);
        return static_cast<float>(std::max(0.0, css - margin));
    };
    return {.top = inset(0, endMargin),
            .right = inset(1, sideMargin),
            .bottom = inset(2, endMargin),
            .left = inset(3, sideMargin)};
}

// A phone held sideways shows the page's "turn your phone" screen; the game waits behind it.
bool TurnedSideways() {
    return EM_ASM_INT({ return Module['armybattlePage'].turnedSideways() ? 1 : 0; }) != 0;
}

DesktopOptions CanvasOptions(const WebOptions& options) {
    const Viewport viewport = PlayViewport();
    DesktopOptions desktop;
    desktop.width = viewport.width;
    desktop.height = viewport.height;
    desktop.fontDir = options.fontDir;
    desktop.windowUnitDpi = 160;
    // Browsers let a page sound only after a gesture: the audio context is made at the first touch.
    desktop.sound = DesktopOptions::Sound::AtFirstGesture;
    return desktop;
}

const char* KindName(WidgetKind kind) {
    switch (kind) {
        case WidgetKind::Image:
            return "image";
        case WidgetKind::Text:
            return "text";
        case WidgetKind::Button:
            return "button";
        case WidgetKind::Effect:
            return "effect";
    }
    return "";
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
    if (TurnedSideways()) {
        host.m_LastFrame = -1;  // no catching up on the time spent sideways
        return EM_TRUE;
    }
    host.FollowViewport();
    const double began = emscripten_get_now();
    const bool running = host.m_Desktop.Frame(step);
    // The frame's own work in milliseconds, for a page that asks (the browser-frame benchmark).
    EM_ASM(
        {
            var times = Module['armybattleFrameWork'];
            if (times)
                times.push($0);
        },
        emscripten_get_now() - began);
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
    const Viewport viewport = PlayViewport();
    if (viewport.width == m_ViewportWidth && viewport.height == m_ViewportHeight)
        return;
    m_ViewportWidth = viewport.width;
    m_ViewportHeight = viewport.height;
    m_Desktop.SetSafeAreaInsets(PlayInsets(viewport));
    m_Desktop.Resize(viewport.width, viewport.height);
}

std::string WebHost::DescribeScreen() {
    const DrawList& list = m_Desktop.LastDrawList();
    const double scale = list.width / std::max(1.0, static_cast<double>(m_ViewportWidth));
    auto css = [scale](const Rect& rect) {
        return nlohmann::json::array(
            {rect.x / scale, rect.y / scale, rect.width / scale, rect.height / scale});
    };
    nlohmann::json widgets = nlohmann::json::array();
    for (const WidgetDraw& widget : list.widgets) {
        nlohmann::json entry = {{"kind", KindName(widget.kind)}, {"rect", css(widget.rect)}};
        if (widget.kind == WidgetKind::Text)
            entry["text"] = widget.text;
        if (widget.kind == WidgetKind::Button)
            entry["disabled"] = widget.disabled;
        widgets.push_back(std::move(entry));
    }
    nlohmann::json banners = nlohmann::json::array();
    for (const BannerDraw& banner : list.banners)
        banners.push_back(css(banner.rect));
    const ScreenState& screen = m_Desktop.GetWorld().GetScreen();
    // The safe area as the widgets' rects are: from the top left.
    const Rect safe{screen.safeArea.x, screen.height - screen.safeArea.YMax(), screen.safeArea.width,
                    screen.safeArea.height};
    return nlohmann::json{{"width", m_ViewportWidth},      {"height", m_ViewportHeight},
                          {"pixelRatio", scale},           {"dpi", screen.dpi},
                          {"safeArea", css(safe)},         {"units", list.units.size()},
                          {"widgets", std::move(widgets)}, {"banners", std::move(banners)}}
        .dump();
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

void WebHost::ShowNotice(const std::string& text) {
    EM_ASM({ Module['armybattlePage'].showNotice(UTF8ToString($0)); }, text.c_str());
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

// Module.armybattleScreen() in the page: what the last frame showed, as JSON (WebHost::DescribeScreen).
extern "C" EMSCRIPTEN_KEEPALIVE const char* armybattle_describe_screen() {
    static std::string text;
    text = Engine::g_PageHost ? Engine::g_PageHost->DescribeScreen() : "null";
    return text.c_str();
}
