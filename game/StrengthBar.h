#pragma once
// The strength meter: a needle that sweeps across a horizontal bar every frame until the game
// controller freezes it. Its position reads as a fraction, 0 at the bar's centre and 1 at either end;
// its colour shows the zone it is in. The needle and the left marker share a parent, whose local units
// are the bar's units (canvas units in the game scene).

#include <cstdint>

#include "platform/core/Component.h"

namespace Engine {
class Transform;
class Image;
}  // namespace Engine

namespace ArmyBattle {

class StrengthBar final : public Engine::Component {
public:
    // ---- set in the scene --------------------------------------------------------------------------
    Engine::Transform* arrow = nullptr;          // the needle; its object carries an image
    Engine::Transform* transformLeft = nullptr;  // the left end; its (negative) local x is the limit

    bool isActive = true;             // the needle moves while true
    std::int32_t direction = 1;       // +1 moving right, -1 moving left
    Engine::Image* _image = nullptr;  // the needle's image, found before the first frame
    float barSpeed = 15;              // bar units per frame

    /// |needle x / left marker x|: 0 at the centre, 1 at either limit, up to one step more past it.
    float percentage() const;

    void Update() override;

protected:
    void Start() override;
};

}  // namespace ArmyBattle
