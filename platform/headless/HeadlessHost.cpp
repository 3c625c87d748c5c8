/*
 * Steps one World by hand and puts an end to it once a quit is requested. RunFrames, RunUntil and
 * Tap advance through Frame, so its quit check governs them too, while pointer and pause calls go
 * straight to the world.
 */
#include "platform/headless/HeadlessHost.h"

#include "platform/core/Application.h"
#include "platform/core/MainThreadDispatcher.h"

namespace Engine {

HeadlessHost::HeadlessHost(HeadlessOptions options) {
    MainThreadDispatcher::SetMainThread();
    ScreenState& screen = m_World.GetScreen();
    screen.width = options.screenWidth;
    screen.height = options.screenHeight;
    screen.dpi = options.dpi;
    screen.safeArea =
        Rect{0, 0, static_cast<float>(options.screenWidth), static_cast<float>(options.screenHeight)};
}

HeadlessHost::~HeadlessHost() = default;

bool HeadlessHost::Frame() {
    if (m_HasQuit)
        return false;
    // The step is a fixed length, not measured time: a target rate of 60 gives 1/60 s however long
    // the work takes. A quit requested during the step is acted on after it.
    m_World.Step(1.0 / Application::TargetFrameRate());
    if (Application::IsQuitRequested())
        Quit();
    return !m_HasQuit;
}

int HeadlessHost::RunFrames(int frames) {
    int ran = 0;
    // The frame that quits is stepped but not counted: a quit in the third frame of RunFrames(10)
    // returns 2.
    while (ran < frames && Frame())
        ++ran;
    return ran;
}

bool HeadlessHost::RunUntil(const std::function<bool()>& condition, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        // After a quit the condition gets one last look, at a world already cleared.
        if (!Frame())
            return condition();
        if (condition())
            return true;
    }
    return condition();
}

void HeadlessHost::PressPointer(Vector2 position) {
    m_World.GetInput().Press(position);
}

void HeadlessHost::ReleasePointer(Vector2 position) {
    m_World.GetInput().Release(position);
}

void HeadlessHost::Tap(Vector2 position) {
    PressPointer(position);
    Frame();
    ReleasePointer(position);
    Frame();
}

void HeadlessHost::Pause() {
    m_World.SendPause(true);
}

void HeadlessHost::Resume() {
    m_World.SendPause(false);
}

void HeadlessHost::Quit() {
    if (m_HasQuit)
        return;
    // Set before SendQuit, so that a Quit called again from a quit handler returns at once.
    m_HasQuit = true;
    m_World.SendQuit();
    m_World.Clear();
}

}  // namespace Engine
