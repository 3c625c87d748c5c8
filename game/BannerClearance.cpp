#include "game/BannerClearance.h"

#include <algorithm>

#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/world/Canvas.h"
#include "services/ServicesController.h"
#include "services/ads/IAdsService.h"

namespace ArmyBattle {

void BannerClearance::Update() {
    if (m_BaseY.size() != lifted.size()) {
        m_BaseY.clear();
        for (const Engine::Transform* transform : lifted)
            m_BaseY.push_back(transform ? transform->LocalPosition().y : 0.0f);
    }
    const Engine::ScreenState& screen = GetWorld().GetScreen();
    const Engine::CanvasLayout layout = Engine::ComputeCanvasLayout(screen);
    Qarn::IAdsService* ads = services ? services->Ads() : nullptr;
    if (!ads || layout.scale <= 0)
        return;
    // In canvas units: the banner from the screen's bottom edge, and the room the layout leaves there
    // (its reserve plus the margin under the canvas).
    const float banner = (screen.safeArea.y + ads->GetBannerHeight()) / layout.scale;
    const float margin =
        layout.CanvasToScreen(Engine::Vector2{0, Engine::kReferenceCanvasSize.y}).y / layout.scale;
    m_Lift = std::max(0.0f, banner - reserved - margin);
    for (std::size_t i = 0; i < lifted.size(); ++i)
        if (Engine::Transform* transform = lifted[i]) {
            Engine::Vector3 position = transform->LocalPosition();
            position.y = m_BaseY[i] + m_Lift;
            transform->SetLocalPosition(position);
        }
}

}  // namespace ArmyBattle
