/*
 * Turns each immediate-mode GUI call into a GuiCall whose screen rectangle, clip, style, tint and
 * layer are already resolved, then passes it to the installed backend and hands the backend's
 * answer to the caller. One shared GuiState holds the backend, skin, tint and a stack of
 * coordinate groups. Controls are placed by the group on top; scroll views and windows push a
 * group for their content and pop it afterwards. BeginFrame resets the stacks and the layer
 * counter but keeps skin and tint, so it has to run before a frame's first control.
 */
#include "platform/gui/Gui.h"

#include <algorithm>
#include <vector>

#include "platform/core/Log.h"

namespace Engine {

namespace {

// The coordinate space calls are placed in: the screen, a scroll view's content, or a window.
struct Group {
    Vector2 origin{0, 0};  // screen position of the caller's (0, 0)
    Rect clip;
    int windowId = -1;
    int layer = 0;
    // Keeps EndScrollView from popping a window's group; a scroll view clears the flag in the copy
    // it pushes.
    bool isWindow = false;
};

struct GuiState {
    IDebugGuiBackend* backend = nullptr;
    GuiSkin skin;
    GuiColor backgroundColor = GuiColor::White();
    Vector2 screenSize{0, 0};
    std::vector<Group> groups;
    // Open scroll views per group, so that EndScrollView finds its BeginScrollView.
    std::vector<GuiCall> openScrollViews;
    // Layer 0 belongs to the screen, so a frame's windows count from 1.
    int nextLayer = 1;
    bool frameOpen = false;
};

GuiState& State() {
    static GuiState state;
    return state;
}

// Disjoint rectangles give a zero size instead of a negative one: spans 0..10 and 20..30 give x0 =
// 20, x1 = 10 and width max(0, -10) = 0.
Rect Intersect(Rect a, Rect b) {
    float x0 = std::max(a.x, b.x);
    float y0 = std::max(a.y, b.y);
    float x1 = std::min(a.XMax(), b.XMax());
    float y1 = std::min(a.YMax(), b.YMax());
    return Rect{x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

// Creates the screen's group on first use after BeginFrame emptied the stack, so that it takes the
// new screen size. The reference points into the vector and must not be used after a later push.
const Group& CurrentGroup() {
    GuiState& s = State();
    if (s.groups.empty())
        s.groups.push_back(Group{{0, 0}, Rect{0, 0, s.screenSize.x, s.screenSize.y}});
    return s.groups.back();
}

// Adds the group's origin to get the screen position: with origin (100, 50), a control at (10, 20)
// lands at (110, 70), while `rect` stays as given. Text and style are copied, so the record
// doesn't depend on the caller's objects.
GuiCall MakeCall(GuiCallKind kind, Rect rect, std::string_view text, const GuiStyle& style) {
    const Group& group = CurrentGroup();
    GuiCall call;
    call.kind = kind;
    call.rect = rect;
    call.screenRect = Rect{rect.x + group.origin.x, rect.y + group.origin.y, rect.width, rect.height};
    call.clipRect = group.clip;
    call.text = std::string(text);
    call.style = style;
    call.backgroundColor = State().backgroundColor;
    call.windowId = group.windowId;
    call.layer = group.layer;
    return call;
}

}  // namespace

const char* GuiCallKindName(GuiCallKind kind) {
    switch (kind) {
        case GuiCallKind::Button:
            return "Button";
        case GuiCallKind::TextField:
            return "TextField";
        case GuiCallKind::Label:
            return "Label";
        case GuiCallKind::Box:
            return "Box";
        case GuiCallKind::Texture:
            return "Texture";
        case GuiCallKind::BeginScrollView:
            return "BeginScrollView";
        case GuiCallKind::EndScrollView:
            return "EndScrollView";
        case GuiCallKind::BeginWindow:
            return "BeginWindow";
        case GuiCallKind::EndWindow:
            return "EndWindow";
    }
    // Reached only by a value that is none of the enumerators, since each case returns.
    return "Label";
}

const GuiTexture& GuiTexture::White() {
    static const GuiTexture white{"white", 4, 4, std::vector<std::uint8_t>(4 * 4 * 4, 255)};
    return white;
}

void Gui::SetBackend(IDebugGuiBackend* backend) {
    GuiState& s = State();
    s.backend = backend;
    // Drops an open frame without calling EndFrame, so the new backend isn't asked to end a frame
    // it did not begin.
    s.frameOpen = false;
}

IDebugGuiBackend* Gui::Backend() {
    return State().backend;
}

void Gui::BeginFrame(Vector2 screenSize) {
    GuiState& s = State();
    // Must come before the stacks are cleared, because EndFrame looks at them to warn about scroll
    // views left open.
    if (s.frameOpen)
        EndFrame();
    s.screenSize = screenSize;
    s.groups.clear();
    s.openScrollViews.clear();
    s.nextLayer = 1;
    if (s.backend)
        s.backend->BeginFrame(screenSize);
    s.frameOpen = true;
}

void Gui::EndFrame() {
    GuiState& s = State();
    if (!s.frameOpen)
        return;
    s.frameOpen = false;
    // Only reports the mismatch; the leftover groups stay until the next BeginFrame clears them.
    if (!s.openScrollViews.empty())
        Log::Warning("Debug GUI: BeginScrollView without EndScrollView");
    if (s.backend)
        s.backend->EndFrame();
}

GuiSkin& Gui::Skin() {
    return State().skin;
}

GuiColor Gui::BackgroundColor() {
    return State().backgroundColor;
}

void Gui::SetBackgroundColor(GuiColor color) {
    State().backgroundColor = color;
}

Vector2 Gui::CalcSize(const GuiStyle& style, std::string_view text) {
    if (IDebugGuiBackend* backend = State().backend)
        return backend->MeasureText(style, text);
    // Without a backend: half an em per character, a line 1.25 em high.
    float size = style.fontSize > 0 ? static_cast<float>(style.fontSize) : 16.0f;
    std::size_t glyphs = 0;
    // Skips UTF-8 continuation bytes (10xxxxxx), so a two-byte letter counts once. "Close" at 16
    // px measures 0.5 * 16 * 5 = 40 wide and 20 high.
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80)
            ++glyphs;
    return {0.5f * size * static_cast<float>(glyphs), 1.25f * size};
}

bool Gui::Button(Rect rect, std::string_view text, const GuiStyle* style) {
    GuiCall call = MakeCall(GuiCallKind::Button, rect, text, style ? *style : Skin().button);
    return State().backend ? State().backend->Button(call) : false;
}

std::string Gui::TextField(Rect rect, std::string_view text, const GuiStyle* style) {
    GuiCall call = MakeCall(GuiCallKind::TextField, rect, text, style ? *style : Skin().textField);
    return State().backend ? State().backend->TextField(call) : std::string(text);
}

void Gui::Label(Rect rect, std::string_view text, const GuiStyle* style) {
    GuiCall call = MakeCall(GuiCallKind::Label, rect, text, style ? *style : Skin().label);
    if (State().backend)
        State().backend->Label(call);
}

void Gui::Box(Rect rect, std::string_view text, const GuiStyle* style) {
    GuiCall call = MakeCall(GuiCallKind::Box, rect, text, style ? *style : Skin().box);
    if (State().backend)
        State().backend->Box(call);
}

void Gui::DrawTexture(Rect rect, const GuiTexture& texture) {
    GuiCall call = MakeCall(GuiCallKind::Texture, rect, {}, GuiStyle{});
    call.texture = &texture;
    if (State().backend)
        State().backend->DrawTexture(call);
}

Vector2 Gui::BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect) {
    GuiState& s = State();
    GuiCall call = MakeCall(GuiCallKind::BeginScrollView, position, {}, Skin().verticalScrollbar);
    call.viewRect = viewRect;
    call.scrollPosition = scrollPosition;
    Vector2 scroll = s.backend ? s.backend->BeginScrollView(call) : scrollPosition;
    // Content smaller than the view gives a limit of 0, which pins the scroll there and keeps the
    // clamp's bounds in order. Content 1000 high in a view 300 high turns a scroll of 900 into
    // 700.
    Vector2 maxScroll{std::max(0.0f, viewRect.width - position.width),
                      std::max(0.0f, viewRect.height - position.height)};
    scroll = glm::clamp(scroll, Vector2{0, 0}, maxScroll);

    const Group& outer = CurrentGroup();
    Group inner = outer;
    inner.isWindow = false;
    // Chosen so that the content point at viewRect's corner plus the scroll falls on the view's
    // corner: a view at screen y 100 with viewRect.y 0 and scroll 40 gets origin y 60, so content
    // y 40 shows at 100.
    inner.origin =
        Vector2{call.screenRect.x - viewRect.x - scroll.x, call.screenRect.y - viewRect.y - scroll.y};
    // Content taller than the view shares its width with the vertical bar, which it never runs under.
    Rect contentArea = call.screenRect;
    if (viewRect.height > position.height)
        contentArea.width = std::max(0.0f, contentArea.width - ScrollbarThickness(call.style));
    // Intersecting with the outer clip keeps a nested view inside the one around it. `outer`
    // refers into s.groups, so it has to be read before the push below.
    inner.clip = Intersect(outer.clip, contentArea);
    s.groups.push_back(inner);
    s.openScrollViews.push_back(std::move(call));
    return scroll;
}

void Gui::EndScrollView() {
    GuiState& s = State();
    // The size check keeps the screen's group on the stack, and the window check stops a window's
    // content from closing a scroll view opened outside that window.
    if (s.openScrollViews.empty() || s.groups.size() < 2 || s.groups.back().isWindow) {
        Log::Warning("Debug GUI: EndScrollView without BeginScrollView");
        return;
    }
    GuiCall begin = std::move(s.openScrollViews.back());
    s.openScrollViews.pop_back();
    // Popped before MakeCall, so that begin.rect is placed by the group the view was opened in and
    // the end call gets the same screen rectangle as the begin call.
    s.groups.pop_back();
    GuiCall call = MakeCall(GuiCallKind::EndScrollView, begin.rect, {}, begin.style);
    call.viewRect = begin.viewRect;
    if (s.backend)
        s.backend->EndScrollView(call);
}

// Runs `draw` synchronously between the backend's BeginWindow and EndWindow. The record is filled
// by hand because MakeCall would add the current group's origin and clip.
Rect Gui::Window(int id, Rect rect, const std::function<void(int)>& draw, std::string_view title,
                 const GuiStyle* style) {
    GuiState& s = State();
    const Rect screen{0, 0, s.screenSize.x, s.screenSize.y};
    // A window is placed on the screen itself, not in the scroll view that happens to be open.
    GuiCall call;
    call.kind = GuiCallKind::BeginWindow;
    call.rect = rect;
    call.screenRect = rect;
    call.clipRect = Intersect(screen, rect);
    call.text = std::string(title);
    call.style = style ? *style : Skin().window;
    call.backgroundColor = s.backgroundColor;
    call.windowId = id;
    call.layer = s.nextLayer++;
    // The content follows the window where the backend put it (a dragged window moves).
    const Rect placed = s.backend ? s.backend->BeginWindow(call) : rect;

    Group window;
    window.origin = Vector2{placed.x, placed.y};
    // Clipped to the screen and not to the group below, so a window opened inside a scroll view
    // isn't cut off by it.
    window.clip = Intersect(screen, placed);
    window.windowId = id;
    window.layer = call.layer;
    window.isWindow = true;
    CurrentGroup();  // the screen's group stays below the window
    // Both depths are taken before the window's group is pushed, so the unwinding after `draw`
    // stops at what was open outside the window.
    const std::size_t depth = s.groups.size();
    const std::size_t openViews = s.openScrollViews.size();
    s.groups.push_back(window);
    if (draw)
        draw(id);
    // Scroll views left open inside the window end with it.
    while (s.openScrollViews.size() > openViews)
        EndScrollView();
    s.groups.resize(depth);

    // The begin record is reused, so both calls carry the same id, layer and style.
    call.kind = GuiCallKind::EndWindow;
    call.screenRect = placed;
    if (s.backend)
        s.backend->EndWindow(call);
    return placed;
}

// Only opens the frame. It is closed by the host's EndFrame or, failing that, by the next
// BeginFrame.
void GuiSystem::Draw() {
    const ScreenState& screen = m_World.GetScreen();
    Gui::BeginFrame(Vector2{static_cast<float>(screen.width), static_cast<float>(screen.height)});
}

}  // namespace Engine
