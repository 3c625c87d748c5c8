#include "game/EffectCoin.h"

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"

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
    GetGameObject().SetActive(true);
    float top = transform.LocalPosition().y + kRise;
    moveTween = Engine::Tween::LocalMoveY(transform, top, kRiseSeconds).OnComplete([this] {
        GetGameObject().SetActive(false);
        if (onComplete)
            onComplete();
    });
}

void EffectCoin::ResetPosition() {
    GetTransform().SetLocalPosition(m_OriginalPosition);
}

}  // namespace ArmyBattle
