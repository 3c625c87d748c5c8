#pragma once
// Moves and zooms the scene's orthographic camera: back to its resting framing while a level is set up
// and the armies wait; over the rectangle of the living units (zoomed so its longer side fits, within
// limits) once the fight has started and after it ends. Stepped after all per-frame updates.

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace Engine {
class Camera;
}

namespace ArmyBattle {

class GameController;

class CameraController final : public Engine::Component {
public:
    // ---- set in the scene (limits from the tuning asset) -------------------------------------------
    Engine::Camera* mainCam = nullptr;
    Engine::Vector3 mainCamOffset{0, 0, 0};  // added to the units' centre while following
    float minZoom = 0;                       // orthographic size limits while following
    float maxZoom = 0;

    Engine::Vector3 originalPosition{0, 0, 0};  // resting position, taken when created
    float originalZoom = 0;                     // resting orthographic size, taken when created

    /// The velocity state of the position smoothing.
    Engine::Vector3 Velocity() const { return m_Velocity; }

    void LateUpdate() override;

protected:
    void Awake() override;

private:
    GameController* m_GameController = nullptr;
    Engine::Vector3 m_Velocity{0, 0, 0};
};

}  // namespace ArmyBattle
