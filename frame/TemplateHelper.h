#pragma once
// Copies of templates through one instance pool per template (Qarn::InstancePool): Destroy gives an
// instance back to its pool, and the next Clone of that template reuses it.
//
// A template is known by its address: keep the Engine::Template object in one place (a controller's
// field) and pass that one; a copy of it is another template with a pool of its own. A pool lives for
// the whole run unless released; release it before its template object goes, so that another template
// made at the same address does not find it. A template that is none logs "Template is missing" at
// information level and clones nothing. Main thread only.

#include "frame/InstancePool.h"
#include "platform/core/GameObject.h"
#include "platform/core/Template.h"

class TemplateHelper {
public:
    /// Makes the pool of `source` (when it has none yet).
    static void SetUpTemplate(const Engine::Template& source);
    /// The same, with `initNumber` instances built in advance.
    static void SetUpTemplate(const Engine::Template& source, int initNumber);

    /// An instance from the pool of `source` (made on first use), at the scene root; none for a
    /// template that is none. Owned by the scene.
    static Engine::GameObject* Clone(const Engine::Template& source);
    /// The same, placed under `parent` (none: the scene root).
    static Engine::GameObject* Clone(const Engine::Template& source, Engine::Transform* parent);
    /// An instance, then its root's first component of type T (none when it has none).
    template <class T>
    static T* Clone(const Engine::Template& source) {
        Engine::GameObject* object = Clone(source);
        return object ? object->GetComponent<T>() : nullptr;
    }
    /// An instance given the world position and rotation the template gives its root.
    static Engine::GameObject* CloneTransform(const Engine::Template& source);
    /// An instance whose root Image shows the template's sprite (the one its root is built with).
    static Engine::GameObject* CloneRenderer(const Engine::Template& source);
    /// Gives `object` back to its pool; an object that came from no pool is destroyed (end of frame).
    static void Destroy(Engine::GameObject& object);

    /// Drops the pool of `source`; its instances stay in the scene and are destroyed normally from then on.
    static void ReleaseTemplate(const Engine::Template& source);
    /// The pool of `source`, or none before it was made.
    static Qarn::InstancePool* FindPool(const Engine::Template& source);

private:
    static Qarn::InstancePool* PoolFor(const Engine::Template& source);
};
