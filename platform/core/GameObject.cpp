/*
 * Keeps an object's components linked to it and its cached active state in step with its
 * ancestors. The constructor wires up the Transform itself; later components go through Attach,
 * which sets their links before the world registers and wakes or queues them. A change of the
 * active flag runs down the Transform tree before the world wakes anything, so woken components
 * see the new flags.
 */
#include "platform/core/GameObject.h"

#include "platform/core/SlotPool.h"
#include "platform/core/World.h"

namespace Engine {

using GameObjectPool = SlotPool<GameObject>;

void* GameObject::operator new(std::size_t /*size: a GameObject's, the class is final*/) {
    return GameObjectPool::Allocate();
}
void GameObject::operator delete(void* pointer) {
    GameObjectPool::Free(pointer);
}

GameObject::GameObject(World& world, std::string name) : m_World(&world), m_Name(std::move(name)) {
    auto transform = std::make_unique<Transform>();
    m_Transform = transform.get();
    transform->m_GameObject = this;
    transform->m_Transform = m_Transform;
    // Wired by hand instead of through Attach, so neither Register nor WakeOrQueue is called for
    // it here.
    transform->m_Awoken = true;
    m_Components.push_back(std::move(transform));
}

GameObject::~GameObject() = default;

bool GameObject::IsDontDestroyOnLoad() const {
    const Transform* root = m_Transform;
    while (root->Parent())
        root = root->Parent();
    return root->GetGameObject().m_DontDestroyOnLoad;
}

void GameObject::SetActive(bool active) {
    if (m_ActiveSelf == active)
        return;
    m_ActiveSelf = active;
    // Read before the refresh overwrites it. Under an inactive parent the value is false before
    // and after, so nothing wakes.
    bool wasActive = m_ActiveInHierarchy;
    Transform* parent = m_Transform->Parent();
    RefreshActiveInHierarchy(parent ? parent->GetGameObject().m_ActiveInHierarchy : true);
    if (!wasActive && m_ActiveInHierarchy)
        m_World->WakeTree(*this);
}

void GameObject::RefreshActiveInHierarchy(bool parentActive) {
    m_ActiveInHierarchy = parentActive && m_ActiveSelf;
    for (const auto& component : m_Components)
        component->m_ObjectActive = m_ActiveInHierarchy;
    for (Transform* child : m_Transform->Children())
        child->GetGameObject().RefreshActiveInHierarchy(m_ActiveInHierarchy);
}

void GameObject::Attach(std::unique_ptr<Component> component) {
    Component& added = *component;
    added.m_GameObject = this;
    added.m_Transform = m_Transform;
    added.m_ObjectActive = m_ActiveInHierarchy;
    m_Components.push_back(std::move(component));
    m_World->Register(added);
    m_World->WakeOrQueue(added);
}

}  // namespace Engine
