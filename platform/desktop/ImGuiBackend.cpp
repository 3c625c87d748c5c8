/*
 * Turns the game's immediate-mode GUI calls into Dear ImGui windows and items and paints the
 * result with an SDL renderer. Events update the mouse state first, then BeginFrame opens an ImGui
 * frame, the control calls add input areas and shapes to it, EndFrame closes it, and
 * RenderDrawData replays the finished draw lists until the next BeginFrame. Controls outside a GUI
 * window share one invisible window that covers the screen and is opened when first needed.
 * Controls that take input also record their visible rectangles, and the rectangles of the last
 * finished frame decide whether a press belongs to the GUI or to the game.
 */
#include "platform/desktop/ImGuiBackend.h"

#include <backends/imgui_impl_sdl.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "platform/core/Log.h"
#include "platform/gui/Gui.h"

namespace Engine {

namespace {

// The sizes the atlas holds; a control asks for any size and gets the nearest one scaled.
constexpr float kFontSizes[] = {13, 16, 20, 26, 34, 44, 58, 76};
// ImGui does not display a label from "##" on, yet still uses it to identify the window.
constexpr const char* kScreenWindow = "##GuiScreen";
// A press on a scroll view's content becomes a drag once the pointer moved this far.
constexpr float kDragThreshold = 8;
// Pixels a scroll view moves for one unit of wheel movement.
constexpr float kWheelStep = 60;

ImVec2 ToIm(Vector2 v) {
    return {v.x, v.y};
}
ImU32 ToIm(GuiColor c) {
    return ImGui::ColorConvertFloat4ToU32({c.r, c.g, c.b, c.a});
}
// Multiplies channel by channel, so white with alpha 1 leaves the other colour as it is.
GuiColor Tint(GuiColor a, GuiColor b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}
GuiColor FromIm(ImVec4 c) {
    return {c.x, c.y, c.z, c.w};
}
// Rectangles that do not meet give a size of zero, never a negative one: spans 0 to 10 and 20 to
// 30 give x0 = 20 and x1 = 10, and the width is held at 0.
Rect Intersect(const Rect& a, const Rect& b) {
    const float x0 = std::max(a.x, b.x);
    const float y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.XMax(), b.XMax());
    const float y1 = std::min(a.YMax(), b.YMax());
    return Rect{x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}
Rect Visible(const GuiCall& call) {
    return Intersect(call.screenRect, call.clipRect);
}

// Clips drawing and item hit tests to `clip` until the scope ends. The `false` makes the rectangle
// replace the current clip instead of being intersected with it, so callers must pass the final
// clip. It acts on the current ImGui window, so EnsureScreenWindow has to run first.
struct ClipScope {
    explicit ClipScope(const Rect& clip) {
        ImGui::PushClipRect({clip.x, clip.y}, {clip.XMax(), clip.YMax()}, false);
    }
    ~ClipScope() { ImGui::PopClipRect(); }
};

}  // namespace

// The ImGui context must exist before the style, the fonts or the SDL binding are touched. The
// backend registers itself with Gui last, when the fonts and their texture are set up.
ImGuiBackend::ImGuiBackend(World& world, SDL_Window* window, SDL_Renderer* renderer,
                           const std::string& fontDir)
    : m_World(world), m_Window(window), m_Renderer(renderer) {
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // windows are placed by their callers, nothing to remember
    io.LogFilename = nullptr;
    ImGui::StyleColorsDark();
    ImGuiStyle& style = ImGui::GetStyle();
    style.WindowPadding = {0, 0};
    style.WindowBorderSize = 0;
    // DrawBackground reads these roundings and the colours below when it paints controls itself,
    // so a change here shows there too.
    style.WindowRounding = 6;
    style.FrameRounding = 4;
    // Opaque controls: the panel lies over a moving battle and must stay readable.
    style.Colors[ImGuiCol_Button] = {0.20f, 0.40f, 0.66f, 1};
    style.Colors[ImGuiCol_ButtonHovered] = {0.27f, 0.52f, 0.84f, 1};
    style.Colors[ImGuiCol_ButtonActive] = {0.14f, 0.30f, 0.52f, 1};
    style.Colors[ImGuiCol_FrameBg] = {0.10f, 0.12f, 0.18f, 1};
    style.Colors[ImGuiCol_FrameBgHovered] = {0.14f, 0.17f, 0.25f, 1};
    style.Colors[ImGuiCol_FrameBgActive] = {0.16f, 0.20f, 0.30f, 1};

    const std::string path = fontDir + "/DejaVuSans-Bold.ttf";
    // The sizes are added in ascending order, and FontFor depends on that order. A size that does
    // not load is left out.
    for (float size : kFontSizes) {
        ImFont* font = io.Fonts->AddFontFromFileTTF(path.c_str(), size);
        if (font)
            m_Fonts.push_back(font);
    }
    // FontFor falls back on the last entry of m_Fonts, so the list must never be empty.
    if (m_Fonts.empty()) {
        Log::Error("Debug GUI: cannot open the font " + path + "; using ImGui's own");
        m_Fonts.push_back(io.Fonts->AddFontDefault());
    }
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    // This builds the atlas, and the atlas keeps ownership of the pixels. They are four bytes
    // each, so a row takes width * 4 bytes.
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    m_FontTexture =
        SDL_CreateTexture(m_Renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, width, height);
    if (m_FontTexture) {
        SDL_UpdateTexture(m_FontTexture, nullptr, pixels, width * 4);
        SDL_SetTextureBlendMode(m_FontTexture, SDL_BLENDMODE_BLEND);
    }
    // ImGui copies this id into its draw commands, and RenderDrawData casts it back to an
    // SDL_Texture.
    io.Fonts->SetTexID(static_cast<ImTextureID>(m_FontTexture));
    ImGui_ImplSDL2_InitForSDLRenderer(m_Window);

    Gui::SetBackend(this);
    m_World.GetSystem<GuiSystem>();
}

// Only unregisters itself when it is still the current backend, so one registered later stays in
// place. The SDL binding is shut down before the context it lives in. The renderer must still
// exist here, because destroying an SDL renderer also frees its textures.
ImGuiBackend::~ImGuiBackend() {
    if (Gui::Backend() == this)
        Gui::SetBackend(nullptr);
    if (m_FrameOpen)
        ImGui::EndFrame();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
    for (auto& [key, texture] : m_Textures)
        SDL_DestroyTexture(texture);
    if (m_FontTexture)
        SDL_DestroyTexture(m_FontTexture);
}

// ImGui sees each event first; the switch then keeps its own mouse position in window units, which
// BeginFrame converts to pixels. Once the pointer leaves the window, that position is no longer
// forced on ImGui.
void ImGuiBackend::ProcessEvent(const SDL_Event& event) {
    ImGui_ImplSDL2_ProcessEvent(&event);
    switch (event.type) {
        case SDL_MOUSEMOTION:
            m_Mouse = {static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)};
            m_MouseKnown = true;
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            m_Mouse = {static_cast<float>(event.button.x), static_cast<float>(event.button.y)};
            m_MouseKnown = true;
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_LEAVE)
                m_MouseKnown = false;
            break;
        default:
            break;
    }
}

