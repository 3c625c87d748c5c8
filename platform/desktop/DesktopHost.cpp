/*
 * Runs the game in an SDL window: it owns the window, renderer, text cache, GUI backend and sound,
 * and drives the world one frame at a time. A frame takes in SDL's events, steps the world and its
 * sound by the same time, then draws and presents. Construction can stop at a failed step, which
 * leaves a reason in m_Error and m_Ok false; the frame, drawing and screenshot entry points then
 * do nothing. Quitting goes by request: events ask Application to quit, and the frame notices and
 * shuts the world down once.
 */
#include "platform/desktop/DesktopHost.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/audio/Audio.h"
#include "platform/audio/Mixer.h"
#include "platform/core/AppIdentity.h"
#include "platform/core/Application.h"
#include "platform/core/Log.h"
#include "platform/core/MainThreadDispatcher.h"
#include "platform/desktop/AudioDevice.h"
#include "platform/desktop/ImGuiBackend.h"
#include "platform/desktop/SceneRenderer.h"
#include "platform/desktop/TextCache.h"
#include "platform/gui/Gui.h"

namespace Engine {

namespace {
// A variable that is set but empty counts as not set.
bool EnvironmentSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}
}  // namespace

bool DesktopHost::HasDisplay() {
    return EnvironmentSet("DISPLAY") || EnvironmentSet("WAYLAND_DISPLAY");
}

DesktopHost::DesktopHost(DesktopOptions options) : m_Options(std::move(options)) {
    MainThreadDispatcher::SetMainThread();
    // The offscreen driver needs both the option and the lack of a display. Its hint has to be set
    // before SDL_Init, which picks the video driver.
    const bool offscreen = m_Options.offscreenWithoutDisplay && !HasDisplay();
    m_Offscreen = offscreen;
    if (offscreen)
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    // Ctrl-C is the application's to handle (it asks for the quit path); SDL would turn it into a quit
    // event as well, which leads to the same place.
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        m_Error = std::string("Cannot open a window: ") + SDL_GetError();
        return;
    }
    // Recorded at once, so that the destructor shuts SDL down even when a later step here fails.
    m_SdlStarted = true;
    if (TTF_Init() != 0) {
        m_Error = std::string("Cannot start SDL_ttf: ") + TTF_GetError();
        return;
    }
    // With high DPI allowed, the drawable can have more pixels than the window has units. That is
    // why sizes and pointer positions are scaled between the two further down.
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (offscreen)
        flags |= SDL_WINDOW_HIDDEN;
    if (m_Options.title.empty())
        m_Options.title = AppIdentity::Current().displayName;
    m_Window = SDL_CreateWindow(m_Options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                m_Options.width, m_Options.height, flags);
    if (!m_Window) {
        m_Error = std::string("Cannot open a window: ") + SDL_GetError();
        return;
    }
    // The offscreen driver has no GPU path; elsewhere the accelerated renderer is tried first.
    const bool software = m_Options.softwareRenderer || offscreen;
    // Without this SDL may show a software renderer's pictures through an OpenGL window texture, which
    // on a machine without a GPU means a second rasterizer in the frame.
    if (software)
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (!software)
        m_Renderer = SDL_CreateRenderer(m_Window, -1, SDL_RENDERER_ACCELERATED);
    // Serves two cases: software drawing was chosen above, or the accelerated renderer could not
    // be created.
    if (!m_Renderer)
        m_Renderer = SDL_CreateRenderer(m_Window, -1, SDL_RENDERER_SOFTWARE);
    if (!m_Renderer) {
        m_Error = std::string("Cannot draw in the window: ") + SDL_GetError();
        return;
    }
    SDL_SetRenderDrawBlendMode(m_Renderer, SDL_BLENDMODE_BLEND);
    // The scene renderer is given a reference to the text cache, so the cache is made first and,
    // in the destructor, released after it.
    m_Texts = std::make_unique<TextCache>(m_Options.fontDir);
    m_Scene = std::make_unique<SceneRenderer>(m_Renderer, *m_Texts);
    m_Gui = std::make_unique<ImGuiBackend>(m_World, m_Window, m_Renderer, m_Options.fontDir);
    UpdateScreen();
    m_Ok = true;
    // Comes after m_Ok is set because a machine without sound still gets a working host.
    StartSound();
}

