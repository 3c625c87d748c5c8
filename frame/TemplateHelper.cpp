/*
 * Keeps a process-wide table from a template's address to its instance pool and routes cloning and
 * destroying through it. Each clone variant asks PoolFor for the pool, which is built on first
 * use, and spawns from it, while Destroy finds the way back through the PooledInstance marker on
 * the object rather than through the table. A missing template yields no pool, so the clone calls
 * return null.
 */
#include "frame/TemplateHelper.h"

#include <memory>
#include <unordered_map>

#include "platform/core/Log.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/world/Widget.h"

namespace {
using PoolTable = std::unordered_map<const Engine::Template*, std::unique_ptr<Qarn::InstancePool>>;

// Never destroyed: instances may still name their pools while the process exits.
PoolTable& Pools() {
    static PoolTable* s_Pools = new PoolTable;
    return *s_Pools;
}
}  // namespace

Qarn::InstancePool* TemplateHelper::FindPool(const Engine::Template& source) {
    auto it = Pools().find(&source);
    return it == Pools().end() ? nullptr : it->second.get();
}

Qarn::InstancePool* TemplateHelper::PoolFor(const Engine::Template& source) {
    if (!source) {
        Engine::Log::Info("Template is missing");
        return nullptr;
    }
    // The first request inserts an empty slot, filled just below. The table owns pools through
    // unique_ptr, so a pool pointer survives rehashing and goes stale only when ReleaseTemplate
    // erases the entry.
    auto& slot = Pools()[&source];
    if (!slot)
        slot = std::make_unique<Qarn::InstancePool>(source);
    return slot.get();
}

void TemplateHelper::ReleaseTemplate(const Engine::Template& source) {
    // Erasing destroys the pool with its entry; a template without a pool is ignored.
    Pools().erase(&source);
}

void TemplateHelper::SetUpTemplate(const Engine::Template& source) {
    PoolFor(source);
}

void TemplateHelper::SetUpTemplate(const Engine::Template& source, int initNumber) {
    if (Qarn::InstancePool* pool = PoolFor(source))
        pool->Prewarm(initNumber);
}

Engine::GameObject* TemplateHelper::Clone(const Engine::Template& source) {
    return Clone(source, nullptr);
}

Engine::GameObject* TemplateHelper::Clone(const Engine::Template& source, Engine::Transform* parent) {
    Qarn::InstancePool* pool = PoolFor(source);
    return pool ? &pool->Spawn(parent) : nullptr;
}

Engine::GameObject* TemplateHelper::CloneTransform(const Engine::Template& source) {
    Qarn::InstancePool* pool = PoolFor(source);
    if (!pool)
        return nullptr;
    Engine::GameObject& object = pool->Spawn(nullptr);
    // At the scene root the template's local pose is its world pose.
    object.GetTransform().SetPosition(pool->TemplatePose()->localPosition);
    object.GetTransform().SetRotation(pool->TemplatePose()->localRotation);
    return &object;
}

Engine::GameObject* TemplateHelper::CloneRenderer(const Engine::Template& source) {
    Qarn::InstancePool* pool = PoolFor(source);
    if (!pool)
        return nullptr;
    Engine::GameObject& object = pool->Spawn(nullptr);
    // A root without an Image is still returned, just with no sprite set.
    if (auto* image = object.GetComponent<Engine::Image>())
        image->sprite = pool->TemplateSprite();
    return &object;
}

void TemplateHelper::Destroy(Engine::GameObject& object) {
    const auto* marker = object.GetComponent<Qarn::PooledInstance>();
    // Recycle may refuse, so only a true result ends the call here.
    if (marker && marker->Pool() && marker->Pool()->Recycle(object))
        return;
    if (marker && marker->InPool())
        return;  // given back already
    object.GetWorld().Destroy(object);
}