// `point` must be in the space of the recorded rectangles, which is drawable pixels as in
// screenRect. An active item keeps the pointer even when a drag has left its rectangle.
bool ImGuiBackend::CapturesPointer(Vector2 point) const {
    if (ImGui::GetCurrentContext() && ImGui::IsAnyItemActive())
        return true;
    // Events come before the new frame's controls are known, so the test uses the rectangles of
    // the last finished frame.
    return std::any_of(m_LastInteractive.begin(), m_LastInteractive.end(),
                       [point](const Rect& rect) { return rect.Contains(point); });
}

// ---- frame -------------------------------------------------------------------------------------------

void ImGuiBackend::BeginFrame(Vector2 screenSize) {
    // ImGui needs every NewFrame to be ended before the next one, so a frame left open is closed
    // here.
    if (m_FrameOpen)
        EndFrame();
    m_ScreenSize = screenSize;
    ImGui_ImplSDL2_NewFrame();
    // Gui places everything in drawable pixels; on a high-density screen the window's own units are
    // larger, so the display and the mouse are put in pixels here. The mouse is where the last mouse
    // event put it: SDL's polled state follows only a window that has the system's focus.
    ImGuiIO& io = ImGui::GetIO();
    int windowWidth = 0;
    int windowHeight = 0;
    SDL_GetWindowSize(m_Window, &windowWidth, &windowHeight);
    if (m_MouseKnown)
        io.MousePos = ToIm(m_Mouse);
    // ImGui marks a missing mouse with -FLT_MAX, which must not be scaled. With a window 540 units
    // wide and a drawable of 1080 pixels, x = 100 becomes 200.
    if (windowWidth > 0 && windowHeight > 0 && io.MousePos.x > -FLT_MAX / 2) {
        io.MousePos.x *= screenSize.x / static_cast<float>(windowWidth);
        io.MousePos.y *= screenSize.y / static_cast<float>(windowHeight);
    }
    io.DisplaySize = ToIm(screenSize);
    // Sizes and positions are already in pixels, so a scale other than 1 would describe the
    // density twice.
    io.DisplayFramebufferScale = {1, 1};
    ImGui::NewFrame();
    m_FrameOpen = true;
    m_ScreenWindowOpen = false;
    // ImGui's draw data is valid only until NewFrame, so RenderDrawData must draw nothing until
    // EndFrame has run again.
    m_HasDrawData = false;
    // Restarting the counts each frame gives repeated controls the same numbers, and so the same
    // ids, as in the frame before.
    m_IdUses.clear();
    m_Interactive.clear();
}

