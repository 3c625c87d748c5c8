/*
 * Creates its objects in whichever world is current, which is why the tests call it from inside a
 * host's LoadScene callback. BuildTestScene sets up the camera and ground, adds the units through
 * AddUnit, then hangs widgets under the canvas with AddWidget. Units come before the hit effect,
 * which needs the first body as its parent. What comes back is a set of plain pointers for the
 * tests to change; the objects themselves stay with the world. Tests rely on the exact counts,
 * positions, sizes and colours, so a change here means changing their expectations too.
 */
#pragma once
// A small battle scene built from engine components only, the same for the scene-reading test and the
// offscreen screenshot test: a camera looking down on a ground, a row of blue allies facing a row of red
// enemies (each with a health bar), a playing hit effect, and a canvas with a title, a coin image, a
// button with a caption and a confetti burst.

#include <vector>

#include "platform/core/Camera.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/world/Animator.h"
#include "platform/world/Button.h"
#include "platform/world/Canvas.h"
#include "platform/world/NavMeshSurface.h"
#include "platform/world/ParticleEffect.h"
#include "platform/world/Renderer.h"
#include "platform/world/Widget.h"

namespace DesktopTest {

// Compared exactly by the scene-reading test and looked for in screenshots within a tolerance,
// where this blue becomes 51, 115, 255.
inline const Engine::Color kAlly{0.2f, 0.45f, 1.0f, 1};
inline const Engine::Color kEnemy = Engine::Color::Red();

// The entries of bodies and bars at one index belong to the same unit. Allies and enemies are
// added in turn, so even indices are allies and odd ones enemies.
struct TestScene {
    std::vector<Engine::SkinnedMeshRenderer*> bodies;
    std::vector<Engine::Transform*> bars;
    Engine::Button* button = nullptr;
    Engine::Text* caption = nullptr;
    Engine::Camera* camera = nullptr;
};

// The body and the health bar are both children of the root, so position and yaw are set once for
// the two. The body keeps no offset of its own, which lets a test take its world position as the
// unit's place on the ground.
inline Engine::GameObject& AddUnit(TestScene& scene, Engine::Vector3 position, Engine::Color color,
                                   float yaw) {
    Engine::GameObject& root = Engine::CreateObject("Unit");
    root.GetTransform().SetPosition(position);
    root.GetTransform().SetEulerAngles({0, yaw, 0});
    Engine::GameObject& body = Engine::CreateObject("Body", &root.GetTransform());
    auto& renderer = body.AddComponent<Engine::SkinnedMeshRenderer>();
    renderer.mesh = "soldier";
    renderer.material.color = color;
    body.AddComponent<Engine::Animator>();
    Engine::GameObject& bar = Engine::CreateObject("HealthBar", &root.GetTransform());
    // This is the full bar: x offset 0 and x scale 1. Tests that shorten it repeat the 2.6 and
    // 0.12 from here.
    bar.GetTransform().SetLocalPosition({0, 2.6f, 0});
    bar.GetTransform().SetLocalScale({1, 0.12f, 0.12f});
    auto& barRenderer = bar.AddComponent<Engine::MeshRenderer>();
    barRenderer.mesh = "bar";
    barRenderer.material.color = {0.2f, 0.85f, 0.3f, 1};
    scene.bodies.push_back(&renderer);
    scene.bars.push_back(&bar.GetTransform());
    return root;
}

// The rectangle is in canvas units from the top left, not relative to the parent: the caption
// passes the same rectangle as the button it sits under.
template <class W>
W& AddWidget(const char* name, Engine::Transform& parent, Engine::Rect canvasRect) {
    Engine::GameObject& object = Engine::CreateObject(name, &parent);
    auto& widget = object.AddComponent<W>();
    widget.SetCanvasRect(canvasRect);
    return widget;
}

/// Builds the scene into the current world: 4 allies, 4 enemies, so 8 units and 8 bars.
inline TestScene BuildTestScene() {
    TestScene scene;
    Engine::GameObject& cameraObject = Engine::CreateObject("Main Camera");
    cameraObject.SetTag("MainCamera");
    // Pitched down 55 degrees from a height of 24.6, the view axis meets the ground about 24.6 /
    // tan 55 = 17.2 ahead, near z = -0.5, so it points roughly between the two rows.
    cameraObject.GetTransform().SetPosition({0, 24.6f, -17.7f});
    cameraObject.GetTransform().SetEulerAngles({55, 0, 0});
    scene.camera = &cameraObject.AddComponent<Engine::Camera>();
    scene.camera->SetOrthographicSize(7);

    Engine::GameObject& ground = Engine::CreateObject("Ground");
    ground.AddComponent<Engine::NavMeshGround>().size = {16, 28};
    auto& groundRenderer = ground.AddComponent<Engine::MeshRenderer>();
    groundRenderer.mesh = "ground";
    groundRenderer.material.color = {0.35f, 0.65f, 0.3f, 1};

    for (int i = 0; i < 4; ++i) {
        // x runs -3, -1, 1, 3 for both armies; the rows face each other across z = -3 and z = 3.
        AddUnit(scene, {-3.0f + 2.0f * static_cast<float>(i), 0, -3}, kAlly, 0);
        AddUnit(scene, {-3.0f + 2.0f * static_cast<float>(i), 0, 3}, kEnemy, 180);
    }

    Engine::GameObject& hit = Engine::CreateObject("HitFx", &scene.bodies[0]->GetTransform());
    auto& effect = hit.AddComponent<Engine::ParticleEffect>();
    effect.effect = "hit";
    // Long enough for the effect to be still playing after the few frames a test runs before
    // reading.
    effect.duration = 5;

    Engine::GameObject& canvasObject = Engine::CreateObject("Canvas");
    canvasObject.AddComponent<Engine::Canvas>();
    Engine::Transform& ui = canvasObject.GetTransform();
    auto& title = AddWidget<Engine::Text>("Title", ui, {240, 40, 600, 100});
    title.text = "Level 3";
    title.fontSize = 72;
    title.color = Engine::Color::White();
    auto& coin = AddWidget<Engine::Image>("Coin", ui, {800, 40, 64, 64});
    coin.sprite = "coin";
    coin.color = {1, 0.8f, 0.1f, 1};
    scene.button = &AddWidget<Engine::Button>("Fight", ui, {350, 1600, 380, 170});
    scene.button->normalColor = {0.3f, 0.75f, 0.3f, 1};
    // Being the button's child makes the caption follow the button's scale and its movement when
    // pressed.
    scene.caption = &AddWidget<Engine::Text>("Caption", scene.button->GetTransform(), {350, 1600, 380, 170});
    scene.caption->text = "FIGHT";
    scene.caption->fontSize = 80;
    scene.caption->color = Engine::Color::White();
    // A hidden widget is not drawn.
    auto& hidden = AddWidget<Engine::Text>("Hidden", ui, {0, 0, 100, 100});
    hidden.text = "hidden";
    // The object stays in the world but inactive, so a reader that ignored the active state would
    // count three texts instead of two.
    hidden.GetGameObject().SetActive(false);

    Engine::GameObject& burst = Engine::CreateObject("Burst", &ui);
    auto& confetti = burst.AddComponent<Engine::ParticleEffect>();
    confetti.effect = "confetti";
    confetti.duration = 3;
    confetti.color = {1, 0.85f, 0.2f, 1};
    return scene;
}

}  // namespace DesktopTest
