/*
 * Draws a unit's health as a bar that shrinks and shifts with the fraction, while cancelling the
 * unit's turning. Awake records the starting transform, from which each later write is computed
 * afresh, so errors do not build up. It must run before SetPercentage, which uses the recorded
 * values.
 */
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
        // World rotation is parent times local, so the parent's inverse cancels its turn.
        transform.SetLocalRotation(glm::inverse(parent) * m_InitRotationQuaternion);
        m_LastParentRotation = parent;
    }
    Apply();
}

void HeathBar::Apply() {
    Engine::Transform& transform = GetTransform();
    // The initial x is replaced, not added to: at 0.25 the bar sits at 1.125.
    transform.SetLocalPosition({(1 - m_Percentage) * 1.5f, m_InitPosition.y, m_InitPosition.z});
    transform.SetLocalScale({m_InitScale.x * m_Percentage, m_InitScale.y, m_InitScale.z});
}

void HeathBarHolder::Awake() {
    m_InitRotation = GetTransform().Rotation();
}

void HeathBarHolder::LateUpdate() {
    Engine::Transform& transform = GetTransform();
    const Engine::Quaternion parent =
        transform.Parent() ? transform.Parent()->Rotation() : Engine::kQuaternionIdentity;
    if (parent == m_LastParentRotation)
        return;
    transform.SetLocalRotation(glm::inverse(parent) * m_InitRotation);
    m_LastParentRotation = parent;
}

}  // namespace ArmyBattle
