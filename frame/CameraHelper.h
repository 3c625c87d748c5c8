#pragma once
// The main camera and its view size in world units, kept class-wide for quick reads.

#include "platform/core/Camera.h"
#include "platform/core/Object.h"

class CameraHelper {
public:
    /// Stores `camera` as the main camera (none clears it) and sets the four sizes from its
    /// orthographic size and aspect; with none they become 0.
    static void SetMainCam(Engine::Camera* camera);
    /// The stored main camera; none when never set or destroyed since.
    static Engine::Camera* MainCam() { return s_MainCam.Get(); }

    static float MainCamHeight() { return s_MainCamHeight; }
    static void SetMainCamHeight(float value) { s_MainCamHeight = value; }
    static float MainCamHalfHeight() { return s_MainCamHalfHeight; }
    static void SetMainCamHalfHeight(float value) { s_MainCamHalfHeight = value; }
    static float MainCamWidth() { return s_MainCamWidth; }
    static void SetMainCamWidth(float value) { s_MainCamWidth = value; }
    static float MainCamHalfWidth() { return s_MainCamHalfWidth; }
    static void SetMainCamHalfWidth(float value) { s_MainCamHalfWidth = value; }

    /// 2 x the orthographic size.
    static float GetCamHeight(const Engine::Camera& camera);
    /// 2 x the orthographic size x the aspect.
    static float GetCamWidth(const Engine::Camera& camera);

private:
    inline static Engine::Ref<Engine::Camera> s_MainCam;
    inline static float s_MainCamHeight = 0;
    inline static float s_MainCamHalfHeight = 0;
    inline static float s_MainCamWidth = 0;
    inline static float s_MainCamHalfWidth = 0;
};
