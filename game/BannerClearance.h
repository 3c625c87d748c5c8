#pragma once
// Keeps the bottom of the layout clear of the bottom banner ad: the scene leaves `reserved` canvas
// units under its lowest buttons (more on a screen taller than the canvas, whose margin is free too),
// and a banner taller than that lifts the `lifted` objects by the difference. It follows the height the
// ad service reports for the screen of the moment, so a resized window or a turned phone is laid out
// again at the next frame.

#include <vector>

#include "platform/core/Component.h"

namespace Engine {
class Transform;
}

namespace Qarn {
class ServicesController;
}

namespace ArmyBattle {

class BannerClearance final : public Engine::Component {
public:
    Qarn::ServicesController* services = nullptr;  // set in the scene
    std::vector<Engine::Transform*> lifted;        // set in the scene: the groups over the banner's zone
    float reserved = 0;                            // canvas units under the lowest buttons

    /// Canvas units the lifted objects are raised by now.
    float Lift() const { return m_Lift; }

    void Update() override;

private:
    std::vector<float> m_BaseY;  // the lifted objects' own heights, taken at the first frame
    float m_Lift = 0;
};

}  // namespace ArmyBattle
