/*
 * Moves a popup up with a tween while Update derives its opacity from the height reached, so the
 * fade needs no timer of its own.
 */
#include "game/EffectCoin.h"

#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/world/Widget.h"

namespace ArmyBattle {

namespace {
constexpr float kRise = 200;
constexpr float kRiseSeconds = 1;
}  // namespace

void EffectCoin::ShowEffect() {
    if (moveTween.IsActive())
        moveTween.Kill();
    Engine::Transform& transform = GetTransform();
    if (Engine::Approximately(m_OriginalPosition, Engine::Vector3{0, 0, 0}))
        m_OriginalPosition = transform.LocalPosition();
    transform.SetLocalPosition(m_OriginalPosition);
    // Taken only once, since a later rise would find the colours already faded.
    if (m_LabelAlpha < 0) {
        m_LabelAlpha = labelText ? labelText->color.a : 1;
        m_CoinAlpha = coinImage ? coinImage->color.a : 1;
    }
    // Back at the start, this restores full opacity before the popup is shown again.
    Update();
    GetGameObject().SetActive(true);
    float top = transform.LocalPosition().y + kRise;
    moveTween = Engine::Tween::LocalMoveY(transform, top, kRiseSeconds).OnComplete([this] {
        // Hidden before the callback, which may destroy the popup.
        GetGameObject().SetActive(false);
        if (onComplete)
            onComplete();
    });
}

void EffectCoin::Update() {
    if (m_LabelAlpha < 0)
        return;
    const float risen = (GetTransform().LocalPosition().y - m_OriginalPosition.y) / kRise;
    // Full up to half the rise, then falling: at 0.75 it is 2 - 1.5 = 0.5.
    const float fade = std::clamp(2 - 2 * risen, 0.0f, 1.0f);
    if (labelText)
        labelText->color.a = m_LabelAlpha * fade;
    if (coinImage)
        coinImage->color.a = m_CoinAlpha * fade;
}

void EffectCoin::ResetPosition() {
    GetTransform().SetLocalPosition(m_OriginalPosition);
}

}  // namespace ArmyBattle
