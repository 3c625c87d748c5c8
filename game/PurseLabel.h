#pragma once
// A text that shows the level's purse as the result screen offers it: the purse times `multiplier`
// after `prefix` ("×3 → 54", "+18"). It follows the purse every frame, so it is right whatever changed
// it (a kill, the tripling reward, a new level). The purse's own text stays the game controller's.

#include <cstdint>
#include <string>

#include "platform/core/Component.h"

namespace Engine {
class Text;
}

namespace ArmyBattle {

class GameController;

class PurseLabel final : public Engine::Component {
public:
    Engine::Text* label = nullptr;  // set in the scene
    std::string prefix;
    std::int32_t multiplier = 1;

    void Update() override;

protected:
    void Awake() override;

private:
    GameController* m_GameController = nullptr;
};

}  // namespace ArmyBattle
