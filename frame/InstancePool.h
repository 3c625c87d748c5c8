#pragma once
// A pool of copies of one template: an instance given back is deactivated and handed out again by
// the next Spawn instead of being destroyed, so copies that come and go cost no new builds.
//
// A reused instance comes back as a fresh copy would: active, under the parent asked for, at the
// local position, rotation and scale the template gives its root. Instances belong to the world that
// was current when they were built; those the world destroyed meanwhile (a scene load) are dropped
// from the pool without notice. Main thread only.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/core/Template.h"

namespace Qarn {

class InstancePool;

/// Sits on the root of every pooled instance and names the pool it goes back to.
class PooledInstance final : public Engine::Component {
public:
    /// The pool; none once the pool is gone.
    InstancePool* Pool() const { return m_Pool; }
    /// True while the instance waits in its pool.
    bool InPool() const { return m_InPool; }

private:
    friend class InstancePool;
    InstancePool* m_Pool = nullptr;
    bool m_InPool = false;
};

class InstancePool {
public:
    /// The root's pose as the template builds it.
    struct Pose {
        Engine::Vector3 localPosition{0, 0, 0};
        Engine::Quaternion localRotation{1, 0, 0, 0};
        Engine::Vector3 localScale{1, 1, 1};
    };

    /// Keeps a copy of the template's factory; a template that is none builds empty objects.
    explicit InstancePool(Engine::Template source);
    /// Instances still alive are cut loose: they stay in the scene and are destroyed normally from then on.
    ~InstancePool();
    InstancePool(const InstancePool&) = delete;
    InstancePool& operator=(const InstancePool&) = delete;

    /// Builds instances until `count` wait in the pool, inactive.
    void Prewarm(int count);
    /// An active instance under `parent` (none: the scene root): a waiting one when any is left, else
    /// a new copy. Owned by the scene.
    Engine::GameObject& Spawn(Engine::Transform* parent = nullptr);
    /// Deactivates `instance` and keeps it for a later Spawn. False, doing nothing, when it is not an
    /// instance of this pool or already waits in it.
    bool Recycle(Engine::GameObject& instance);

    /// Instances waiting in the pool (destroyed ones not counted).
    std::size_t FreeCount() const;
    /// The pose of the template's root, known once a first copy was built.
    const std::optional<Pose>& TemplatePose() const { return m_TemplatePose; }
    /// The sprite of the Image on the template's root (empty when it has none), known with the pose.
    const std::string& TemplateSprite() const { return m_TemplateSprite; }

private:
    /// A new copy under `parent`, marked as this pool's; the first one also records the template's pose.
    Engine::GameObject& Build(Engine::Transform* parent);
    void DropDestroyed();

    Engine::Template m_Template;
    std::vector<Engine::Ref<Engine::GameObject>> m_Free;
    std::vector<Engine::Ref<PooledInstance>> m_All;
    std::optional<Pose> m_TemplatePose;
    std::string m_TemplateSprite;
};

}  // namespace Qarn