// ---- sound -------------------------------------------------------------------------------------------

// The mixer is the output from the start where a device may open later (a page), so that the game makes
// its effects and its voices run on time; where the device cannot open there is no output at all.
void DesktopHost::StartSound() {
    if (m_Options.sound == DesktopOptions::Sound::Never)
        return;
    m_Mixer = std::make_unique<Mixer>(Audio::kSampleRate);
    m_Audio = std::make_unique<AudioDevice>(*m_Mixer);
    // Only the mode that opens at once gives up here. With AtFirstGesture the device stays closed
    // and HandleEvent opens it later, while the mixer already serves as the output.
    if (m_Options.sound == DesktopOptions::Sound::AtOnce && !m_Audio->Open()) {
        m_Audio.reset();
        m_Mixer.reset();
        return;
    }
    Audio::SetOutput(m_Mixer.get());
}

void DesktopHost::StopSound() {
    // The output is withdrawn before the mixer behind it is destroyed, and only if it is still
    // this host's mixer. The device goes before the mixer because it holds a reference to it. A
    // second call finds nothing left to do, so both Quit and the destructor may call this.
    if (m_Mixer && Audio::Output() == m_Mixer.get())
        Audio::SetOutput(nullptr);
    m_Audio.reset();
    m_Mixer.reset();
}

DesktopHost::~DesktopHost() {
    // After Quit the world is already empty. Otherwise it is cleared here, while the renderer and
    // window still exist.
    if (m_Ok && !m_HasQuit)
        m_World.Clear();
    StopSound();
    m_Gui.reset();
    m_Scene.reset();
    m_Texts.reset();
    // What was built on the renderer is gone by now. The renderer goes before its window, and
    // SDL_ttf before SDL itself.
    if (m_Renderer)
        SDL_DestroyRenderer(m_Renderer);
    if (m_Window)
        SDL_DestroyWindow(m_Window);
    if (TTF_WasInit())
        TTF_Quit();
    if (m_SdlStarted)
        SDL_Quit();
}

// Takes window units, not pixels, and raises a zero or negative size to 1. The world's screen is
// updated here without waiting for SDL's size event.
void DesktopHost::Resize(int width, int height) {
    if (!m_Ok)
        return;
    SDL_SetWindowSize(m_Window, std::max(1, width), std::max(1, height));
    UpdateScreen();
}

Vector2 DesktopHost::ScreenSize() const {
    int width = 0;
    int height = 0;
    if (m_Renderer)
        SDL_GetRendererOutputSize(m_Renderer, &width, &height);
    return {static_cast<float>(width), static_cast<float>(height)};
}

// The world's screen is the drawable in pixels; the canvas and the camera follow a resize at once.
void DesktopHost::UpdateScreen() {
    const Vector2 size = ScreenSize();
    ScreenState& screen = m_World.GetScreen();
    // At least 1, because SendMouseButton divides by these sizes.
    screen.width = std::max(1, static_cast<int>(size.x));
    screen.height = std::max(1, static_cast<int>(size.y));
    int windowWidth = 1;
    int windowHeight = 1;
    SDL_GetWindowSize(m_Window, &windowWidth, &windowHeight);
    // A positive option wins, then what SDL reports for the window's display, then 96 when SDL
    // fails or reports nothing usable.
    float dpi = m_Options.windowUnitDpi;
    if (dpi <= 0 &&
        (SDL_GetDisplayDPI(std::max(0, SDL_GetWindowDisplayIndex(m_Window)), &dpi, nullptr, nullptr) != 0 ||
         dpi <= 0))
        dpi = 96;
    // Pixels per window unit, taken from the width and used for both axes. A window 800 units wide
    // with a 1600 pixel drawable gives 2, so 96 dpi becomes 192 and an inset of 20 units becomes
    // 40 pixels. The safe area's y starts from the bottom inset because the screen's origin is at
    // the bottom left.
    const float scale = size.x / static_cast<float>(std::max(1, windowWidth));
    screen.dpi = dpi * scale;
    const WindowInsets& inset = m_SafeInsets;
    screen.safeArea = Rect{inset.left * scale, inset.bottom * scale,
                           std::max(0.0f, screen.width - (inset.left + inset.right) * scale),
                           std::max(0.0f, screen.height - (inset.top + inset.bottom) * scale)};
}

