/*
 * Each late frame measures the ground rectangle that holds the units, then eases the camera
 * towards a view. While fighting or after the game is over, the view follows that rectangle; in
 * other states it is the one stored in Awake. mainCam must be set before Awake, which reads it at
 * once.
 */
#include "game/CameraController.h"

#include <algorithm>

#include "game/CharacterMelee.h"
#include "game/GameController.h"
#include "platform/core/Camera.h"
#include "platform/core/Math.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"

namespace ArmyBattle {

namespace {
constexpr float kSmoothSeconds = 0.5f;
}  // namespace

void CameraController::Awake() {
    m_GameController = GetWorld().FindObjectOfType<GameController>(true);
    originalPosition = mainCam->GetTransform().Position();
    originalZoom = mainCam->OrthographicSize();
}

void CameraController::LateUpdate() {
    if (!m_GameController)
        return;
    // Starting from opposite infinities lets the first unit set all four limits.
    float minX = Engine::kInfinity, maxX = -Engine::kInfinity;
    float minZ = Engine::kInfinity, maxZ = -Engine::kInfinity;
    bool any = false;
    for (const auto& ref : m_GameController->listUnit) {
        const CharacterMelee* unit = ref.Get();
        if (!unit)
            continue;
        Engine::Vector3 position = unit->GetTransform().Position();
        minX = std::min(minX, position.x);
        maxX = std::max(maxX, position.x);
        minZ = std::min(minZ, position.z);
        maxZ = std::max(maxZ, position.z);
        any = true;
    }
    if (!any)
        return;

    Engine::Vector3 targetPosition = originalPosition;
    float targetZoom = originalZoom;
    GameState state = m_GameController->currentGameState;
    if (state == GameState::Fighting || state == GameState::GameOver) {
        Engine::Vector3 centre{(minX + maxX) * 0.5f, 0, (minZ + maxZ) * 0.5f};
        // The longer side sets the zoom: a spread of 8 by 4 asks for 8, held between minZoom and
        // maxZoom.
        targetZoom = Engine::Clamp(std::max(maxX - minX, maxZ - minZ), minZoom, maxZoom);
        targetPosition = centre + mainCamOffset;
    }

    float deltaTime = Engine::Time::DeltaTime();
    Engine::Transform& camera = mainCam->GetTransform();
    camera.SetPosition(
        Engine::SmoothDamp(camera.Position(), targetPosition, m_Velocity, kSmoothSeconds, deltaTime));
    float size = mainCam->OrthographicSize();
    // Closes a deltaTime share of the gap, about 1/60 at 60 fps; the clamp keeps a frame longer
    // than a second from overshooting.
    mainCam->SetOrthographicSize(size + (targetZoom - size) * Engine::Clamp01(deltaTime));
}

}  // namespace ArmyBattle
