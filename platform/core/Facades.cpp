// The static accessors that read the current world: Time, Input, Screen and the task waits.
#include <algorithm>

#include "platform/core/Input.h"
#include "platform/core/Screen.h"
#include "platform/core/Task.h"
#include "platform/core/Time.h"
#include "platform/core/World.h"

namespace Engine {

namespace {
// The world is looked up on each call and never cached, so the values follow a change of the
// current world.
const Clock& CurrentClock() {
    return World::Current().GetClock();
}
}  // namespace

float Time::DeltaTime() {
    return CurrentClock().deltaTime;
}
float Time::UnscaledDeltaTime() {
    return CurrentClock().unscaledDeltaTime;
}
float Time::FixedDeltaTime() {
    return CurrentClock().fixedDeltaTime;
}
float Time::TimeSinceStart() {
    // Narrowed to float, whose steps widen as time grows: past 65536 seconds, neighbouring values
    // are 1/128 of a second apart.
    return static_cast<float>(CurrentClock().time);
}
float Time::UnscaledTime() {
    return static_cast<float>(CurrentClock().unscaledTime);
}
double Time::RealtimeSinceStartup() {
    return CurrentClock().realtimeSinceStartup;
}
float Time::TimeScale() {
    return CurrentClock().timeScale;
}
void Time::SetTimeScale(float scale) {
    // A negative scale is stored as 0. So is NaN, because std::max returns its first argument when
    // the comparison is false.
    World::Current().GetClock().timeScale = std::max(0.0f, scale);
}
std::int64_t Time::FrameCount() {
    return CurrentClock().frameCount;
}

void InputState::Press(Vector2 position) {
    pointerPosition = position;
    // A repeated press during a hold moves the pointer but does not raise pointerDown again.
    if (pointerHeld)
        return;
    pointerHeld = true;
    pointerDown = true;
}

void InputState::Release(Vector2 position) {
    pointerPosition = position;
    // Without a press before it, a release only moves the pointer. pointerDown is left as it is,
    // so a press and release within one frame show both edges while pointerHeld is already false.
    if (!pointerHeld)
        return;
    pointerHeld = false;
    pointerUp = true;
}

// Must run after the frame's readers, since it clears the edges they look for; pointerHeld carries
// over to the next frame.
void InputState::EndFrame() {
    pointerDown = false;
    pointerUp = false;
    // A finished touch stays in the list until the frame ends, so readers can see its last phase
    // before it goes.
    std::erase_if(touches, [](const Touch& t) {
        return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
    });
    for (auto& touch : touches)
        if (touch.phase == TouchPhase::Began || touch.phase == TouchPhase::Moved)
            touch.phase = TouchPhase::Stationary;
}

bool Input::GetMouseButtonDown(int button) {
    // The pointer has a single button, number 0; other numbers answer false without looking up the
    // world.
    return button == 0 && World::Current().GetInput().pointerDown;
}
bool Input::GetMouseButton(int button) {
    return button == 0 && World::Current().GetInput().pointerHeld;
}
bool Input::GetMouseButtonUp(int button) {
    return button == 0 && World::Current().GetInput().pointerUp;
}
Vector3 Input::MousePosition() {
    Vector2 p = World::Current().GetInput().pointerPosition;
    return {p.x, p.y, 0};
}
int Input::TouchCount() {
    return static_cast<int>(World::Current().GetInput().touches.size());
}
Touch Input::GetTouch(int index) {
    const auto& touches = World::Current().GetInput().touches;
    // An index outside the list gives a default Touch, so a stale index never reads past the
    // vector.
    return index >= 0 && index < static_cast<int>(touches.size()) ? touches[static_cast<std::size_t>(index)]
                                                                  : Touch{};
}

int Screen::Width() {
    return World::Current().GetScreen().width;
}
int Screen::Height() {
    return World::Current().GetScreen().height;
}
float Screen::Dpi() {
    return World::Current().GetScreen().dpi;
}
Rect Screen::SafeArea() {
    return World::Current().GetScreen().safeArea;
}

bool TaskHandle::IsRunning() const {
    World* world = World::CurrentOrNull();
    // Id 0 means no task. The world is tested before it is used, so a handle asked when no world
    // is current answers false.
    return m_Id != 0 && world && world->GetTasks().IsRunning(m_Id);
}

namespace detail {
std::int64_t CurrentFrame() {
    return CurrentClock().frameCount;
}
std::uint64_t CurrentFixedStep() {
    return CurrentClock().fixedStepCount;
}
double ScaledNow() {
    // Returned without the float cast of TimeSinceStart, so waits computed from it do not suffer
    // that rounding.
    return CurrentClock().time;
}
double RealNow() {
    return CurrentClock().realtimeSinceStartup;
}
}  // namespace detail

}  // namespace Engine
