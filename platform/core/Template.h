#pragma once
// A template is a factory for an object tree; copying the template (Instantiate) runs it. The whole
// copy is built before any of its components wake.

#include <functional>
#include <string>

#include "platform/core/GameObject.h"

namespace Engine {

class Template {
public:
    using Builder = std::function<void(GameObject& root)>;

    Template() = default;
    Template(std::string name, Builder build) : m_Name(std::move(name)), m_Build(std::move(build)) {}

    /// A new object named "<name>(Clone)" under `parent`, filled by the builder, then woken.
    GameObject& Instantiate(Transform* parent = nullptr) const;
    GameObject& Instantiate(Vector3 position, Quaternion rotation, Transform* parent = nullptr) const;

    const std::string& Name() const { return m_Name; }
    explicit operator bool() const { return static_cast<bool>(m_Build); }

private:
    GameObject& Build(Transform* parent, const Vector3* position, const Quaternion* rotation) const;

    std::string m_Name;
    Builder m_Build;
};

}  // namespace Engine