// The insets are kept even when the host did not start; they are in window units and UpdateScreen
// scales them.
void DesktopHost::SetSafeAreaInsets(const WindowInsets& insets) {
    m_SafeInsets = insets;
    if (m_Ok)
        UpdateScreen();
}

// Scales window units to pixels and turns y around, as SDL counts from the top and the world from
// the bottom. With an 800x600 window and a 1600x1200 screen, (100, 50) becomes (200, 1100).
Vector2 DesktopHost::ToScreen(float windowX, float windowY) {
    int windowWidth = 1;
    int windowHeight = 1;
    SDL_GetWindowSize(m_Window, &windowWidth, &windowHeight);
    const ScreenState& screen = m_World.GetScreen();
    const float sx = static_cast<float>(screen.width) / static_cast<float>(std::max(1, windowWidth));
    const float sy = static_cast<float>(screen.height) / static_cast<float>(std::max(1, windowHeight));
    return {windowX * sx, static_cast<float>(screen.height) - windowY * sy};
}

void DesktopHost::SetPaused(bool paused) {
    // Losing focus and then being minimised arrive as separate events; the world hears of the
    // pause once.
    if (paused == m_Paused || m_HasQuit)
        return;
    m_Paused = paused;
    m_World.SendPause(paused);
}

// ---- input -------------------------------------------------------------------------------------------

void DesktopHost::PumpEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event))
        HandleEvent(event);
}

void DesktopHost::HandleEvent(const SDL_Event& event) {
    m_Gui->ProcessEvent(event);
    // A browser counts the end of a touch (or a click) as the gesture that allows sound, not its start.
    if (m_Audio && !m_Audio->IsOpen() && m_Options.sound == DesktopOptions::Sound::AtFirstGesture &&
        (event.type == SDL_MOUSEBUTTONUP || event.type == SDL_FINGERUP || event.type == SDL_KEYDOWN))
        m_Audio->Open();
    InputState& input = m_World.GetInput();
    const float height = static_cast<float>(m_World.GetScreen().height);
    switch (event.type) {
        case SDL_QUIT:
            // Only a request: Frame acts on it once the queue is empty. Passing the current exit
            // code keeps one that was set earlier.
            Application::Quit(Application::ExitCode());
            break;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    SetPaused(true);
                    break;
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_HIDDEN:  // in a page: the tab or the browser went to the background
                    // Kept apart from the pause because Frame goes on drawing a window that merely
                    // lost focus, but not one that cannot be seen.
                    m_Minimised = true;
                    SetPaused(true);
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_SHOWN:
                    m_Minimised = false;
                    SetPaused(false);
                    break;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    UpdateScreen();
                    break;
                case SDL_WINDOWEVENT_CLOSE:
                    Application::Quit(Application::ExitCode());
                    break;
                default:
                    break;
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.button == SDL_BUTTON_LEFT) {
                const Vector2 point =
                    ToScreen(static_cast<float>(event.button.x), static_cast<float>(event.button.y));
                // The GUI measures y from the top, so the point is turned back for it. A press
                // that starts on the GUI belongs to it until the release: the flag also keeps the
                // moves and the release in between from the game's input.
                m_PointerOnGui = m_Gui->CapturesPointer({point.x, height - point.y});
                if (!m_PointerOnGui)
                    input.Press(point);
            }
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.button == SDL_BUTTON_LEFT) {
                const Vector2 point =
                    ToScreen(static_cast<float>(event.button.x), static_cast<float>(event.button.y));
                if (!m_PointerOnGui)
                    input.Release(point);
                m_PointerOnGui = false;
            }
            break;
        case SDL_MOUSEMOTION:
            if (!m_PointerOnGui)
                input.Move(ToScreen(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)));
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // Fingers come normalised to the window; the first finger also moves the mouse, which SDL
            // reports separately, so the pointer is fed from the mouse events alone.
            const ScreenState& screen = m_World.GetScreen();
            // A finger at (0.25, 0.25) on an 800x600 screen lands at (200, 450), since y is turned
            // around here too.
            const Vector2 point{event.tfinger.x * static_cast<float>(screen.width),
                                (1.0f - event.tfinger.y) * static_cast<float>(screen.height)};
            const int id = static_cast<int>(event.tfinger.fingerId);
            auto it = std::find_if(input.touches.begin(), input.touches.end(),
                                   [id](const Touch& touch) { return touch.fingerId == id; });
            if (event.type == SDL_FINGERDOWN) {
                // A second down event for a finger already listed is ignored, as are moves and
                // releases of an unlisted one below. A lifted finger is marked Ended but not
                // removed here.
                if (it == input.touches.end())
                    input.touches.push_back({id, point, TouchPhase::Began});
            } else if (it != input.touches.end()) {
                it->position = point;
                it->phase = event.type == SDL_FINGERUP ? TouchPhase::Ended : TouchPhase::Moved;
            }
            break;
        }
        default:
            break;
    }
}

