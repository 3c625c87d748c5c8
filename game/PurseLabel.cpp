#include "game/PurseLabel.h"

#include <algorithm>
#include <limits>

#include "game/GameController.h"
#include "platform/core/World.h"
#include "platform/world/Widget.h"

namespace ArmyBattle {

void PurseLabel::Awake() {
    m_GameController = GetWorld().FindObjectOfType<GameController>(true);
}

void PurseLabel::Update() {
    if (!m_GameController || !label)
        return;
    // The purse saturates at the 32-bit limit, and so does what it would become.
    const std::int64_t amount =
        std::min<std::int64_t>(std::int64_t{m_GameController->currentLevelMoney} * multiplier,
                               std::numeric_limits<std::int32_t>::max());
    label->text = prefix + std::to_string(amount);
}

}  // namespace ArmyBattle
