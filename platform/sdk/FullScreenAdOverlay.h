#pragma once
// The full-screen ad that the ad-mediation SDK puts over the scene while an interstitial or rewarded
// ad plays. Its state is plain so that a renderer can draw it: what plays, how long is left, and the
// close button, which appears once the ad may be closed and closes it on a tap (press and release
// inside it). While it is up it covers the scene's pointer (World::AddPointerCover): as on a phone,
// taps on the ad never reach the game beneath.
//
// Geometry is on the 1080 x 1920 reference canvas, origin top left, y down, stretched over the whole
// screen; pointer positions (screen pixels from the bottom left) are converted with the screen's size.

#include <functional>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace Engine {

enum class FullScreenAdKind { Interstitial, Rewarded };

struct FullScreenAdState {
    FullScreenAdKind kind = FullScreenAdKind::Interstitial;
    std::string adUnitId;
    float durationSeconds = 0;    // playing time of the ad
    float closeAfterSeconds = 0;  // the close button appears this long after the start
    float remainingSeconds = 0;   // playing time left, 0 once it played to its end
    bool canClose = false;        // the close button is shown and answers taps
    bool playedToEnd = false;
    Rect closeButton{};  // reference canvas
};

class FullScreenAdOverlay final : public Component {
public:
    static constexpr float kCanvasWidth = 1080;
    static constexpr float kCanvasHeight = 1920;
    /// The close button's place on the reference canvas: top right, clear of the status bar.
    static constexpr Rect kCloseButton{950, 60, 100, 100};

    struct Callbacks {
        std::function<void()> playedToEnd;  // once, when the playing time has run out
        std::function<void()> closed;       // once, when the overlay closes
    };

    /// `state.kind`, `adUnitId`, `durationSeconds` and `closeAfterSeconds` describe the ad; the rest is
    /// derived. With `autoClose` the overlay closes by itself once it played to its end.
    FullScreenAdOverlay(FullScreenAdState state, bool autoClose, Callbacks callbacks);

    const FullScreenAdState& State() const { return m_State; }
    bool IsClosed() const { return m_Closed; }
    /// Closes the ad now (as the close button does, but whether or not it may close yet): the object is
    /// destroyed at the end of the frame. A second call does nothing.
    void Close();

    /// A screen point (pixels, bottom-left origin) on the reference canvas of the current screen.
    static Vector2 ScreenToCanvas(Vector2 screenPoint);
    /// A reference-canvas point as screen pixels from the bottom left.
    static Vector2 CanvasToScreen(Vector2 canvasPoint);

    void Update() override;

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void Refresh();
    void Uncover();

    FullScreenAdState m_State;
    bool m_AutoClose;
    Callbacks m_Callbacks;
    double m_StartRealtime = 0;
    bool m_PressedOnClose = false;
    bool m_Closed = false;
    bool m_Covering = false;
};

}  // namespace Engine
