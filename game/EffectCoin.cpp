/*
 * Animates a popup with two clocks that start together: a tween moves it upwards, while Update
 * counts m_Elapsed and Show derives opacity and scale from it. ShowEffect must run first, because
 * Update does nothing until the original look is recorded.
 */
#include "game/EffectCoin.h"

#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/world/Widget.h"

namespace ArmyBattle {

namespace {
constexpr float kRise = 200;
constexpr float kRiseSeconds = 1;
// Within the rise: a pop in (grown past its size, then settled), opaque most of the way, faded at the
// end.
constexpr float kPopSeconds = 0.12f;
constexpr float kSettleSeconds = 0.1f;
constexpr float kPopFrom = 0.6f;
constexpr float kPopPeak = 1.15f;
constexpr float kFadeFrom = 0.7f;

float PopScale(float elapsed) {
    // At 0.06 seconds the factor is 0.6 + 0.55 / 2 = 0.875, at 0.17 it is 1.075, and from 0.22 on
    // it is 1.
    if (elapsed < kPopSeconds)
        return kPopFrom + (kPopPeak - kPopFrom) * elapsed / kPopSeconds;
    if (elapsed < kPopSeconds + kSettleSeconds)
        return kPopPeak + (1 - kPopPeak) * (elapsed - kPopSeconds) / kSettleSeconds;
    return 1;
}
}  // namespace

void EffectCoin::ShowEffect() {
    // Otherwise the old rise's completion would hide the restarted popup midway.
    if (moveTween.IsActive())
        moveTween.Kill();
    Engine::Transform& transform = GetTransform();
    if (Engine::Approximately(m_OriginalPosition, Engine::Vector3{0, 0, 0}))
        m_OriginalPosition = transform.LocalPosition();
    transform.SetLocalPosition(m_OriginalPosition);
    // Recorded once, since Show overwrites these values; -1 marks them as not yet taken.
    if (m_LabelAlpha < 0) {
        m_LabelAlpha = labelText ? labelText->color.a : 1;
        m_CoinAlpha = coinImage ? coinImage->color.a : 1;
        m_Scale = transform.LocalScale();
    }
    m_Elapsed = 0;
    Show();
    GetGameObject().SetActive(true);
    float top = transform.LocalPosition().y + kRise;
    moveTween = Engine::Tween::LocalMoveY(transform, top, kRiseSeconds).OnComplete([this] {
        GetGameObject().SetActive(false);
        // Called last, as the handler may destroy this popup.
        if (onComplete)
            onComplete();
    });
}

void EffectCoin::Update() {
    if (m_LabelAlpha < 0)
        return;
    m_Elapsed += Engine::Time::DeltaTime();
    Show();
}

void EffectCoin::Show() {
    // Stays 1 until 0.7 seconds; at 0.85 it is 0.15 / 0.3 = 0.5.
    const float fade = std::clamp((kRiseSeconds - m_Elapsed) / (kRiseSeconds - kFadeFrom), 0.0f, 1.0f);
    if (labelText)
        labelText->color.a = m_LabelAlpha * fade;
    if (coinImage)
        coinImage->color.a = m_CoinAlpha * fade;
    const float pop = PopScale(m_Elapsed);
    GetTransform().SetLocalScale({m_Scale.x * pop, m_Scale.y * pop, m_Scale.z});
}

void EffectCoin::ResetPosition() {
    GetTransform().SetLocalPosition(m_OriginalPosition);
}

}  // namespace ArmyBattle
