#pragma once
// The health bar each unit carries: it shows a fraction by narrowing and shifting to the right, and it
// keeps the world orientation it had when created while the unit turns beneath it.

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace ArmyBattle {

class HeathBar final : public Engine::Component {
public:
    /// Shows `percentage` of the full width: local position = ((1 - p) * 1.5, initial y, initial z), x
    /// scale = initial x scale * p. Any value is applied as given (0 gives zero width, a negative value
    /// mirrors the bar). The shift is along the parent's x: a bar that must narrow towards the screen's
    /// right hangs under a HeathBarHolder.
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

/// The health bar's parent in the unit template: it keeps the world rotation it had when created (the
/// template's upright one, whose +x is the screen's right) while its unit turns, so the bar's shift
/// along its parent's x narrows it towards the screen's right on a unit facing either way. Restored
/// after the units have moved and turned, before anything is drawn.
class HeathBarHolder final : public Engine::Component {
public:
    void LateUpdate() override;

protected:
    void Awake() override;

private:
    Engine::Quaternion m_InitRotation{1, 0, 0, 0};  // world rotation when created
    // The parent's world rotation when the holder's was last restored; nothing to write while it holds.
    Engine::Quaternion m_LastParentRotation{0, 0, 0, 0};
};

}  // namespace ArmyBattle
