/*
 * Hands out copies of a template and takes them back through two lists: m_All refers to the
 * markers built, m_Free to the instances waiting. Build makes and marks a copy, Prewarm and
 * Recycle park one inactive, and Spawn takes the last one parked first. The marker's m_InPool must
 * change together with membership in m_Free, because Recycle relies on it to refuse a second
 * return.
 */
#include "frame/InstancePool.h"

#include <algorithm>
#include <utility>

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/world/Widget.h"

namespace Qarn {

InstancePool::InstancePool(Engine::Template source) : m_Template(std::move(source)) {}

InstancePool::~InstancePool() {
    // Instances outlive the pool, so their markers must stop pointing at it; a marker already
    // destroyed reads as null and is skipped.
    for (const auto& marker : m_All)
        if (PooledInstance* instance = marker.Get())
            instance->m_Pool = nullptr;
}

Engine::GameObject& InstancePool::Build(Engine::Transform* parent) {
    Engine::GameObject& object = m_Template.Instantiate(parent);
    if (!m_TemplatePose) {
        const Engine::Transform& t = object.GetTransform();
        m_TemplatePose = Pose{t.LocalPosition(), t.LocalRotation(), t.LocalScale()};
        if (const auto* image = object.GetComponent<Engine::Image>())
            m_TemplateSprite = image->sprite;
    }
    auto& marker = object.AddComponent<PooledInstance>();
    marker.m_Pool = this;
    m_All.emplace_back(&marker);
    return object;
}

void InstancePool::DropDestroyed() {
    // An object being destroyed can still be reached through its Ref, hence both tests; afterwards
    // Spawn can dereference the last entry unchecked.
    std::erase_if(m_Free, [](const Engine::Ref<Engine::GameObject>& object) {
        return !object || object->IsDestroying();
    });
    std::erase_if(m_All, [](const Engine::Ref<PooledInstance>& marker) { return !marker; });
}

void InstancePool::Prewarm(int count) {
    DropDestroyed();
    while (static_cast<int>(m_Free.size()) < count) {
        Engine::GameObject& object = Build(nullptr);
        object.SetActive(false);
        object.GetComponent<PooledInstance>()->m_InPool = true;
        m_Free.emplace_back(&object);
    }
}

Engine::GameObject& InstancePool::Spawn(Engine::Transform* parent) {
    DropDestroyed();
    if (m_Free.empty())
        return Build(parent);
    Engine::GameObject& object = *m_Free.back().Get();
    m_Free.pop_back();
    object.GetComponent<PooledInstance>()->m_InPool = false;
    Engine::Transform& transform = object.GetTransform();
    transform.SetParent(parent, false);
    // The pose is always set here, since an object enters m_Free only after Build has made it.
    transform.SetLocalPosition(m_TemplatePose->localPosition);
    transform.SetLocalRotation(m_TemplatePose->localRotation);
    transform.SetLocalScale(m_TemplatePose->localScale);
    object.SetActive(true);
    return object;
}

bool InstancePool::Recycle(Engine::GameObject& instance) {
    PooledInstance* marker = instance.GetComponent<PooledInstance>();
    if (marker == nullptr || marker->m_Pool != this || marker->m_InPool || instance.IsDestroying())
        return false;
    // The parent is left alone: a waiting instance stays under it until Spawn moves it.
    instance.SetActive(false);
    marker->m_InPool = true;
    m_Free.emplace_back(&instance);
    return true;
}

std::size_t InstancePool::FreeCount() const {
    return static_cast<std::size_t>(std::count_if(
        m_Free.begin(), m_Free.end(), [](const auto& object) { return object && !object->IsDestroying(); }));
}

}  // namespace Qarn
