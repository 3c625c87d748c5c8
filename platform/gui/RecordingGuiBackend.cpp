/*
 * Keeps the GUI calls of one frame and turns input from a test into actions for the frame after
 * it. The input methods look for a target in m_Calls, and Queue notes its kind, its screen
 * rectangle and its place among equal calls. BeginFrame empties the record and makes the queued
 * actions active; the control calls that follow go through Record to find an action meant for
 * them. Input therefore has to be asked for after a frame was drawn and before the next
 * BeginFrame, which also ends the life of pointers into m_Calls.
 */
#include "platform/gui/RecordingGuiBackend.h"

#include <algorithm>

#include "platform/gui/Gui.h"

namespace Engine {

namespace {
// Without an overlap the size is clamped to 0 instead of going negative: x 0 to 50 clipped to 80
// to 100 gives x0 = 80, x1 = 50 and width 0.
Rect Visible(const GuiCall& call) {
    const Rect& a = call.screenRect;
    const Rect& b = call.clipRect;
    float x0 = std::max(a.x, b.x);
    float y0 = std::max(a.y, b.y);
    float x1 = std::min(a.XMax(), b.XMax());
    float y1 = std::min(a.YMax(), b.YMax());
    return Rect{x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

bool IsPressable(const GuiCall& call) {
    return call.kind == GuiCallKind::Button || call.kind == GuiCallKind::TextField;
}
bool IsTextField(const GuiCall& call) {
    return call.kind == GuiCallKind::TextField;
}
bool IsScrollView(const GuiCall& call) {
    return call.kind == GuiCallKind::BeginScrollView;
}
}  // namespace

RecordingGuiBackend::RecordingGuiBackend(World& world) {
    Gui::SetBackend(this);
    world.GetSystem<GuiSystem>();
}

RecordingGuiBackend::~RecordingGuiBackend() {
    // Leaves a backend that was installed later in place.
    if (Gui::Backend() == this)
        Gui::SetBackend(nullptr);
}

std::vector<const GuiCall*> RecordingGuiBackend::CallsOf(GuiCallKind kind) const {
    std::vector<const GuiCall*> result;
    for (const GuiCall& call : m_Calls)
        if (call.kind == kind)
            result.push_back(&call);
    return result;
}

const GuiCall* RecordingGuiBackend::Find(GuiCallKind kind, std::string_view text) const {
    for (const GuiCall& call : m_Calls)
        if (call.kind == kind && call.text == text)
            return &call;
    return nullptr;
}

// On equal layers `>=` lets the later call win: of matches on layers 0, 1 and 1 the third is
// taken. The second pass uses a strict `>`, so a window does not hide controls of its own layer.
const GuiCall* RecordingGuiBackend::TopmostAt(Vector2 point, bool (*accepts)(const GuiCall&)) const {
    const GuiCall* best = nullptr;
    for (const GuiCall& call : m_Calls) {
        if (!accepts(call) || !Visible(call).Contains(point))
            continue;
        // Later calls are drawn above earlier ones, and windows above the screen's controls.
        if (!best || call.layer >= best->layer)
            best = &call;
    }
    // A control under a window drawn later is hidden by it.
    if (best)
        for (const GuiCall& call : m_Calls)
            if (call.kind == GuiCallKind::BeginWindow && call.layer > best->layer &&
                Visible(call).Contains(point))
                return nullptr;
    return best;
}

// `target` must be an element of m_Calls, because the loop stops at its address. Kind and
// rectangle may fit several calls, so the equal ones before it are counted: the third of three
// gets occurrence 2.
void RecordingGuiBackend::Queue(ActionKind kind, const GuiCall& target, std::string text, Vector2 delta) {
    int occurrence = 0;
    for (const GuiCall& call : m_Calls) {
        if (&call == &target)
            break;
        if (call.kind == target.kind && call.screenRect == target.screenRect)
            ++occurrence;
    }
    m_Queued.push_back(Action{kind, target.kind, target.screenRect, occurrence, std::move(text), delta});
}

bool RecordingGuiBackend::ReleasePointerAt(Vector2 point) {
    const GuiCall* target = TopmostAt(point, IsPressable);
    if (!target)
        return false;
    // Releasing over a text field only focuses it.
    if (target->kind == GuiCallKind::Button)
        Queue(ActionKind::Press, *target, {}, {});
    return true;
}

// Goes by caption alone, so a button that is clipped away can be pressed too.
bool RecordingGuiBackend::PressButton(std::string_view caption) {
    const GuiCall* target = Find(GuiCallKind::Button, caption);
    if (!target)
        return false;
    Queue(ActionKind::Press, *target, {}, {});
    return true;
}

bool RecordingGuiBackend::TypeText(Vector2 point, std::string_view text) {
    const GuiCall* target = TopmostAt(point, IsTextField);
    if (!target)
        return false;
    Queue(ActionKind::Type, *target, std::string(text), {});
    return true;
}

bool RecordingGuiBackend::ScrollAt(Vector2 point, Vector2 delta) {
    const GuiCall* target = nullptr;
    for (const GuiCall& call : m_Calls)
        if (IsScrollView(call) && Visible(call).Contains(point) && (!target || call.layer >= target->layer))
            target = &call;
    if (!target)
        return false;
    Queue(ActionKind::Scroll, *target, {}, delta);
    return true;
}

void RecordingGuiBackend::BeginFrame(Vector2 /*screenSize*/) {
    m_Calls.clear();
    // Input queued while this frame is drawn waits for the next one. An action whose control is
    // not drawn in this frame is dropped here one frame later.
    m_Active = std::move(m_Queued);
    m_Queued.clear();
    m_Occurrences.assign(m_Active.size(), 0);
}

// Each action has its own counter in m_Occurrences, which must go up for every matching call, even
// after a hit. If two actions aim at one call, the one queued first is returned.
const RecordingGuiBackend::Action* RecordingGuiBackend::Record(GuiCall& call) {
    const Action* hit = nullptr;
    for (std::size_t i = 0; i < m_Active.size(); ++i) {
        const Action& action = m_Active[i];
        if (action.target != call.kind || !(action.screenRect == call.screenRect))
            continue;
        if (m_Occurrences[i]++ == action.occurrence && !hit)
            hit = &action;
    }
    return hit;
}

// Counts UTF-8 characters by skipping continuation bytes (binary 10xxxxxx). "Café" at size 20 has
// 5 bytes but 4 glyphs and measures 40 by 25.
Vector2 RecordingGuiBackend::MeasureText(const GuiStyle& style, std::string_view text) {
    float size = style.fontSize > 0 ? static_cast<float>(style.fontSize) : 16.0f;
    std::size_t glyphs = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80)
            ++glyphs;
    return {0.5f * size * static_cast<float>(glyphs), 1.25f * size};
}

bool RecordingGuiBackend::Button(const GuiCall& call) {
    GuiCall recorded = call;
    const Action* action = Record(recorded);
    recorded.activated = action && action->kind == ActionKind::Press;
    m_Calls.push_back(std::move(recorded));
    // `recorded` has been moved from, so the flag is read from the stored call.
    return m_Calls.back().activated;
}

std::string RecordingGuiBackend::TextField(const GuiCall& call) {
    GuiCall recorded = call;
    const Action* action = Record(recorded);
    // The record keeps the text as passed in; the typed text goes back in the return value.
    std::string result = call.text;
    if (action && action->kind == ActionKind::Type) {
        result += action->text;
        recorded.activated = true;
    }
    m_Calls.push_back(std::move(recorded));
    return result;
}

Vector2 RecordingGuiBackend::BeginScrollView(const GuiCall& call) {
    GuiCall recorded = call;
    const Action* action = Record(recorded);
    Vector2 scroll = call.scrollPosition;
    if (action && action->kind == ActionKind::Scroll) {
        scroll += action->delta;
        recorded.activated = true;
    }
    m_Calls.push_back(std::move(recorded));
    return scroll;
}

// Dragging is not played back, so the window stays where the caller put it.
Rect RecordingGuiBackend::BeginWindow(const GuiCall& call) {
    m_Calls.push_back(call);
    return call.rect;
}

}  // namespace Engine