// Does nothing when no frame is open, so a repeated call has no effect.
void ImGuiBackend::EndFrame() {
    if (!m_FrameOpen)
        return;
    // Every BeginWindow must have had its EndWindow by now, or this End would close that window
    // instead of the shared one.
    if (m_ScreenWindowOpen)
        ImGui::End();
    m_ScreenWindowOpen = false;
    ImGui::Render();
    m_FrameOpen = false;
    m_HasDrawData = true;
    // From here on CapturesPointer tests the rectangles of this frame.
    m_LastInteractive = std::move(m_Interactive);
    m_Interactive.clear();
}

// The flags keep the window bare and stop a click on it from raising it above the GUI windows.
// Each control calls this before it uses the cursor, the clip or the draw list.
void ImGuiBackend::EnsureScreenWindow() {
    if (m_ScreenWindowOpen)
        return;
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize(ToIm(m_ScreenSize));
    ImGui::Begin(kScreenWindow, nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
                     ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav |
                     ImGuiWindowFlags_NoScrollWithMouse);
    m_ScreenWindowOpen = true;
}

// ---- helpers -----------------------------------------------------------------------------------------

float ImGuiBackend::DefaultFontPixels() const {
    // Readable on a phone-sized window: about a 48th of the screen's height, never below 14 pixels.
    return std::max(14.0f, std::round(m_ScreenSize.y / 48.0f));
}

// Takes the first font at least as large as the wanted size, so glyphs are normally scaled down:
// 18 pixels uses the 20 font, while 100 enlarges the 76 one. `pixels` receives the wanted size,
// not the font's. A style without a size gets 20 pixels on a screen 960 high.
ImFont* ImGuiBackend::FontFor(const GuiStyle& style, float& pixels) const {
    pixels = style.fontSize > 0 ? static_cast<float>(style.fontSize) : DefaultFontPixels();
    for (ImFont* font : m_Fonts)
        if (font->FontSize >= pixels)
            return font;
    return m_Fonts.back();
}

