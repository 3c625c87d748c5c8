/*
 * Keeps an animator's typed parameters and its current pose. Names are hashed to ids, and setters
 * and getters work by id alone. A trigger with a transition changes the pose at once inside
 * SetTrigger, without waiting for a frame; the other parameters are only stored and read back.
 * Parameters have to be added before they are set, otherwise the setter logs a warning and changes
 * nothing.
 */
#include "platform/world/Animator.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/core/World.h"

namespace Engine {

const char* AnimatorPoseName(AnimatorPose pose) {
    switch (pose) {
        case AnimatorPose::Idle:
            return "idle";
        case AnimatorPose::Prepare:
            return "prepare";
        case AnimatorPose::Run:
            return "run";
        case AnimatorPose::Fight:
            return "fight";
        case AnimatorPose::Dead:
            return "dead";
        case AnimatorPose::Win:
            return "win";
    }
    // Reached only by a value outside the listed poses, which reads as idle.
    return "idle";
}

// 32-bit FNV-1a: each byte is xored in before the multiplication, which wraps modulo 2^32. The
// cast can give a negative id: "a" hashes to 3826002220 and returns -468965076.
int Animator::StringToHash(std::string_view name) {
    std::uint32_t hash = 2166136261u;
    for (unsigned char c : name) {
        hash ^= c;
        hash *= 16777619u;
    }
    return static_cast<int>(hash);
}

void Animator::AddParameter(std::string_view name, AnimatorParameterType type) {
    int id = StringToHash(name);
    for (AnimatorParameter& parameter : m_Parameters)
        if (parameter.id == id) {
            // Adding a known id replaces the whole entry, type included, so its current value is
            // lost. This also keeps ids unique, which lets the searches stop at the first match.
            parameter = AnimatorParameter{std::string(name), id, type};
            return;
        }
    m_Parameters.push_back(AnimatorParameter{std::string(name), id, type});
}

// The trigger need not be declared yet, but SetTrigger ignores the transition until it is. With
// two transitions for one trigger, the one added first wins.
void Animator::AddTriggerTransition(std::string_view trigger, AnimatorPose pose) {
    m_Transitions.push_back({StringToHash(trigger), pose});
}

const AnimatorParameter* Animator::Find(int id) const {
    for (const AnimatorParameter& parameter : m_Parameters)
        if (parameter.id == id)
            return &parameter;
    return nullptr;
}

// Lookup for the setters: returns the parameter only when both id and type match, otherwise warns
// and returns nullptr.
AnimatorParameter* Animator::Find(int id, AnimatorParameterType type, const char* operation) {
    for (AnimatorParameter& parameter : m_Parameters)
        if (parameter.id == id) {
            if (parameter.type == type)
                return &parameter;
            break;
        }
    // A typo in a parameter name would otherwise fail silently; once per id keeps a per-frame setter quiet.
    if (std::find(m_Warned.begin(), m_Warned.end(), id) == m_Warned.end()) {
        // The list is shared by all setters and both kinds of mistake, so an id that has warned
        // once stays silent afterwards.
        m_Warned.push_back(id);
        const AnimatorParameter* existing = Find(id);
        Log::Warning(std::string("Animator.") + operation + " on '" + Name() + "': " +
                     (existing ? "parameter '" + existing->name + "' is of another kind"
                               : "no parameter with id " + std::to_string(id)));
    }
    return nullptr;
}

void Animator::SetTrigger(int id) {
    AnimatorParameter* parameter = Find(id, AnimatorParameterType::Trigger, "SetTrigger");
    if (!parameter)
        return;
    for (const Transition& transition : m_Transitions)
        if (transition.trigger == id) {
            // The transition consumes the trigger, so IsTriggerSet reads false afterwards.
            parameter->boolValue = false;
            SetPose(transition.pose);
            return;
        }
    // With no transition the trigger stays set until ResetTrigger clears it or a later SetTrigger
    // finds a transition.
    parameter->boolValue = true;
}

void Animator::ResetTrigger(int id) {
    if (AnimatorParameter* parameter = Find(id, AnimatorParameterType::Trigger, "ResetTrigger"))
        parameter->boolValue = false;
}

void Animator::SetBool(int id, bool value) {
    if (AnimatorParameter* parameter = Find(id, AnimatorParameterType::Bool, "SetBool"))
        parameter->boolValue = value;
}

void Animator::SetInteger(int id, int value) {
    if (AnimatorParameter* parameter = Find(id, AnimatorParameterType::Int, "SetInteger"))
        parameter->intValue = value;
}

void Animator::SetFloat(int id, float value) {
    if (AnimatorParameter* parameter = Find(id, AnimatorParameterType::Float, "SetFloat"))
        parameter->floatValue = value;
}

// Unlike the setters, the getters log nothing: an unknown id or another type gives false or zero.
// A trigger's state is therefore read through IsTriggerSet, not here.
bool Animator::GetBool(int id) const {
    const AnimatorParameter* parameter = Find(id);
    return parameter && parameter->type == AnimatorParameterType::Bool && parameter->boolValue;
}

int Animator::GetInteger(int id) const {
    const AnimatorParameter* parameter = Find(id);
    return parameter && parameter->type == AnimatorParameterType::Int ? parameter->intValue : 0;
}

float Animator::GetFloat(int id) const {
    const AnimatorParameter* parameter = Find(id);
    return parameter && parameter->type == AnimatorParameterType::Float ? parameter->floatValue : 0.0f;
}

bool Animator::IsTriggerSet(int id) const {
    const AnimatorParameter* parameter = Find(id);
    return parameter && parameter->type == AnimatorParameterType::Trigger && parameter->boolValue;
}

// Setting the pose already held restarts its time as well.
void Animator::SetPose(AnimatorPose pose) {
    m_Pose = pose;
    m_PoseStart = GetWorld().GetClock().time;
}

// Seconds on the world clock since the last SetPose: set at 12.5 and read at 14.0 gives 1.5.
float Animator::PoseTime() const {
    return static_cast<float>(GetWorld().GetClock().time - m_PoseStart);
}

}  // namespace Engine
