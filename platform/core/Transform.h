#pragma once
// Position, rotation and scale of an object in its parent's space, and the ordered list of its children.
// Every GameObject has exactly one, created with it.

#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace Engine {

class Transform final : public Component {
public:
    Transform();
    // From a pool of their own (SlotPool.h): the transforms of a scene lie side by side.
    static void* operator new(std::size_t size);
    static void operator delete(void* pointer);

    Transform* Parent() const { return m_Parent; }
    /// Moves this transform under `parent` (nullptr for the scene root), appended as its last child.
    /// With `worldPositionStays` the world position, rotation and scale are kept; otherwise the local ones.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    int ChildCount() const { return static_cast<int>(m_Children.size()); }
    Transform& GetChild(int index) const { return *m_Children[static_cast<std::size_t>(index)]; }
    const std::vector<Transform*>& Children() const { return m_Children; }
    int SiblingIndex() const;
    void SetSiblingIndex(int index);
    /// True when this is `ancestor` or lies below it.
    bool IsChildOf(const Transform& ancestor) const;
    Transform* Find(std::string_view childName) const;

    Vector3 LocalPosition() const { return m_LocalPosition; }
    void SetLocalPosition(Vector3 position);
    Quaternion LocalRotation() const { return m_LocalRotation; }
    void SetLocalRotation(Quaternion rotation);
    Vector3 LocalScale() const { return m_LocalScale; }
    void SetLocalScale(Vector3 scale);
    Vector3 LocalEulerAngles() const { return QuaternionToEuler(m_LocalRotation); }
    void SetLocalEulerAngles(Vector3 degrees) { SetLocalRotation(EulerToQuaternion(degrees)); }

    Vector3 Position() const;
    void SetPosition(Vector3 position);
    Quaternion Rotation() const;
    void SetRotation(Quaternion rotation);
    Vector3 EulerAngles() const { return QuaternionToEuler(Rotation()); }
    void SetEulerAngles(Vector3 degrees) { SetRotation(EulerToQuaternion(degrees)); }
    /// World scale, ignoring the shear that rotated, non-uniformly scaled parents would add.
    Vector3 LossyScale() const;

    Vector3 Forward() const { return Rotation() * kVectorForward; }
    Vector3 Right() const { return Rotation() * kVectorRight; }
    Vector3 Up() const { return Rotation() * kVectorUp; }
    /// Turns the forward axis towards `worldPoint`, keeping world up.
    void LookAt(Vector3 worldPoint);

    Vector3 TransformPoint(Vector3 localPoint) const;
    Vector3 InverseTransformPoint(Vector3 worldPoint) const;

private:
    friend class GameObject;
    friend class World;
    void DetachFromParent();

    Transform* m_Parent = nullptr;
    std::vector<Transform*> m_Children;
    Vector3 m_LocalPosition{0, 0, 0};
    Quaternion m_LocalRotation{1, 0, 0, 0};
    Vector3 m_LocalScale{1, 1, 1};
};

}  // namespace Engine
