#pragma once
// A rising popup: it shows itself, rises 200 units in local y over one second, hides and reports
// completion; over the second half of the rise its text and coin fade out, so that many popups at once
// leave the newest readable. The game controller shows the rating word with one; the effect spawner
// shows a coin where an enemy fell with copies of one. On a screen-space canvas local y grows upwards,
// so it rises.

#include <functional>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Tween.h"

namespace Engine {
class Text;
class Image;
}  // namespace Engine

namespace ArmyBattle {

class EffectCoin final : public Engine::Component {
public:
    Engine::Text* labelText = nullptr;   // set in the scene or template; the popup's text
    Engine::Image* coinImage = nullptr;  // set in the scene or template; may be none
    std::function<void()> onComplete;    // called when a rise ends; may be empty
    Engine::TweenHandle moveTween;       // the current rise

    /// Runs one rise from the start position; a rise already running is killed without completing.
    void ShowEffect();
    /// Puts the popup back at its start position.
    void ResetPosition();
    void Update() override;

private:
    Engine::Vector3 m_OriginalPosition{0, 0, 0};  // the start of every rise, fixed by the first one
    // The text's and the coin's own opacity, taken at the first rise; the fade scales them.
    float m_LabelAlpha = -1;
    float m_CoinAlpha = -1;
};

}  // namespace ArmyBattle