// Goes straight to the game's input, past SDL's queue and the GUI's claim on the pointer.
// SendMouseButton takes the full route instead.
void DesktopHost::PressPointer(Vector2 position) {
    m_World.GetInput().Press(position);
}

void DesktopHost::ReleasePointer(Vector2 position) {
    m_World.GetInput().Release(position);
}

// The reverse of ToScreen: a position in screen pixels from the bottom left becomes window units
// from the top left. The events are only queued, and take effect when the next frame pumps them.
void DesktopHost::SendMouseButton(Vector2 position, bool pressed) {
    if (!m_Ok)
        return;
    int windowWidth = 1;
    int windowHeight = 1;
    SDL_GetWindowSize(m_Window, &windowWidth, &windowHeight);
    const ScreenState& screen = m_World.GetScreen();
    const int x =
        static_cast<int>(position.x * static_cast<float>(windowWidth) / static_cast<float>(screen.width));
    const int y = static_cast<int>((static_cast<float>(screen.height) - position.y) *
                                   static_cast<float>(windowHeight) / static_cast<float>(screen.height));
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.windowID = SDL_GetWindowID(m_Window);
    motion.motion.x = x;
    motion.motion.y = y;
    // The motion is queued first, so the pointer is already in place when the button changes.
    SDL_PushEvent(&motion);
    SDL_Event event{};
    event.type = pressed ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.windowID = SDL_GetWindowID(m_Window);
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = pressed ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = 1;
    event.button.x = x;
    event.button.y = y;
    SDL_PushEvent(&event);
}

