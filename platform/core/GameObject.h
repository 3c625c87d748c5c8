#pragma once
// A named object in the scene: an own active flag, one Transform and any number of components.
// The world owns every object; everybody else holds raw pointers for the duration of a call, or Refs.

#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Transform.h"

namespace Engine {

class World;

class GameObject final : public Object {
public:
    ~GameObject() override;
    // From a pool of their own (SlotPool.h): the objects of a scene lie side by side.
    static void* operator new(std::size_t size);
    static void operator delete(void* pointer);

    const std::string& Name() const { return m_Name; }
    const std::string& Tag() const { return m_Tag; }
    void SetTag(std::string tag) { m_Tag = std::move(tag); }

    bool ActiveSelf() const { return m_ActiveSelf; }
    /// Active itself and every ancestor active.
    bool ActiveInHierarchy() const { return m_ActiveInHierarchy; }
    /// Activating wakes components that never woke, below this object too.
    void SetActive(bool active);

    Transform& GetTransform() const { return *m_Transform; }
    World& GetWorld() const { return *m_World; }
    /// True once Destroy was asked for, before the end of the frame removes the object.
    bool IsDestroying() const { return m_DestroyPending; }
    bool IsDontDestroyOnLoad() const;

    /// Creates a component of type T on this object. It wakes at once when the object is active and no
    /// scene or template is being built; otherwise when the build ends or the object becomes active.
    template <class T, class... Args>
    T& AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>, "components derive from Engine::Component");
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        component->m_Phases = Component::OverriddenPhases<T>();
        T& result = *component;
        Attach(std::move(component));
        return result;
    }

    /// The first component of type T (or implementing interface T), or nullptr.
    template <class T>
    T* GetComponent() const {
        for (const auto& component : m_Components)
            if (auto* match = As<T>(*component); match && !component->m_Destroyed)
                return match;
        return nullptr;
    }

    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> result;
        AppendComponents(result);
        return result;
    }
    /// GetComponents, appended to `out`.
    template <class T>
    void AppendComponents(std::vector<T*>& out) const {
        for (const auto& component : m_Components)
            if (auto* match = As<T>(*component); match && !component->m_Destroyed)
                out.push_back(match);
    }

    /// Depth first, this object before its children, children in order.
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !m_ActiveInHierarchy)
            return;
        AppendComponents(out);
        for (Transform* child : m_Transform->Children())
            child->GetGameObject().GetComponentsInChildren(out, includeInactive);
    }

    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !m_ActiveInHierarchy)
            return nullptr;
        if (T* own = GetComponent<T>())
            return own;
        for (Transform* child : m_Transform->Children())
            if (T* found = child->GetGameObject().GetComponentInChildren<T>(includeInactive))
                return found;
        return nullptr;
    }

    const std::vector<std::unique_ptr<Component>>& Components() const { return m_Components; }

private:
    friend class World;
    friend class Transform;

    // A component as T, or nullptr. Nothing derives from a final class, so for one the exact type
    // tells, which is much cheaper than a failing search of the class tree (scene-wide look-ups test
    // every component of every object).
    template <class T>
    static T* As(Component& component) {
        if constexpr (std::is_final_v<T>)
            return typeid(component) == typeid(T) ? static_cast<T*>(&component) : nullptr;
        else
            return dynamic_cast<T*>(&component);
    }
    GameObject(World& world, std::string name);
    void Attach(std::unique_ptr<Component> component);
    void RefreshActiveInHierarchy(bool parentActive);

    World* m_World;
    std::string m_Name;
    std::string m_Tag = "Untagged";
    Transform* m_Transform = nullptr;
    std::vector<std::unique_ptr<Component>> m_Components;
    std::uint64_t m_CreationIndex = 0;
    std::size_t m_ObjectIndex = 0;  // position in the world's object list, for removal in constant time
    bool m_ActiveSelf = true;
    bool m_ActiveInHierarchy = true;
    bool m_DestroyPending = false;
    bool m_DontDestroyOnLoad = false;
};

}  // namespace Engine