// A text field leaves its text out of the name, since each typed letter would otherwise change the
// id and end the editing. GetID also mixes in the current window's id stack, so this must run
// inside the window that holds the control.
unsigned ImGuiBackend::Id(const GuiCall& call) {
    // The same control keeps its id from frame to frame (a press lasts several frames): it is named by
    // its kind, window, rectangle and text, and by how often that name came before in this frame.
    std::string name = fmt::format("{}|{}|{}|{}|{}|{}|{}", static_cast<int>(call.kind), call.windowId,
                                   call.rect.x, call.rect.y, call.rect.width, call.rect.height,
                                   call.kind == GuiCallKind::TextField ? std::string() : call.text);
    // Two identical controls get #0 and #1 in call order, so their order has to stay the same
    // between frames.
    const int use = m_IdUses[name]++;
    name += fmt::format("#{}", use);
    return ImGui::GetID(name.c_str());
}

// Records only the part that shows, so a control scrolled out of its view does not catch presses
// there.
void ImGuiBackend::AddInteractive(const GuiCall& call) {
    const Rect visible = Visible(call);
    if (visible.width > 0 && visible.height > 0)
        m_Interactive.push_back(visible);
}

// Uploads a texture at its first use and then finds it by the address of the GuiTexture. Pixels
// are four bytes each, so a 16 x 16 picture needs at least 1024 bytes; a smaller buffer gives
// null, and callers then draw no image.
SDL_Texture* ImGuiBackend::TextureOf(const GuiTexture& texture) {
    if (texture.width <= 0 || texture.height <= 0 ||
        texture.pixels.size() < static_cast<std::size_t>(texture.width) * texture.height * 4)
        return nullptr;
    if (auto it = m_Textures.find(&texture); it != m_Textures.end())
        return it->second;
    SDL_Texture* made = SDL_CreateTexture(m_Renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                          texture.width, texture.height);
    if (made) {
        SDL_UpdateTexture(made, nullptr, texture.pixels.data(), texture.width * 4);
        SDL_SetTextureBlendMode(made, SDL_BLENDMODE_BLEND);
    }
    // A failed creation is stored as null too, so it is not tried again in each frame.
    m_Textures.emplace(&texture, made);
    return made;
}

// A style with its own background picture gets that picture, tinted darker when hovered and darker
// still when pressed. Other controls get a filled rectangle in the ImGui colour for their kind.
// Both are multiplied by the call's background colour.
void ImGuiBackend::DrawBackground(const GuiCall& call, bool hovered, bool active) {
    ImDrawList* list = ImGui::GetWindowDrawList();
    const Rect& r = call.screenRect;
    const ImVec2 min{r.x, r.y};
    const ImVec2 max{r.XMax(), r.YMax()};
    if (const GuiTexture* background = call.style.normal.background) {
        GuiColor tint = call.backgroundColor;
        // Tested before `hovered`, because a pressed control is usually hovered as well.
        if (active)
            tint = Tint(tint, {0.75f, 0.75f, 0.75f, 1});
        else if (hovered)
            tint = Tint(tint, {0.9f, 0.9f, 0.9f, 1});
        if (SDL_Texture* texture = TextureOf(*background))
            list->AddImage(static_cast<ImTextureID>(texture), min, max, {0, 0}, {1, 1}, ToIm(tint));
        return;
    }
    const ImGuiStyle& style = ImGui::GetStyle();
    ImGuiCol colour = ImGuiCol_ChildBg;
    float rounding = 0;
    switch (call.kind) {
        case GuiCallKind::Button:
            colour = active ? ImGuiCol_ButtonActive : hovered ? ImGuiCol_ButtonHovered : ImGuiCol_Button;
            rounding = style.FrameRounding;
            break;
        case GuiCallKind::TextField:
            colour = active ? ImGuiCol_FrameBgActive : hovered ? ImGuiCol_FrameBgHovered : ImGuiCol_FrameBg;
            rounding = style.FrameRounding;
            break;
        case GuiCallKind::BeginWindow:
            colour = ImGuiCol_WindowBg;
            rounding = style.WindowRounding;
            break;
        default:
            colour = ImGuiCol_PopupBg;
            rounding = style.FrameRounding;
            break;
    }
    list->AddRectFilled(min, max, ToIm(Tint(FromIm(style.Colors[colour]), call.backgroundColor)), rounding);
}

