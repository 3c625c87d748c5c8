/*
 * Maintains the transform tree and converts points, rotations and scales between local and world
 * space. Only local values are stored; world values are computed on each call by walking up the
 * parents, so moving a parent needs no update below it, but deep trees cost more to read. World
 * setters convert through the parent and store a local value. A child's parent pointer and its
 * entry in the parent's list form one link and must change together.
 */
#include "platform/core/Transform.h"

#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/SlotPool.h"
#include "platform/core/World.h"

namespace Engine {

using TransformPool = SlotPool<Transform>;

void* Transform::operator new(std::size_t /*size: a Transform's, the class is final*/) {
    return TransformPool::Allocate();
}
void Transform::operator delete(void* pointer) {
    TransformPool::Free(pointer);
}

Transform::Transform() {
    m_IsTransform = true;
}

void Transform::DetachFromParent() {
    if (!m_Parent)
        return;
    // A child is listed once: found, the rest moves up in one block (an army of thousands leaves its
    // group in the order it joined, each from the front).
    auto& siblings = m_Parent->m_Children;
    if (auto listed = std::find(siblings.begin(), siblings.end(), this); listed != siblings.end())
        siblings.erase(listed);
    m_Parent = nullptr;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == m_Parent)
        return;
    // IsChildOf counts the transform itself, so this also refuses self-parenting. A cycle would
    // make every walk up the parents endless.
    if (parent && parent->IsChildOf(*this)) {
        Log::Error("Transform.SetParent: cannot put '" + Name() + "' below its own descendant '" +
                   parent->Name() + "'");
        return;
    }
    // Read before relinking, because these are computed through the old parent.
    Vector3 position = Position();
    Quaternion rotation = Rotation();
    Vector3 scale = LossyScale();

    DetachFromParent();
    m_Parent = parent;
    if (parent)
        parent->m_Children.push_back(this);

    // The setters now convert through the new parent. World scale 2 under a parent of scale 4
    // becomes local 0.5; on an axis where the parent's scale is 0 the world value is stored as it
    // is, avoiding a division by zero.
    if (worldPositionStays) {
        SetPosition(position);
        SetRotation(rotation);
        Vector3 parentScale = parent ? parent->LossyScale() : Vector3{1, 1, 1};
        for (int axis = 0; axis < 3; ++axis)
            m_LocalScale[axis] = parentScale[axis] != 0 ? scale[axis] / parentScale[axis] : scale[axis];
    }

    // Runs last, so that the link and local values are final before WakeTree, which is called only
    // when the object goes from inactive to active.
    GameObject& object = GetGameObject();
    bool wasActive = object.ActiveInHierarchy();
    object.RefreshActiveInHierarchy(parent ? parent->GetGameObject().ActiveInHierarchy() : true);
    if (!wasActive && object.ActiveInHierarchy())
        GetWorld().WakeTree(object);
}

int Transform::SiblingIndex() const {
    if (!m_Parent)
        return 0;
    const auto& siblings = m_Parent->m_Children;
    return static_cast<int>(std::find(siblings.begin(), siblings.end(), this) - siblings.begin());
}

void Transform::SetSiblingIndex(int index) {
    if (!m_Parent)
        return;
    auto& siblings = m_Parent->m_Children;
    // Removal comes first, so the index counts among the other siblings: in A, B, C, moving A to 2
    // gives B, C, A, and larger indices clamp to the same place.
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    index = std::clamp(index, 0, static_cast<int>(siblings.size()));
    siblings.insert(siblings.begin() + index, this);
}

bool Transform::IsChildOf(const Transform& ancestor) const {
    for (const Transform* t = this; t; t = t->m_Parent)
        if (t == &ancestor)
            return true;
    return false;
}

// Searches direct children only; among equal names the first in sibling order wins.
Transform* Transform::Find(std::string_view childName) const {
    for (Transform* child : m_Children)
        if (child->Name() == childName)
            return child;
    return nullptr;
}