void DesktopHost::SendText(std::string_view text) {
    // SDL carries typed text in pieces of at most 31 bytes, cut between UTF-8 characters.
    while (!text.empty()) {
        std::size_t length = std::min<std::size_t>(text.size(), SDL_TEXTINPUTEVENT_TEXT_SIZE - 1);
        // Bytes of the form 10xxxxxx continue a character. If the first byte left out is one, the
        // cut would split that character, so it moves back: with a two-byte character at bytes 30
        // and 31, the piece ends after 30 bytes. The zeroed event supplies the terminating null.
        while (length < text.size() && length > 0 &&
               (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
            --length;
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        event.text.windowID = SDL_GetWindowID(m_Window);
        std::memcpy(event.text.text, text.data(), length);
        SDL_PushEvent(&event);
        text.remove_prefix(length);
    }
}

// Press and release fall in separate frames, so the world is stepped with the pointer down before
// it goes up. It runs two frames of game time without waiting for real time.
void DesktopHost::Tap(Vector2 position) {
    const double step = 1.0 / Application::TargetFrameRate();
    PressPointer(position);
    Frame(step);
    ReleasePointer(position);
    Frame(step);
}

// ---- the frame ---------------------------------------------------------------------------------------

void DesktopHost::Draw() {
    // The order sets what lies on top: the scene with any notice first, then the GUI over it.
    // Presenting is left to the callers, so that SaveScreenshot can read the pixels before they
    // are handed over.
    ReadScene(m_World, m_DrawList);
    if (m_Notice)
        AddNotice(m_DrawList);
    m_Scene->Draw(m_DrawList);
    m_Gui->RenderDrawData();
    m_Texts->EndFrame();
}

void DesktopHost::AddNotice(DrawList& list) const {
    const float width = static_cast<float>(list.width);
    const float height = static_cast<float>(list.height);
    const float margin = width * 0.06f;
    const float titlePixels = std::max(18.0f, width * 0.05f);
    const float linePixels = titlePixels * 0.62f;
    std::vector<std::string> lines;
    // The test includes the end of the string, so an empty message still gives one empty line and
    // a closing line break adds one.
    for (std::size_t start = 0; start <= m_Notice->message.size();) {
        std::size_t end = m_Notice->message.find('\n', start);
        if (end == std::string::npos)
            end = m_Notice->message.size();
        lines.push_back(m_Notice->message.substr(start, end - start));
        start = end + 1;
    }
    const float boxHeight = titlePixels * 2.2f + linePixels * 1.5f * static_cast<float>(lines.size());
    Rect box{margin, (height - boxHeight) / 2, width - 2 * margin, boxHeight};
    WidgetDraw panel;
    panel.kind = WidgetKind::Button;
    panel.rect = box;
    panel.color = Color{0.12f, 0.12f, 0.14f, 0.94f};
    list.widgets.push_back(panel);
    WidgetDraw title;
    title.kind = WidgetKind::Text;
    title.rect = Rect{box.x, box.y + titlePixels * 0.4f, box.width, titlePixels * 1.4f};
    title.color = Color{1, 0.85f, 0.3f, 1};
    title.text = m_Notice->title;
    title.fontPixels = titlePixels;
    list.widgets.push_back(title);
    float y = title.rect.y + title.rect.height;
    for (const std::string& text : lines) {
        WidgetDraw line;
        line.kind = WidgetKind::Text;
        line.rect = Rect{box.x, y, box.width, linePixels * 1.5f};
        line.color = Color{1, 1, 1, 1};
        line.text = text;
        line.fontPixels = linePixels;
        line.bold = false;
        list.widgets.push_back(line);
        y += line.rect.height;
    }
}

// Blocks until a key, click, touch or close event, or until maxWait has passed. Events taken here
// do not reach HandleEvent, and the world is not stepped. The notice stays set afterwards, so
// later draws show it too.
void DesktopHost::ShowNotice(std::string title, std::string message, std::chrono::milliseconds maxWait) {
    if (!m_Ok)
        return;
    m_Notice = Notice{std::move(title), std::move(message)};
    Draw();
    SDL_RenderPresent(m_Renderer);
    if (m_Offscreen)
        return;  // nobody is there to close it
    const auto deadline = std::chrono::steady_clock::now() + maxWait;
    while (std::chrono::steady_clock::now() < deadline) {
        SDL_Event event;
        // The short wait brings the loop back to check the deadline about every tenth of a second,
        // even when no events arrive.
        if (!SDL_WaitEventTimeout(&event, 100))
            continue;
        if (event.type == SDL_QUIT || event.type == SDL_KEYDOWN || event.type == SDL_MOUSEBUTTONUP ||
            event.type == SDL_FINGERUP ||
            (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE))
            break;
        // A window event may mean a new size or a lost picture, so the notice is drawn again.
        if (event.type == SDL_WINDOWEVENT) {
            Draw();
            SDL_RenderPresent(m_Renderer);
        }
    }
}

void DesktopHost::Redraw() {
    if (!m_Ok || m_HasQuit)
        return;
    Draw();
    SDL_RenderPresent(m_Renderer);
}

// Returns false once the host has quit or never started, which ends Run's loop. The quit request
// is looked at twice: after the events, so that the world takes no further step, and after
// presenting, because the step itself may have asked for it.
bool DesktopHost::Frame(double realSeconds) {
    if (!m_Ok || m_HasQuit)
        return false;
    PumpEvents();
    if (Application::IsQuitRequested()) {
        Quit();
        return false;
    }
    // Silent while the world waits (a window in the background in real time) or cannot be seen (a
    // minimised window, a hidden tab).
    if (m_Audio)
        m_Audio->SetPaused(m_Minimised || (m_Paused && m_FreezeWhilePaused));
    // Still true, as the host lives on; only the step and the drawing are skipped.
    if (m_Minimised)
        return true;
    // A window in the background is a paused app: the battle waits, the picture stays.
    if (!m_Paused || !m_FreezeWhilePaused) {
        m_World.Step(realSeconds);
        Gui::EndFrame();
        // Sound moves on by the same time as the world, and stands still with it.
        if (m_Audio)
            m_Audio->Advance(realSeconds);
    }
    Draw();
    SDL_RenderPresent(m_Renderer);
    if (Application::IsQuitRequested())
        Quit();
    return !m_HasQuit;
}

// Returns the number of frames completed, 0 if the host did not start.
int DesktopHost::Run(const DesktopRunOptions& options) {
    if (!m_Ok)
        return 0;
    int frames = 0;
    // With a fixed step, losing focus does not hold the world up, so an unattended run goes on in
    // the background.
    m_FreezeWhilePaused = !options.fixedStep;
    Uint64 last = SDL_GetPerformanceCounter();
    const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    while (!m_HasQuit) {
        const double target = 1.0 / Application::TargetFrameRate();
        // A fixed step is always one frame of the target rate, however long the frame really took,
        // and nothing is waited for.
        double step = target;
        if (!options.fixedStep) {
            // Wait out the rest of the frame the target rate allows, then step by the time that passed.
            const double spent = static_cast<double>(SDL_GetPerformanceCounter() - last) / frequency;
            // Cut to whole milliseconds: at 60 frames a second with 5 ms spent, 11.67 becomes 11.
            // The step is measured after the delay, so an early or late wake-up is counted in it.
            if (spent < target)
                SDL_Delay(static_cast<Uint32>((target - spent) * 1000.0));
            const Uint64 now = SDL_GetPerformanceCounter();
            step = static_cast<double>(now - last) / frequency;
            last = now;
        }
        // Spares the processor while nothing moves, but wakes for an event. The null argument
        // leaves that event in the queue for Frame to handle.
        if ((m_Minimised || m_Paused) && !options.fixedStep)
            SDL_WaitEventTimeout(nullptr, 100);
        if (!Frame(step))
            break;
        ++frames;
        // The picture must be taken before Quit, which clears the world that Draw reads. If it
        // cannot be saved, the exit code becomes 1.
        if (options.screenshotWhen && options.screenshotWhen(frames)) {
            if (!SaveScreenshot(options.screenshotPath))
                Application::Quit(1);
            else
                Application::Quit(Application::ExitCode());
            Quit();
            break;
        }
        // Zero or a negative maxFrames means no limit.
        if (options.maxFrames > 0 && frames >= options.maxFrames) {
            Quit();
            break;
        }
    }
    return frames;
}

void DesktopHost::Quit() {
    if (m_HasQuit)
        return;
    // Set before the world is told, so that a nested call returns at once and Frame refuses to
    // run. The world hears of the quit while its contents still exist, and the sound stops after
    // they are gone. The window itself stays until the destructor.
    m_HasQuit = true;
    m_World.SendQuit();
    m_World.Clear();
    StopSound();
}

bool DesktopHost::SaveScreenshot(const std::filesystem::path& path) {
    if (!m_Ok)
        return false;
    const Vector2 size = ScreenSize();
    const int width = static_cast<int>(size.x);
    const int height = static_cast<int>(size.y);
    // The frame presented last is redrawn first: a presented back buffer need not keep its pixels.
    Draw();
    // Four bytes per pixel, rows without padding, which is what the pitch of width * 4 tells both
    // the reading and the writing call.
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 4);
    if (SDL_RenderReadPixels(m_Renderer, nullptr, SDL_PIXELFORMAT_RGBA32, pixels.data(), width * 4) != 0) {
        Log::Error(std::string("Screenshot: cannot read the frame: ") + SDL_GetError());
        return false;
    }
    for (std::size_t i = 3; i < pixels.size(); i += 4)
        pixels[i] = 255;  // the window is opaque; some renderers leave alpha undefined
    // A folder that cannot be created is not reported here; writing the file then fails and is
    // logged below.
    std::error_code error;
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path(), error);
    if (!stbi_write_png(path.c_str(), width, height, 4, pixels.data(), width * 4)) {
        Log::Error("Screenshot: cannot write " + path.string());
        return false;
    }
    Log::Info("Screenshot written: " + path.string());
    return true;
}

}  // namespace Engine
