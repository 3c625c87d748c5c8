#pragma once
// A base for scene components of which one instance is found or made on demand:
//
//   class AudioHub : public Qarn::Singleton<AudioHub> { ... };
//   AudioHub* hub = AudioHub::Instance();
//
// Instance() answers the component it found or made earlier while that one lives; otherwise the first
// active T in the current world; otherwise a new object named "(singleton) " and T's full name, with a
// T added, kept across scene loads. Once a T singleton has been destroyed, Instance() answers nullptr
// for the rest of the run (the application is taken to be quitting). A T that overrides OnDestroy
// must call Singleton<T>::OnDestroy.
//
// The per-type lock is re-entrant, so a T whose Awake asks for Instance() gets itself back.

#include <mutex>
#include <string>
#include <typeinfo>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Object.h"
#include "platform/core/World.h"

namespace Qarn {

namespace detail {
/// The demangled, fully qualified name of a type ("Qarn::Foo").
std::string FullTypeName(const std::type_info& type);
}  // namespace detail

template <class T>
class Singleton : public Engine::Component {
public:
    /// The one T, found or made; nullptr once a T singleton was destroyed, or with no world.
    static T* Instance() {
        if (applicationIsQuitting)
            return nullptr;
        std::lock_guard<std::recursive_mutex> guard(_lock);
        if (!_instance) {
            Engine::World* world = Engine::World::CurrentOrNull();
            if (!world)
                return nullptr;
            if (T* found = world->FindObjectOfType<T>()) {
                _instance = found;
            } else {
                Engine::GameObject& object =
                    world->CreateObject("(singleton) " + detail::FullTypeName(typeid(T)));
                T& made = object.AddComponent<T>();
                if (!_instance)
                    _instance = &made;
                world->DontDestroyOnLoad(object);
            }
        }
        return _instance.Get();
    }
    /// The same as Instance().
    static T* instance() { return Instance(); }

protected:
    void OnDestroy() override { applicationIsQuitting = true; }

private:
    static inline Engine::Ref<T> _instance;
    static inline std::recursive_mutex _lock;
    static inline bool applicationIsQuitting = false;
};

}  // namespace Qarn
