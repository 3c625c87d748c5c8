/*
 * Moves the needle by a fixed step per Update, turns it round at the limits and colours it by its
 * distance from the centre. Clearing isActive freezes position and colour together, so
 * percentage() then stays put.
 */
#include "game/StrengthBar.h"

#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/world/Button.h"
#include "platform/world/Color.h"
#include "platform/world/Widget.h"

namespace ArmyBattle {

namespace {
// Zone colours of the needle, by distance from the bar's centre in bar units (not scaled with length).
constexpr float kOrangeFrom = 23;
constexpr float kYellowFrom = 98;
constexpr Engine::Color kRed{1, 0, 0, 1};
constexpr Engine::Color kOrange{1, 0.6f, 0, 1};
constexpr Engine::Color kYellow{1, 235.0f / 255.0f, 4.0f / 255.0f, 1};
}  // namespace

float StrengthBar::percentage() const {
    return std::fabs(arrow->LocalPosition().x / transformLeft->LocalPosition().x);
}

// Sets the needle moving even if isActive was cleared before Start.
void StrengthBar::Start() {
    _image = arrow->GetGameObject().GetComponent<Engine::Image>();
    isActive = true;
}

void StrengthBar::Update() {
    if (!isActive)
        return;
    Engine::Vector3 position = arrow->LocalPosition();
    position.x += barSpeed * static_cast<float>(direction);
    arrow->SetLocalPosition(position);

    float left = transformLeft->LocalPosition().x;
    // The turn comes after the step: with a limit of 100 and steps of 15 from 0, the needle
    // reaches 105, then returns to 90.
    if (position.x > -left)
        direction = -1;
    else if (position.x < left)
        direction = 1;

    float distance = std::fabs(position.x);
    if (_image)
        _image->color = distance < kOrangeFrom ? kRed : distance < kYellowFrom ? kOrange : kYellow;
}

}  // namespace ArmyBattle
