/*
 * Copies the view size when the camera is set; later camera changes show after another SetMainCam.
 */
#include "frame/CameraHelper.h"

void CameraHelper::SetMainCam(Engine::Camera* camera) {
    s_MainCam = camera;
    // Orthographic size is half the view height: 5 at aspect 1.5 gives height 10, width 15.
    const float halfHeight = camera ? camera->OrthographicSize() : 0;
    const float halfWidth = camera ? halfHeight * camera->Aspect() : 0;
    s_MainCamHalfHeight = halfHeight;
    s_MainCamHeight = halfHeight * 2;
    s_MainCamHalfWidth = halfWidth;
    s_MainCamWidth = halfWidth * 2;
}

float CameraHelper::GetCamHeight(const Engine::Camera& camera) {
    return 2 * camera.OrthographicSize();
}

float CameraHelper::GetCamWidth(const Engine::Camera& camera) {
    return camera.OrthographicSize() * camera.Aspect() * 2;
}
