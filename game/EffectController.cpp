#include "game/EffectController.h"

#include <algorithm>

#include "game/EffectCoin.h"
#include "game/GameSound.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"

namespace ArmyBattle {

namespace {
constexpr Engine::Vector3 kAboveTheBody{0, 100, 0};
}  // namespace

void EffectController::StartEffectCoin(Engine::Vector3 position) {
    PlaySoundAt(SoundEffect::Coin, position);
    if (!effectCoinList.empty()) {
        EffectCoin* popup = effectCoinList.front();
        popup->GetTransform().SetPosition(position + kAboveTheBody);
        popup->ShowEffect();
        return;
    }
    Engine::GameObject& copy = coinPopupTemplate.Instantiate();
    copy.GetTransform().SetParent(&GetTransform(), true);
    // Keeping the world position keeps the copy's world scale of 1 as well (screen pixels); sized in
    // canvas units instead, the popup grows and shrinks with the screen like the rest of the interface.
    copy.GetTransform().SetLocalScale({1, 1, 1});
    auto* popup = copy.GetComponent<EffectCoin>();
    if (!popup) {
        Engine::Destroy(copy);
        return;
    }
    popup->onComplete = [this, popup] {
        Engine::Destroy(popup->GetGameObject());
        std::erase(effectCoinListActive, popup);
    };
    popup->GetTransform().SetPosition(position + kAboveTheBody);
    popup->ShowEffect();
    effectCoinListActive.push_back(popup);
}

}  // namespace ArmyBattle
