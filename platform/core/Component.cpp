/*
 * Forwards a component's requests to its world, reached through m_GameObject, so these calls need
 * a component that is already attached to an object. Tasks and delayed calls live in the world's
 * scheduler with this component as their owner; the counts kept here let the cancelling calls and
 * IsInvoking skip the scheduler when nothing is pending.
 */
#include "platform/core/Component.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "platform/core/GameObject.h"
#include "platform/core/World.h"

namespace Engine {

Component::~Component() = default;

World& Component::GetWorld() const {
    return m_GameObject->GetWorld();
}

const std::string& Component::Name() const {
    return m_GameObject->Name();
}

std::string Component::TypeName() const {
    const char* mangled = typeid(*this).name();
    int status = 0;
    // The demangler allocates its result with malloc, hence std::free as the deleter.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                     std::free);
    std::string name = status == 0 && demangled ? demangled.get() : mangled;
    // "Qarn::EventController" reads better as "EventController"; template arguments keep their scopes.
    std::size_t end = name.find('<');
    // Searching backwards from the first '<' ignores scopes inside template arguments:
    // "A::Box<B::C>" becomes "Box<B::C>". Without a '<' the whole name is searched.
    std::size_t scope = name.rfind("::", end);
    return scope == std::string::npos ? name : name.substr(scope + 2);
}

void Component::SetEnabled(bool enabled) {
    if (m_Enabled == enabled)
        return;
    m_Enabled = enabled;
    // Start is queued only for a component that has woken and not yet started, so enabling it
    // again later doesn't queue a second Start.
    if (enabled && m_Awoken && !m_Started)
        GetWorld().QueueStart(*this);
}

TaskHandle Component::StartTask(Task task) {
    return GetWorld().GetTasks().Start(*this, std::move(task));
}

void Component::StopTask(const TaskHandle& task) {
    GetWorld().GetTasks().Stop(task.Id());
}

void Component::StopAllTasks() {
    if (m_TaskCount > 0)
        GetWorld().GetTasks().StopAllOwnedBy(*this);
}

void Component::Invoke(std::string name, float delay, std::function<void()> call) {
    GetWorld().GetTasks().Invoke(*this, std::move(name), delay, std::move(call));
}

void Component::CancelInvoke(std::string_view name) {
    if (m_InvokeCount > 0)
        GetWorld().GetTasks().CancelInvoke(*this, name, false);
}

void Component::CancelInvoke() {
    if (m_InvokeCount > 0)
        GetWorld().GetTasks().CancelInvoke(*this, {}, true);
}

bool Component::IsInvoking(std::string_view name) const {
    return m_InvokeCount > 0 && GetWorld().GetTasks().IsInvoking(*this, name);
}

// Friendship with Component lets this call the protected callback, and the call through the base
// type works whatever access the override declares. SafeCall receives the callback's name along
// with the target.
void CallbackInvoker::TriggerEnter(Component& target, Collider& other) {
    World::SafeCall(target, "OnTriggerEnter", [&] { target.OnTriggerEnter(other); });
}

void CallbackInvoker::TriggerExit(Component& target, Collider& other) {
    World::SafeCall(target, "OnTriggerExit", [&] { target.OnTriggerExit(other); });
}

}  // namespace Engine
