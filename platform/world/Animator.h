#pragma once
// A small animation state machine: named parameters reached by a stable numeric id, and a pose that a
// renderer reads to draw a unit. Triggers that have a transition change the pose at once and are used
// up; a trigger without one stays set until ResetTrigger. Setting a parameter the animator does not
// define, or with the wrong kind, changes nothing and logs a warning (once per id and animator).

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Component.h"

namespace Engine {

enum class AnimatorParameterType { Trigger, Bool, Int, Float };

/// What the body is doing; the renderer poses the unit from it.
enum class AnimatorPose { Idle, Prepare, Run, Fight, Dead, Win };

/// "idle", "prepare", "run", "fight", "dead", "win".
const char* AnimatorPoseName(AnimatorPose pose);

struct AnimatorParameter {
    std::string name;
    int id = 0;
    AnimatorParameterType type = AnimatorParameterType::Float;
    bool boolValue = false;  // also a trigger's "set" state
    int intValue = 0;
    float floatValue = 0;
};

class Animator final : public Component {
public:
    /// The id of a parameter name: 32-bit FNV-1a of its UTF-8 bytes, the same in every run and build.
    static int StringToHash(std::string_view name);

    /// Defines a parameter (value false / 0). Defining a name again changes its kind and resets it.
    void AddParameter(std::string_view name, AnimatorParameterType type);
    /// When trigger `trigger` is set, the pose becomes `pose` and the trigger is used up.
    void AddTriggerTransition(std::string_view trigger, AnimatorPose pose);

    void SetTrigger(int id);
    void ResetTrigger(int id);
    void SetBool(int id, bool value);
    void SetInteger(int id, int value);
    void SetFloat(int id, float value);
    void SetTrigger(std::string_view name) { SetTrigger(StringToHash(name)); }
    void SetBool(std::string_view name, bool value) { SetBool(StringToHash(name), value); }
    void SetInteger(std::string_view name, int value) { SetInteger(StringToHash(name), value); }
    void SetFloat(std::string_view name, float value) { SetFloat(StringToHash(name), value); }

    /// Current values; an undefined id reads as false / 0.
    bool GetBool(int id) const;
    int GetInteger(int id) const;
    float GetFloat(int id) const;
    bool IsTriggerSet(int id) const;
    bool HasParameter(int id) const { return Find(id) != nullptr; }
    /// Every parameter in definition order, read-only (for renderers and tools).
    std::span<const AnimatorParameter> Parameters() const { return m_Parameters; }

    AnimatorPose Pose() const { return m_Pose; }
    /// Seconds of game time since the current pose began.
    float PoseTime() const;
    /// Puts the pose directly (a renderer's preview, a test); no trigger is used.
    void SetPose(AnimatorPose pose);

private:
    const AnimatorParameter* Find(int id) const;
    AnimatorParameter* Find(int id, AnimatorParameterType type, const char* operation);

    struct Transition {
        int trigger;
        AnimatorPose pose;
    };
    std::vector<AnimatorParameter> m_Parameters;
    std::vector<Transition> m_Transitions;
    std::vector<int> m_Warned;
    AnimatorPose m_Pose = AnimatorPose::Idle;
    double m_PoseStart = 0;
};

}  // namespace Engine
