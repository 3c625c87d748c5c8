#pragma once
// The null host: runs a World on a virtual clock that steps at the target frame rate as fast as the
// CPU allows. "Real" time is virtual too, so a run is the same for the same seed. Tests, benchmarks,
// bots and the --headless command line drive the game through it.

#include <functional>

#include "platform/core/Math.h"
#include "platform/core/World.h"

namespace Engine {

struct HeadlessOptions {
    int screenWidth = 1080;
    int screenHeight = 1920;
    float dpi = 420;
};

class HeadlessHost {
public:
    explicit HeadlessHost(HeadlessOptions options = {});
    ~HeadlessHost();

    World& GetWorld() { return m_World; }

    /// Builds a scene (see World::LoadScene).
    void LoadScene(const std::function<void()>& build) { m_World.LoadScene(build); }

    /// One frame of 1 / target frame rate seconds. Returns false once the quit path has run.
    bool Frame();
    /// Runs up to `frames` frames; stops early when the application quits. Returns the frames run.
    int RunFrames(int frames);
    /// Runs frames until `condition` holds (checked after each frame) or `maxFrames` ran.
    bool RunUntil(const std::function<bool()>& condition, int maxFrames);

    /// Pointer input, in screen pixels from the bottom-left corner; takes effect in the next frame.
    void PressPointer(Vector2 position);
    void ReleasePointer(Vector2 position);
    /// Press, one frame, release, one frame.
    void Tap(Vector2 position);

    /// Application going to the background and coming back.
    void Pause();
    void Resume();
    /// Runs the quit path now: OnApplicationQuit to every component, then the scene is cleared.
    void Quit();
    bool HasQuit() const { return m_HasQuit; }

private:
    World m_World;
    bool m_HasQuit = false;
};

}  // namespace Engine