// `box` places the text, while call.clipRect cuts it; the two can differ, as for a button that is
// partly hidden. Wrap breaks lines at the box's width, Shrink lowers the font size, and Overflow
// lets the text run past the box.
void ImGuiBackend::DrawText(const GuiCall& call, const Rect& box, TextFit fit) {
    if (call.text.empty())
        return;
    float pixels = 0;
    ImFont* font = FontFor(call.style, pixels);
    const char* begin = call.text.data();
    const char* end = begin + call.text.size();
    // A box 200 wide gets 4 pixels on each side, and one 40 wide gets 2.
    const float padding = std::min(4.0f, box.width * 0.05f);
    const float room = std::max(1.0f, box.width - 2 * padding);
    const float wrapWidth = fit == TextFit::Wrap ? room : 0.0f;
    ImVec2 size = font->CalcTextSizeA(pixels, FLT_MAX, wrapWidth, begin, end);
    // Width grows with font size, so one scaling is enough: 184 pixels of text in a room of 92
    // goes from size 20 to size 10.
    if (fit == TextFit::Shrink && size.x > room) {
        pixels *= room / size.x;
        size = font->CalcTextSizeA(pixels, FLT_MAX, 0, begin, end);
    }
    // The nine anchors are numbered row by row from the upper left: 5 gives column 2 and row 1,
    // the middle right.
    const int anchor = static_cast<int>(call.style.alignment);
    const int column = anchor % 3;  // left, centre, right
    const int row = anchor / 3;     // upper, middle, lower
    float x = box.x + padding;
    if (column == 1)
        x = box.x + (box.width - size.x) * 0.5f;
    else if (column == 2)
        x = box.XMax() - padding - size.x;
    float y = box.y;
    if (row == 1)
        y = box.y + (box.height - size.y) * 0.5f;
    else if (row == 2)
        y = box.YMax() - size.y;
    const Rect clip = call.clipRect;
    const ImVec4 fine{clip.x, clip.y, clip.XMax(), clip.YMax()};
    // Whole-pixel positions keep the glyphs sharp. The `fine` rectangle cuts the glyphs
    // themselves, so Label needs no ClipScope.
    ImGui::GetWindowDrawList()->AddText(font, pixels, {std::floor(x), std::floor(y)},
                                        ToIm(call.style.normal.textColor), begin, end, wrapWidth, &fine);
}

// ---- controls ----------------------------------------------------------------------------------------

Vector2 ImGuiBackend::MeasureText(const GuiStyle& style, std::string_view text) {
    float pixels = 0;
    ImFont* font = FontFor(style, pixels);
    const ImVec2 size = font->CalcTextSizeA(pixels, FLT_MAX, 0, text.data(), text.data() + text.size());
    // The 8 extra pixels cover DrawText's padding of at most 4 on each side, so a button of this
    // width shows its caption without shrinking it.
    return {std::ceil(size.x) + 8, std::ceil(size.y) + 4};
}

// An invisible ImGui item takes the input and reports the press, and the visible button is painted
// afterwards, when its hovered and active states are known.
bool ImGuiBackend::Button(const GuiCall& call) {
    // InvisibleButton does not accept a size of zero.
    if (!m_FrameOpen || call.screenRect.width <= 0 || call.screenRect.height <= 0)
        return false;
    EnsureScreenWindow();
    ClipScope clip(call.clipRect);
    ImGui::SetCursorScreenPos({call.screenRect.x, call.screenRect.y});
    ImGui::PushID(static_cast<int>(Id(call)));
    const bool pressed = ImGui::InvisibleButton("##b", {call.screenRect.width, call.screenRect.height});
    const bool hovered = ImGui::IsItemHovered();
    const bool active = ImGui::IsItemActive();
    ImGui::PopID();
    DrawBackground(call, hovered, active);
    // The caption sits on the part of the button that shows, made smaller when that is too narrow
    // for it (a button pushed past the screen's edge or under a scroll bar).
    DrawText(call, Visible(call), TextFit::Shrink);
    AddInteractive(call);
    return pressed;
}