void Transform::SetLocalPosition(Vector3 position) {
    m_LocalPosition = position;
}
void Transform::SetLocalRotation(Quaternion rotation) {
    m_LocalRotation = glm::normalize(rotation);
}
void Transform::SetLocalScale(Vector3 scale) {
    m_LocalScale = scale;
}

// Most transforms that have children neither turn nor scale them (an army's group, a scene's folders):
// for those a point only moves, which spares the rotation in every look-up of a soldier's position.
namespace {

// An exact test: a rotation that is only nearly identity takes the full path, so the shortcut
// never changes a result noticeably.
bool Turns(const Quaternion& rotation) {
    return rotation.w != 1 || rotation.x != 0 || rotation.y != 0 || rotation.z != 0;
}

bool TurnsOrScales(const Quaternion& rotation, const Vector3& scale) {
    return Turns(rotation) || scale.x != 1 || scale.y != 1 || scale.z != 1;
}

}  // namespace

Vector3 Transform::TransformPoint(Vector3 localPoint) const {
    // Each level scales, then rotates, then moves. With scale 2, no rotation and position (5, 0,
    // 0), the point (1, 0, 0) becomes (7, 0, 0).
    for (const Transform* t = this; t; t = t->m_Parent)
        localPoint = TurnsOrScales(t->m_LocalRotation, t->m_LocalScale)
                         ? t->m_LocalPosition + t->m_LocalRotation * (t->m_LocalScale * localPoint)
                         : t->m_LocalPosition + localPoint;
    return localPoint;
}

Vector3 Transform::InverseTransformPoint(Vector3 worldPoint) const {
    // The outermost ancestor is undone first, then each level down to this one, reversing
    // TransformPoint.
    Vector3 inParent = m_Parent ? m_Parent->InverseTransformPoint(worldPoint) : worldPoint;
    if (!TurnsOrScales(m_LocalRotation, m_LocalScale))
        return inParent - m_LocalPosition;
    Vector3 unrotated = glm::inverse(m_LocalRotation) * (inParent - m_LocalPosition);
    // A zero scale cannot be undone, so that axis keeps its unscaled value instead of becoming
    // infinite.
    for (int axis = 0; axis < 3; ++axis)
        if (m_LocalScale[axis] != 0)
            unrotated[axis] /= m_LocalScale[axis];
    return unrotated;
}

Vector3 Transform::Position() const {
    // Starts at the parent, since this transform's own rotation and scale do not move its origin.
    return m_Parent ? m_Parent->TransformPoint(m_LocalPosition) : m_LocalPosition;
}

void Transform::SetPosition(Vector3 position) {
    m_LocalPosition = m_Parent ? m_Parent->InverseTransformPoint(position) : position;
}

Quaternion Transform::Rotation() const {
    return m_Parent ? m_Parent->Rotation() * m_LocalRotation : m_LocalRotation;
}

void Transform::SetRotation(Quaternion rotation) {
    if (m_Parent) {
        Quaternion parent = m_Parent->Rotation();
        // World rotation is parent * local, so the parent's inverse goes on the left.
        if (Turns(parent))
            rotation = glm::inverse(parent) * rotation;
    }
    m_LocalRotation = glm::normalize(rotation);
}

Vector3 Transform::LossyScale() const {
    return m_Parent ? m_Parent->LossyScale() * m_LocalScale : m_LocalScale;
}

void Transform::LookAt(Vector3 worldPoint) {
    Vector3 direction = worldPoint - Position();
    // Closer than about a millionth of a unit there is no usable direction to normalise, so the
    // rotation stays.
    if (glm::dot(direction, direction) < 1e-12f)
        return;
    direction = glm::normalize(direction);
    // Within about 0.8 degrees of straight up or down, world up is nearly parallel to the
    // direction and cannot fix the roll, so the forward axis stands in.
    Vector3 up = std::abs(glm::dot(direction, kVectorUp)) > 0.9999f ? kVectorForward : kVectorUp;
    SetRotation(glm::quatLookAtLH(direction, up));
}

}  // namespace Engine
