#pragma once
// The UI event system of one world: at the start of each frame it lays every Canvas out for the
// current screen and turns the pointer's press and release into button clicks. The topmost widget under
// the pointer that takes pointers decides: when it is a button (or lies inside one), a press arms that
// button and a release over the same button clicks it. Switched off, or while a layer covers the scene
// (World::PointerCovered), it ignores pointers altogether and disarms a held press.

#include <vector>

#include "platform/core/Object.h"
#include "platform/core/World.h"

namespace Engine {

class Button;
class Canvas;
class Widget;

class EventSystem final : public WorldSystem {
public:
    explicit EventSystem(World& world) : m_World(world) {}

    void OnInput() override;

    bool Enabled() const { return m_Enabled; }
    void SetEnabled(bool enabled);

    /// Widgets on active objects below a canvas, in drawing order (the last is on top).
    std::vector<Widget*> WidgetsInDrawOrder() const;
    /// The topmost widget at `screenPoint` that takes pointers, or nullptr.
    Widget* HitTest(Vector2 screenPoint) const;

private:
    friend class Canvas;
    Button* ButtonAt(Vector2 screenPoint) const;
    void Disarm();

    World& m_World;
    std::vector<Canvas*> m_Canvases;
    Ref<Button> m_Armed;
    bool m_Enabled = true;
};

}  // namespace Engine
