#include "game/HeathBar.h"

#include "platform/core/Transform.h"

namespace ArmyBattle {

void HeathBar::Awake() {
    Engine::Transform& transform = GetTransform();
    m_InitPosition = transform.LocalPosition();
    m_InitScale = transform.LocalScale();
    m_InitRotation = transform.EulerAngles();
    m_InitRotationQuaternion = transform.Rotation();
}

void HeathBar::SetPercentage(float percentage) {
    m_Percentage = percentage;
    Apply();
}

void HeathBar::Update() {
    Engine::Transform& transform = GetTransform();
    Engine::Quaternion parent =
        transform.Parent() ? transform.Parent()->Rotation() : Engine::kQuaternionIdentity;
    if (parent != m_LastParentRotation) {
        transform.SetLocalRotation(glm::inverse(parent) * m_InitRotationQuaternion);
        m_LastParentRotation = parent;
    }
    Apply();
}

// The shift runs along the bar's own right, the remembered world orientation's, not the unit's: a bar
// on a turned unit (an enemy faces the other way) then still narrows towards its right end and stays
// centred over its unit.
void HeathBar::Apply() {
    Engine::Transform& transform = GetTransform();
    const Engine::Quaternion parent =
        transform.Parent() ? transform.Parent()->Rotation() : Engine::kQuaternionIdentity;
    const Engine::Vector3 right = glm::inverse(parent) * m_InitRotationQuaternion * Engine::Vector3{1, 0, 0};
    transform.SetLocalPosition(Engine::Vector3{0, m_InitPosition.y, m_InitPosition.z} +
                               right * ((1 - m_Percentage) * 1.5f));
    transform.SetLocalScale({m_InitScale.x * m_Percentage, m_InitScale.y, m_InitScale.z});
}

}  // namespace ArmyBattle