// Edits a copy of call.text and returns it; the caller has to keep the result and pass it in again
// in the next frame.
std::string ImGuiBackend::TextField(const GuiCall& call) {
    std::string text = call.text;
    if (!m_FrameOpen || call.screenRect.width <= 0 || call.screenRect.height <= 0)
        return text;
    EnsureScreenWindow();
    ClipScope clip(call.clipRect);
    float pixels = 0;
    ImFont* font = FontFor(call.style, pixels);
    ImGui::PushFont(font);
    // Wanting 18 pixels from the 20 font gives a scale of 0.9. This must come before GetFontSize
    // below, which includes the scale.
    ImGui::SetWindowFontScale(pixels / font->FontSize);
    // Centres the line: a field 40 high with a 20 pixel font gets 10 above and below.
    const float padY = std::max(0.0f, (call.screenRect.height - ImGui::GetFontSize()) * 0.5f);
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, {6, padY});
    ImGui::PushStyleColor(ImGuiCol_Text, ToIm(call.style.normal.textColor));
    const ImGuiStyle& style = ImGui::GetStyle();
    for (ImGuiCol colour : {ImGuiCol_FrameBg, ImGuiCol_FrameBgHovered, ImGuiCol_FrameBgActive})
        ImGui::PushStyleColor(colour, ToIm(Tint(FromIm(style.Colors[colour]), call.backgroundColor)));
    ImGui::SetCursorScreenPos({call.screenRect.x, call.screenRect.y});
    ImGui::SetNextItemWidth(call.screenRect.width);
    ImGui::PushID(static_cast<int>(Id(call)));
    ImGui::InputText("##t", &text);
    ImGui::PopID();
    // Four colours were pushed: the text and the three frame backgrounds.
    ImGui::PopStyleColor(4);
    ImGui::PopStyleVar();
    // Other controls share this window, so the scale must go back to 1 before they draw.
    ImGui::SetWindowFontScale(1);
    ImGui::PopFont();
    AddInteractive(call);
    return text;
}

// Only left-aligned text wraps; centred and right-aligned text stays on its own lines and may run
// past the box. Like Box and DrawTexture, a label records no interactive rectangle, so a press on
// it alone can still reach the game.
void ImGuiBackend::Label(const GuiCall& call) {
    if (!m_FrameOpen)
        return;
    EnsureScreenWindow();
    const bool leftAligned = static_cast<int>(call.style.alignment) % 3 == 0;
    DrawText(call, call.screenRect, leftAligned ? TextFit::Wrap : TextFit::Overflow);
}

void ImGuiBackend::Box(const GuiCall& call) {
    if (!m_FrameOpen)
        return;
    EnsureScreenWindow();
    ClipScope clip(call.clipRect);
    DrawBackground(call, false, false);
    DrawText(call, call.screenRect, TextFit::Overflow);
}

void ImGuiBackend::DrawTexture(const GuiCall& call) {
    if (!m_FrameOpen || !call.texture)
        return;
    EnsureScreenWindow();
    if (SDL_Texture* texture = TextureOf(*call.texture)) {
        ClipScope clip(call.clipRect);
        const Rect& r = call.screenRect;
        ImGui::GetWindowDrawList()->AddImage(static_cast<ImTextureID>(texture), {r.x, r.y},
                                             {r.XMax(), r.YMax()});
    }
}

