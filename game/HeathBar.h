#pragma once
// The health bar each unit carries: it shows a fraction by narrowing and shifting to the right, and it
// keeps the world orientation it had when created while the unit turns beneath it.

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace ArmyBattle {

class HeathBar final : public Engine::Component {
public:
    /// Shows `percentage` of the full width: the bar moves (1 - p) * 1.5 along its own right (from local
    /// x 0 and its initial y and z), x scale = initial x scale * p. Any value is applied as given (0
    /// gives zero width, a negative value mirrors the bar).
    void SetPercentage(float percentage);
    float Percentage() const { return m_Percentage; }

    void Update() override;

protected:
    void Awake() override;

private:
    void Apply();

    float m_Percentage = 1;
    Engine::Vector3 m_InitPosition{0, 0, 0};                  // local position when created
    Engine::Vector3 m_InitScale{1, 1, 1};                     // local scale when created
    Engine::Vector3 m_InitRotation{0, 0, 0};                  // world rotation (Euler degrees) when created
    Engine::Quaternion m_InitRotationQuaternion{1, 0, 0, 0};  // the same, converted once for every frame
    // The parent's world rotation when the bar's rotation was last restored: while the unit has not
    // turned since, the bar still holds the remembered world rotation and nothing needs writing.
    Engine::Quaternion m_LastParentRotation{0, 0, 0, 0};
};

}  // namespace ArmyBattle