// Returns the scroll position after this frame's wheel and drag input. The value is not limited to
// the content here; only the drawn bar clamps it.
Vector2 ImGuiBackend::BeginScrollView(const GuiCall& call) {
    Vector2 scroll = call.scrollPosition;
    if (!m_FrameOpen)
        return scroll;
    EnsureScreenWindow();
    const Rect visible = Visible(call);
    const ImGuiIO& io = ImGui::GetIO();
    const Vector2 mouse{io.MousePos.x, io.MousePos.y};
    // Only the scroll view on top at the pointer scrolls: the window under the pointer must be ours.
    const bool hovered =
        visible.Contains(mouse) && ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);
    if (hovered && io.MouseWheel != 0)
        scroll.y -= io.MouseWheel * kWheelStep;
    if (hovered && io.MouseWheelH != 0)
        scroll.x += io.MouseWheelH * kWheelStep;

    // A view is recognised by its screen rectangle, and one drag is remembered at a time. When
    // views are nested, the press is kept by the one called last.
    const bool sameView = m_Drag.view == call.screenRect;
    // The press is only noted here, so a short click still reaches the button under it.
    if (ImGui::IsMouseClicked(0) && hovered) {
        m_Drag = Drag{call.screenRect, mouse, scroll, false};
    } else if (sameView && ImGui::IsMouseDown(0)) {
        const Vector2 moved = mouse - m_Drag.startMouse;
        if (!m_Drag.moving && glm::length(moved) > kDragThreshold) {
            m_Drag.moving = true;
            // The press that started the drag no longer clicks the button it began on.
            ImGui::ClearActiveID();
        }
        // Measured from where the press began, not added up frame by frame: moving 30 pixels up
        // from a scroll of 100 gives 130, so the content follows the pointer.
        if (m_Drag.moving)
            scroll = m_Drag.startScroll - moved;
    } else if (sameView && !ImGui::IsMouseDown(0)) {
        m_Drag = Drag{};
    }

    // A thin bar along the right edge shows where the view stands in its content.
    const Rect& view = call.viewRect;
    if (view.height > call.screenRect.height && call.screenRect.height > 0) {
        const float thickness = ScrollbarThickness(call.style);
        // A view 400 high over content of 1000 has share 0.4 and range 600. At a scroll of 300 the
        // offset is 0.5 * 0.6 * 400 = 120, and the bar covers 120 to 280.
        const float share = call.screenRect.height / view.height;
        const float range = std::max(1.0f, view.height - call.screenRect.height);
        const float offset = std::clamp(scroll.y / range, 0.0f, 1.0f) * (1 - share) * call.screenRect.height;
        ClipScope clip(call.clipRect);
        ImDrawList* list = ImGui::GetWindowDrawList();
        const float x = call.screenRect.XMax() - thickness;
        list->AddRectFilled({x, call.screenRect.y}, {call.screenRect.XMax(), call.screenRect.YMax()},
                            IM_COL32(0, 0, 0, 60), thickness * 0.5f);
        list->AddRectFilled(
            {x + 2, call.screenRect.y + offset},
            {call.screenRect.XMax() - 2, call.screenRect.y + offset + share * call.screenRect.height},
            IM_COL32(200, 200, 210, 170), thickness * 0.5f);
    }
    // The whole visible area counts, so a press between two buttons of the list does not reach the
    // game.
    AddInteractive(call);
    return scroll;
}

// BeginScrollView leaves nothing open in ImGui, and each control brings its own clip rectangle, so
// there is nothing to close.
void ImGuiBackend::EndScrollView(const GuiCall& /*call*/) {}

// Opens an ImGui window that stays current until EndWindow, and returns where it really stands,
// which differs from call.rect while the user drags it.
Rect ImGuiBackend::BeginWindow(const GuiCall& call) {
    if (!m_FrameOpen)
        return call.rect;
    EnsureScreenWindow();
    // The id alone names the window, so two calls with the same windowId in a frame would share
    // one ImGui window.
    const std::string name = fmt::format("##GuiWindow{}", call.windowId);
    // While the user drags the window, ImGui moves it; otherwise it stands where its caller puts it.
    ImGuiWindow* existing = ImGui::FindWindowByName(name.c_str());
    ImGuiContext& context = *ImGui::GetCurrentContext();
    const bool moving = existing && context.MovingWindow && context.MovingWindow->RootWindow == existing;
    if (!moving)
        ImGui::SetNextWindowPos({call.rect.x, call.rect.y});
    ImGui::SetNextWindowSize({std::max(1.0f, call.rect.width), std::max(1.0f, call.rect.height)});
    ImGui::Begin(name.c_str(), nullptr,
                 ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoScrollbar |
                     ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoBackground |
                     ImGuiWindowFlags_NoNav);
    // Read after Begin, so that it includes a move by the user.
    const ImVec2 position = ImGui::GetWindowPos();
    Rect placed{position.x, position.y, call.rect.width, call.rect.height};
    GuiCall drawn = call;
    drawn.screenRect = placed;
    // The window is clipped to the screen instead of call.clipRect, since it may have been dragged
    // away from the caller's rectangle.
    drawn.clipRect = Intersect(placed, Rect{0, 0, m_ScreenSize.x, m_ScreenSize.y});
    DrawBackground(drawn, false, false);
    // The title sits at the top of the window; the caller leaves room for it.
    DrawText(drawn, Rect{placed.x, placed.y + 4, placed.width, placed.height}, TextFit::Overflow);
    // The window catches presses over its whole visible area, including the gaps between its
    // controls.
    m_Interactive.push_back(drawn.clipRect);
    return placed;
}

void ImGuiBackend::EndWindow(const GuiCall& /*call*/) {
    // Mirrors the check in BeginWindow, so End runs only when Begin did.
    if (m_FrameOpen)
        ImGui::End();
}

// ---- drawing -----------------------------------------------------------------------------------------

void ImGuiBackend::RenderDrawData() {
    if (!m_HasDrawData)
        return;
    const ImDrawData* data = ImGui::GetDrawData();
    if (!data || data->CmdListsCount == 0)
        return;
    const ImVec2 origin = data->DisplayPos;
    for (int n = 0; n < data->CmdListsCount; ++n) {
        const ImDrawList* list = data->CmdLists[n];
        const ImDrawVert* vertices = list->VtxBuffer.Data;
        const ImDrawIdx* indices = list->IdxBuffer.Data;
        for (const ImDrawCmd& command : list->CmdBuffer) {
            if (command.UserCallback || command.ElemCount == 0)
                continue;
            const ImVec4 c = command.ClipRect;
            // Rounds outwards so that partly covered pixels are kept: 10.4 to 20.2 becomes 10 to
            // 21.
            const int x0 = static_cast<int>(std::floor(c.x - origin.x));
            const int y0 = static_cast<int>(std::floor(c.y - origin.y));
            const int x1 = static_cast<int>(std::ceil(c.z - origin.x));
            const int y1 = static_cast<int>(std::ceil(c.w - origin.y));
            if (x1 <= x0 || y1 <= y0)
                continue;
            const SDL_Rect clip{x0, y0, x1 - x0, y1 - y0};
            SDL_RenderSetClipRect(m_Renderer, &clip);
            // A command's indices count from its own vertex offset, so both the pointer and the
            // vertex count passed below are shifted by it.
            const ImDrawVert* first = vertices + command.VtxOffset;
            // Position, colour and texture coordinates lie interleaved in ImDrawVert, so all three
            // share its size as their stride.
            SDL_RenderGeometryRaw(
                m_Renderer, static_cast<SDL_Texture*>(command.GetTexID()), &first->pos.x, sizeof(ImDrawVert),
                reinterpret_cast<const SDL_Color*>(&first->col), sizeof(ImDrawVert), &first->uv.x,
                sizeof(ImDrawVert), list->VtxBuffer.Size - static_cast<int>(command.VtxOffset),
                indices + command.IdxOffset, static_cast<int>(command.ElemCount), sizeof(ImDrawIdx));
        }
    }
    // The clip rectangle belongs to the renderer and would otherwise cut whatever is drawn next.
    SDL_RenderSetClipRect(m_Renderer, nullptr);
}

}  // namespace Engine
