#include "game/GameScene.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "devtools/CheatCode.h"
#include "devtools/GoogleSheetToCSV.h"
#include "devtools/ModuleController.h"
#include "devtools/ShowFPS.h"
#include "frame/EventController.h"
#include "game/ABTestController.h"
#include "game/ArmyLayout.h"
#include "game/BaseCharacter.h"
#include "game/CameraController.h"
#include "game/CharacterMelee.h"
#include "game/CheatCodeController.h"
#include "game/Confetti.h"
#include "game/EffectCoin.h"
#include "game/EffectController.h"
#include "game/GameController.h"
#include "game/GameSound.h"
#include "game/HeathBar.h"
#include "game/StrengthBar.h"
#include "game/ValueConfig.h"
#include "persistence/DataController.h"
#include "platform/core/Camera.h"
#include "platform/core/GameObject.h"
#include "platform/core/Math.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/gui/LogViewer.h"
#include "platform/world/Animator.h"
#include "platform/world/Button.h"
#include "platform/world/Canvas.h"
#include "platform/world/Collider.h"
#include "platform/world/NavMeshAgent.h"
#include "platform/world/NavMeshSurface.h"
#include "platform/world/ParticleEffect.h"
#include "platform/world/Renderer.h"
#include "platform/world/Widget.h"
#include "services/ServicesController.h"

namespace ArmyBattle {

namespace {

// ---- the battlefield ----------------------------------------------------------------------------------
// The player's army stands in the lower half of the screen facing +z; the three enemy blocks stand in
// the upper half turned to face it, so their rows (local -z) recede from the front line and their
// columns (local +x) run towards -x. Block 0, used alone for small armies, is in the middle.
constexpr Engine::Vector2 kGroundSize{16, 28};
constexpr Engine::Vector3 kAllyOrigin{-0.75f, 0, -6};
constexpr Engine::Vector3 kEnemyOrigins[3] = {{0.75f, 0, 4}, {-1.75f, 0, 4}, {3.25f, 0, 4}};

const Engine::Color kAllyBody{0.2f, 0.45f, 1.0f, 1};
const Engine::Color kHealthGreen{0.2f, 0.85f, 0.3f, 1};
const Engine::Color kGold{1.0f, 0.8f, 0.1f, 1};
const Engine::Color kWhite = Engine::Color::White();
const Engine::Color kButtonGreen{0.3f, 0.75f, 0.3f, 1};
const Engine::Color kButtonBlue{0.25f, 0.55f, 0.95f, 1};
const Engine::Color kButtonOrange{0.95f, 0.6f, 0.15f, 1};

// ---- the resting framing ----------------------------------------------------------------------------
// The camera rests where the largest armies it must show at rest, those of the last framed level with a
// player's army as large as the enemy's, fit between the top bar and the meter of a 9:16 screen. Each
// unit counts with the room its figure takes on the screen (in the unit's own units, before its
// scale): its weapon and bar to either side, its head, raised weapon and bar above, its shadow below.
// The desktop renderer's figures keep within these (a standing soldier is 2 high and 0.9 wide).
constexpr int kFramedLevel = 29;  // zero-based: "Level 30"
constexpr float kFigureHalfWidth = 0.95f;
constexpr float kFigureTop = 2.8f;        // along the world's up axis
constexpr float kFigureTopExtra = 0.15f;  // screen-up, unforeshortened (room for the bar's thickness)
constexpr float kFigureBelow = 0.3f;      // screen-down
constexpr float kFramingAspect = 9.0f / 16.0f;
// The battlefield zone of the reference canvas, with a little air at both ends.
constexpr float kZoneTop = 200 + 12;
constexpr float kZoneBottom = 1450 - 12;
constexpr float kCameraDistance = 30;  // along its view axis from the ground point it looks at

struct Framing {
    Engine::Vector3 position{0, 0, 0};
    float size = 0;
};

/// The resting framing for a camera turned by `rotation` (its screen's right is the world's +x).
Framing RestingFraming(const GameTuning& tuning, Engine::Quaternion rotation) {
    const Engine::Vector3 up = rotation * Engine::kVectorUp;
    const Engine::Vector3 right = rotation * Engine::Vector3{1, 0, 0};
    float uMin = Engine::kInfinity, uMax = -Engine::kInfinity;
    float vMin = Engine::kInfinity, vMax = -Engine::kInfinity;
    auto add = [&](Engine::Vector3 foot, bool big) {
        const float scale = big ? BaseCharacter::kBigUnitScale : BaseCharacter::kUnitScale;
        const float u = glm::dot(foot, right);
        const float v = glm::dot(foot, up);
        uMin = std::min(uMin, u - kFigureHalfWidth * scale);
        uMax = std::max(uMax, u + kFigureHalfWidth * scale);
        vMin = std::min(vMin, v - kFigureBelow * scale);
        vMax = std::max(vMax, v + (kFigureTop * up.y + kFigureTopExtra) * scale);
    };
    // The armies the game fields: a tuning with more is clamped where it is used.
    const int enemies = static_cast<int>(
        std::clamp<std::int64_t>(std::int64_t{tuning.values.StartNumberEnemy} +
                                     std::int64_t{kFramedLevel} * tuning.values.EnemyEachLevel,
                                 0, kMaxArmySize));
    const int allies = std::min(std::max(enemies, tuning.values.StartNumberAlly), kMaxArmySize);
    for (int i = 0; i < allies; ++i) {
        const ArmySlot slot = ArmyLayoutSlot(i, allies, true);
        add(kAllyOrigin + slot.localPosition, slot.big);
    }
    const Engine::Quaternion enemyTurn = Engine::EulerToQuaternion({0, 180, 0});
    for (int i = 0; i < enemies; ++i) {
        const ArmySlot slot = ArmyLayoutSlot(i, enemies, false);
        add(kEnemyOrigins[slot.block] + enemyTurn * slot.localPosition, slot.big);
    }
    // Half the canvas height is `size` world units; the zone must hold the box's height, and half the
    // screen's width half the box's width.
    const float halfCanvas = Engine::kReferenceCanvasSize.y * 0.5f;
    const float zoneShare = (kZoneBottom - kZoneTop) / halfCanvas;
    Framing framing;
    framing.size = std::max((vMax - vMin) / zoneShare, (uMax - uMin) * 0.5f / kFramingAspect);
    // The zone's centre lies (halfCanvas - its canvas y) / halfCanvas sizes above the screen's.
    const float zoneCentreY = (kZoneTop + kZoneBottom) * 0.5f;
    const float centreV = (vMin + vMax) * 0.5f - (halfCanvas - zoneCentreY) / halfCanvas * framing.size;
    const float centreU = (uMin + uMax) * 0.5f;
    const Engine::Vector3 forward = rotation * Engine::Vector3{0, 0, 1};
    framing.position = right * centreU + up * centreV - forward * kCameraDistance;
    return framing;
}

// ---- the unit -------------------------------------------------------------------------------------------

void AddAnimatorParameters(Engine::Animator& animator) {
    using Type = Engine::AnimatorParameterType;
    using Pose = Engine::AnimatorPose;
    const std::pair<const char*, Pose> triggers[] = {{"idle", Pose::Idle}, {"prepare", Pose::Prepare},
                                                     {"run", Pose::Run},   {"fight", Pose::Fight},
                                                     {"dead", Pose::Dead}, {"win", Pose::Win}};
    for (const auto& [name, pose] : triggers) {
        animator.AddParameter(name, Type::Trigger);
        animator.AddTriggerTransition(name, pose);
    }
    animator.AddParameter("stance", Type::Int);
    animator.AddParameter("closeByAliveEnemiesCount", Type::Int);
    animator.AddParameter("deadStyle", Type::Int);
    animator.AddParameter("speed", Type::Float);
    animator.AddParameter("isDead", Type::Bool);
}

Engine::ParticleEffect& AddEffect(Engine::GameObject& parent, const char* name, const char* effect,
                                  Engine::Color color, float duration) {
    Engine::GameObject& object = Engine::CreateObject(name, &parent.GetTransform());
    object.GetTransform().SetLocalPosition({0, 1, 0});
    auto& particles = object.AddComponent<Engine::ParticleEffect>();
    particles.effect = effect;
    particles.color = color;
    particles.duration = duration;
    object.SetActive(false);  // shown (and so played) by the unit when it hits or is released
    return particles;
}

void BuildUnit(Engine::GameObject& root) {
    auto& unit = root.AddComponent<CharacterMelee>();
    // The body reaches past the navigation radius so that bodies pressed together by the crowd touch.
    auto& body = root.AddComponent<Engine::CapsuleCollider>();
    body.center = {0, 1, 0};
    body.radius = 0.8f;
    body.height = 2;
    auto& agent = root.AddComponent<Engine::NavMeshAgent>();
    agent.SetRadius(0.5f);
    agent.SetHeight(2);
    agent.SetAcceleration(20);
    agent.SetAngularSpeed(720);

    Engine::GameObject& mesh = Engine::CreateObject("Body", &root.GetTransform());
    auto& renderer = mesh.AddComponent<Engine::SkinnedMeshRenderer>();
    renderer.mesh = "soldier";
    renderer.material.color = kAllyBody;
    AddAnimatorParameters(mesh.AddComponent<Engine::Animator>());

    // Just above the head, 3 units long in the unit's own units (the renderer draws it as wide as the
    // body). Its holder stays upright while the unit turns, so the bar narrows towards the screen's right
    // on enemies (turned to face the player's army) as on the player's soldiers.
    Engine::GameObject& holder = Engine::CreateObject("HealthBarHolder", &root.GetTransform());
    holder.AddComponent<HeathBarHolder>();
    Engine::GameObject& bar = Engine::CreateObject("HealthBar", &holder.GetTransform());
    bar.GetTransform().SetLocalPosition({0, 2.35f, 0});
    bar.GetTransform().SetLocalScale({1, 0.12f, 0.12f});
    auto& barRenderer = bar.AddComponent<Engine::MeshRenderer>();
    barRenderer.mesh = "bar";
    barRenderer.material.color = kHealthGreen;
    unit.heathBar = &bar.AddComponent<HeathBar>();

    unit.hitFx.push_back(&AddEffect(root, "HitFx0", "hit", kWhite, 0.4f));
    unit.hitFx.push_back(&AddEffect(root, "HitFx1", "hit", kGold, 0.4f));
    unit.hitFxBig.push_back(&AddEffect(root, "HitFxBig", "hit_big", kGold, 0.6f));
    unit.startFx = &AddEffect(root, "StartFx", "start", kButtonBlue, 0.8f);
}

// ---- the UI ---------------------------------------------------------------------------------------------
// Widgets are placed by their centre on the 1080 x 1920 reference canvas (top-left origin, y down); the
// groups sit at the canvas's centre with scale 1, so a child's local position is the canvas point
// turned into the canvas's local space (centre origin, y up).

Engine::Vector3 CanvasPoint(float x, float y) {
    return {x - Engine::kReferenceCanvasSize.x * 0.5f, Engine::kReferenceCanvasSize.y * 0.5f - y, 0};
}

Engine::GameObject& Group(const char* name, Engine::Transform& parent) {
    return Engine::CreateObject(name, &parent);
}

template <class W>
W& AddWidget(const char* name, Engine::Transform& parent, Engine::Vector3 localPosition,
             Engine::Vector2 size) {
    Engine::GameObject& object = Engine::CreateObject(name, &parent);
    object.GetTransform().SetLocalPosition(localPosition);
    auto& widget = object.AddComponent<W>();
    widget.size = size;
    return widget;
}

Engine::Text& AddText(const char* name, Engine::Transform& parent, Engine::Vector3 localPosition,
                      Engine::Vector2 size, std::string text, int fontSize, Engine::Color color = kWhite) {
    auto& label = AddWidget<Engine::Text>(name, parent, localPosition, size);
    label.text = std::move(text);
    label.fontSize = fontSize;
    label.color = color;
    return label;
}

Engine::Button& AddButton(const char* name, Engine::Transform& parent, Engine::Vector3 localPosition,
                          Engine::Vector2 size, Engine::Color color, const char* caption, int fontSize) {
    auto& button = AddWidget<Engine::Button>(name, parent, localPosition, size);
    button.normalColor = color;
    if (caption)
        AddText("Caption", button.GetTransform(), {0, 0, 0}, size, caption, fontSize);
    return button;
}

Engine::Template MakeCoinPopupTemplate(int killGold) {
    return Engine::Template("CoinPopup", [killGold](Engine::GameObject& root) {
        auto& popup = root.AddComponent<EffectCoin>();
        auto& coin = root.AddComponent<Engine::Image>();
        coin.size = {64, 64};
        coin.sprite = "coin";
        coin.color = kGold;
        coin.raycastTarget = false;
        popup.coinImage = &coin;
        popup.labelText = &AddText("Amount", root.GetTransform(), {70, 0, 0}, {120, 64},
                                   std::string("+").append(std::to_string(killGold)), 48, kGold);
    });
}

StrengthBar& BuildStrengthBar(Engine::Transform& parent, const MeterTuning& meter) {
    // The bar's own units: -|leftMarkerX| to +|leftMarkerX| across; the object's scale stretches them to
    // barWidth canvas units, so the zone thresholds (23 and 98 bar units) keep their meaning.
    const float half = -meter.leftMarkerX;
    const float scale = meter.barWidth / (2 * half);
    Engine::GameObject& object = Engine::CreateObject("StrengthBar", &parent);
    object.GetTransform().SetLocalPosition(CanvasPoint(540, 1515));
    object.GetTransform().SetLocalScale({scale, scale, 1});
    auto& bar = object.AddComponent<StrengthBar>();
    bar.barSpeed = meter.barSpeed;

    const float height = 32;
    auto zone = [&](const char* name, float width, Engine::Color color) {
        auto& image = AddWidget<Engine::Image>(name, object.GetTransform(), {0, 0, 0}, {width, height});
        image.color = color;
        image.raycastTarget = false;
    };
    zone("Yellow", 2 * half, {1, 235.0f / 255.0f, 4.0f / 255.0f, 1});
    zone("Orange", 2 * 98, {1, 0.6f, 0, 1});
    zone("Red", 2 * 23, {1, 0, 0, 1});

    Engine::GameObject& left = Engine::CreateObject("Left", &object.GetTransform());
    left.GetTransform().SetLocalPosition({meter.leftMarkerX, 0, 0});
    bar.transformLeft = &left.GetTransform();

    auto& needle = AddWidget<Engine::Image>("Arrow", object.GetTransform(), {0, 0, 0}, {8, height * 1.8f});
    needle.color = {1, 0, 0, 1};
    needle.raycastTarget = false;
    bar.arrow = &needle.GetTransform();
    return bar;
}

}  // namespace

Engine::Template MakeUnitTemplate() {
    return Engine::Template("Soldier", BuildUnit);
}

Engine::GameObject& CreateBattleGround() {
    Engine::GameObject& ground = Engine::CreateObject("Ground");
    ground.AddComponent<Engine::NavMeshGround>().size = kGroundSize;
    auto& renderer = ground.AddComponent<Engine::MeshRenderer>();
    renderer.mesh = "ground";
    renderer.material.color = {0.35f, 0.65f, 0.3f, 1};
    return ground;
}

void BuildDeveloperModules() {
    Engine::GameObject& holder = Engine::CreateObject("ModuleController");
    holder.AddComponent<QarnModules::ModuleController>();
    Engine::GameObject& panel = Engine::CreateObject("CheatCode", &holder.GetTransform());
    panel.AddComponent<QarnModules::CheatCode>();
    panel.AddComponent<Engine::LogViewer>();
    Engine::GameObject& overlay = Engine::CreateObject("ShowFPS", &panel.GetTransform());
    overlay.AddComponent<QarnModules::ShowFPS>();
    overlay.SetActive(false);  // the panel's "Show FPS" entry shows it
    Engine::CreateObject("GoogleSheetToCSV", &holder.GetTransform())
        .AddComponent<QarnModules::GoogleSheetToCSV>();
}

GameScene BuildGameScene(const GameSceneOptions& options) {
    GameTuning tuning =
        options.tuning ? *options.tuning : LoadGameTuning(options.configDir / GAME_TUNING_FILE);
    Qarn::ServicesConfig servicesConfig =
        options.servicesConfig ? *options.servicesConfig
                               : Qarn::LoadServicesConfig(options.configDir / Qarn::SERVICES_CONFIG_FILE);
    GameScene scene;

    // The player's record must be in the pool before the game controller takes it (the data controller
    // also wakes early by its execution order).
    if (options.persistPlayerData) {
        scene.dataController = &Engine::CreateObject("DataController").AddComponent<Qarn::DataController>();
        scene.dataController->recordBounds = kPlayerSecretBounds;
    }

    // The developer modules come before the game's cheat controller, which registers its entries in
    // the panel the holder publishes.
    if (options.developerTools)
        BuildDeveloperModules();

    // ---- camera and battlefield ----
    Engine::GameObject& cameraObject = Engine::CreateObject("Main Camera");
    cameraObject.SetTag("MainCamera");
    cameraObject.GetTransform().SetEulerAngles(tuning.camera.rotation);
    const Framing framing = RestingFraming(tuning, cameraObject.GetTransform().Rotation());
    cameraObject.GetTransform().SetPosition(framing.position);
    scene.camera = &cameraObject.AddComponent<Engine::Camera>();
    scene.camera->SetOrthographicSize(framing.size);

    CreateBattleGround();
    Engine::GameObject& allyGroup = Engine::CreateObject("AllyGroup");
    allyGroup.GetTransform().SetPosition(kAllyOrigin);
    std::vector<Engine::Transform*> enemyGroups;
    for (int i = 0; i < 3; ++i) {
        Engine::GameObject& block = Engine::CreateObject("EnemyGroup" + std::to_string(i));
        block.GetTransform().SetPosition(kEnemyOrigins[i]);
        block.GetTransform().SetEulerAngles({0, 180, 0});
        enemyGroups.push_back(&block.GetTransform());
    }

    // ---- UI ----
    Engine::GameObject& canvasObject = Engine::CreateObject("Canvas");
    scene.canvas = &canvasObject.AddComponent<Engine::Canvas>();
    Engine::Transform& ui = canvasObject.GetTransform();

    // Top bar: a dark strip behind its texts (wider and taller than the canvas, so that it also
    // backs the margins of a screen of another shape), the level caption, the unit counts at the left,
    // the coin display at the right and, under it, the level's purse.
    auto& topBar = AddWidget<Engine::Image>("TopBar", ui, CanvasPoint(540, 0), {3 * 1080, 400});
    topBar.color = {0.04f, 0.07f, 0.1f, 0.6f};
    topBar.raycastTarget = false;
    Engine::Text& textLevel = AddText("TextLevel", ui, CanvasPoint(540, 100), {440, 100}, "Level 1", 72);
    Engine::GameObject& coinDisplay = Group("CoinDisplay", ui);
    coinDisplay.GetTransform().SetLocalPosition(CanvasPoint(900, 70));
    auto& coinIcon = AddWidget<Engine::Image>("CoinIcon", coinDisplay.GetTransform(), {-90, 0, 0}, {64, 64});
    coinIcon.sprite = "coin";
    coinIcon.color = kGold;
    coinIcon.raycastTarget = false;
    Engine::Text& textMoney =
        AddText("TextCurrentMoney", coinDisplay.GetTransform(), {40, 0, 0}, {200, 70}, "0", 56, kGold);
    Engine::Text& textPurse =
        AddText("TextCurrentLevelMoney", ui, CanvasPoint(900, 150), {240, 70}, "0", 56, kGold);

    Engine::GameObject& groupUnitCount = Group("GroupUnitCount", ui);
    Engine::Text& textUnitCount = AddText("TextUnitCount", groupUnitCount.GetTransform(),
                                          CanvasPoint(165, 65), {290, 60}, "Ally: 0", 40);
    Engine::Text& textEnemyCount = AddText("TextEnemyCount", groupUnitCount.GetTransform(),
                                           CanvasPoint(165, 140), {290, 60}, "Enemy: 0", 40);

    // Before the fight: the meter and the buttons row. FIGHT pulses to 1.2 times its size, and even then
    // keeps clear of Buy and Free soldier. The bottom-left fifth of the screen is one of the cheat
    // panel's tap corners, so the Buy button's centre stays right of it: buying a few soldiers in a row
    // must not count as the opening gesture.
    Engine::GameObject& groupInit = Group("GroupInit", ui);
    StrengthBar& strengthBar = BuildStrengthBar(groupInit.GetTransform(), tuning.meter);
    Engine::Button& buttonBuy = AddButton("ButtonBuy", groupInit.GetTransform(), CanvasPoint(240, 1675),
                                          {250, 160}, kButtonBlue, nullptr, 0);
    AddText("Caption", buttonBuy.GetTransform(), {0, 35, 0}, {240, 60}, "Buy", 52);
    auto& buyCoin = AddWidget<Engine::Image>("CoinIcon", buttonBuy.GetTransform(), {-78, -35, 0}, {44, 44});
    buyCoin.sprite = "coin";
    buyCoin.color = kGold;
    buyCoin.raycastTarget = false;
    Engine::Text& textBuyCost =
        AddText("TextBuyCost", buttonBuy.GetTransform(), {22, -35, 0}, {150, 56}, "30", 44, kGold);
    Engine::Button& buttonFight = AddButton("ButtonFight", groupInit.GetTransform(), CanvasPoint(540, 1675),
                                            {250, 150}, kButtonGreen, "FIGHT", 64);
    Engine::Button& buttonFreeUnit = AddButton("ButtonShowAdsBuyUnit", groupInit.GetTransform(),
                                               CanvasPoint(865, 1675), {300, 160}, kButtonOrange, nullptr, 0);
    AddText("Caption", buttonFreeUnit.GetTransform(), {0, 18, 0}, {290, 60}, "Free soldier", 36);
    AddText("AdMark", buttonFreeUnit.GetTransform(), {0, -42, 0}, {100, 40}, "AD", 30);

    Engine::GameObject& groupFighting = Group("GroupFighting", ui);
    AddText("TextFighting", groupFighting.GetTransform(), CanvasPoint(540, 1515), {700, 90}, "FIGHT!", 64);

    // The result screen: a dimmed layer over the whole screen (top bar included; oversized like the top
    // bar's strip), the confetti, the banners and its three buttons. The confetti belongs to the result
    // screen: it falls behind the buttons and leaves with the screen.
    Engine::GameObject& groupGameOver = Group("GroupGameOver", ui);
    auto& dim = AddWidget<Engine::Image>("Dim", groupGameOver.GetTransform(), CanvasPoint(540, 960),
                                         {3 * 1080, 3 * 1920});
    dim.color = {0, 0, 0, 0.5f};
    dim.raycastTarget = false;
    auto& confetti = Group("Confetti", groupGameOver.GetTransform()).AddComponent<Confetti>();
    confetti.GetTransform().SetLocalPosition(CanvasPoint(540, 700));
    confetti.maxPosition = {450, 450};
    const Engine::Color confettiColors[] = {
        {1, 0.3f, 0.3f, 1}, {0.3f, 0.8f, 1, 1}, {1, 0.85f, 0.2f, 1}, {0.5f, 1, 0.4f, 1}, {0.9f, 0.4f, 1, 1}};
    for (int i = 0; i < 10; ++i) {
        Engine::GameObject& burst =
            Engine::CreateObject("Burst" + std::to_string(i), &confetti.GetTransform());
        auto& effect = burst.AddComponent<Engine::ParticleEffect>();
        effect.effect = "confetti";
        effect.color = confettiColors[i % 5];
        effect.duration = 3;
    }
    auto banner = [&](const char* name, const char* word, Engine::Color color) -> Engine::GameObject& {
        auto& image =
            AddWidget<Engine::Image>(name, groupGameOver.GetTransform(), CanvasPoint(540, 560), {560, 200});
        image.color = color;
        image.raycastTarget = false;
        AddText("Word", image.GetTransform(), {0, 0, 0}, {560, 200}, word, 120);
        return image.GetGameObject();
    };
    Engine::GameObject& gameOverWin = banner("GameOverWin", "WIN", {0.2f, 0.7f, 0.25f, 1});
    Engine::GameObject& gameOverLost = banner("GameOverLost", "LOST", {0.75f, 0.2f, 0.2f, 1});
    Engine::Button& buttonX3 = AddButton("ButtonShowAdsX3", groupGameOver.GetTransform(),
                                         CanvasPoint(540, 980), {420, 150}, kButtonOrange, "x3 coins", 56);
    AddText("AdMark", buttonX3.GetTransform(), {170, 50, 0}, {80, 40}, "AD", 30);
    Engine::Button& buttonNext = AddButton("ButtonNext", groupGameOver.GetTransform(), CanvasPoint(540, 1200),
                                           {460, 170}, kButtonGreen, "Next", 80);
    Engine::Button& buttonReplay = AddButton("ButtonReplay", groupGameOver.GetTransform(),
                                             CanvasPoint(540, 1390), {300, 110}, kButtonBlue, "Replay", 48);

    // Popups drawn over everything else.
    auto& effectController = Group("CoinPopups", ui).AddComponent<EffectController>();
    effectController.coinPopupTemplate = MakeCoinPopupTemplate(tuning.values.KillGold);
    auto& rating = AddWidget<Engine::Text>("RatingPopup", ui, CanvasPoint(540, 820), {900, 220});
    rating.color = kWhite;
    rating.fontSize = 100;
    auto& ratingPopup = rating.GetGameObject().AddComponent<EffectCoin>();
    ratingPopup.labelText = &rating;

    // ---- the bus with the services and the game below it; the bus component comes last so that it
    // wakes after the controllers it gathers were created ----
    Engine::GameObject& bus = Engine::CreateObject("EventController");
    scene.bus = &bus;
    scene.servicesController = &Engine::CreateObject("ServicesController", &bus.GetTransform())
                                    .AddComponent<Qarn::ServicesController>(servicesConfig);
    Engine::GameObject& gameObject = Engine::CreateObject("GameController", &bus.GetTransform());
    auto& values = gameObject.AddComponent<ValueConfig>();
    values.StartGold = tuning.values.StartGold;
    values.KillGold = tuning.values.KillGold;
    values.StartNumberAlly = tuning.values.StartNumberAlly;
    values.StartNumberEnemy = tuning.values.StartNumberEnemy;
    values.EnemyEachLevel = tuning.values.EnemyEachLevel;
    auto& game = gameObject.AddComponent<GameController>();
    game.valueConfig = &values;
    game.groupInit = &groupInit;
    game.groupFighting = &groupFighting;
    game.groupGameOver = &groupGameOver;
    game.groupUnitCount = &groupUnitCount;
    game.strengthBar = &strengthBar;
    game.effectStrengthBar = &ratingPopup;
    game.confetti = &confetti;
    game.allyGroup = &allyGroup.GetTransform();
    game.enemyGroup = enemyGroups;
    game.buttonFight = &buttonFight;
    game.buttonBuy = &buttonBuy;
    game.buttonReplayFight = &buttonReplay;
    game.buttonShowAdsX3 = &buttonX3;
    game.buttonShowAdsBuyUnit = &buttonFreeUnit;
    game.textBuyCost = &textBuyCost;
    game.textCurrentMoney = &textMoney;
    game.textCurrentLevelMoney = &textPurse;
    game.textUnitCount = &textUnitCount;
    game.textEnemyCount = &textEnemyCount;
    game.textLevel = &textLevel;
    game.gameOverWin = &gameOverWin;
    game.gameOverLost = &gameOverLost;
    game.gameOverButonNext = &buttonNext;
    game.unitTemplate = MakeUnitTemplate();
    scene.gameController = &game;

    // The speaker switch, on the start screen at the top, left of the level caption and clear of the
    // cheat panel's top-left tap corner (the left fifth of the width).
    auto& sound = gameObject.AddComponent<GameSound>();
    sound.gameController = &game;
    sound.buttonSound = &AddButton("ButtonSound", groupInit.GetTransform(), CanvasPoint(268, 100), {88, 88},
                                   {0.16f, 0.2f, 0.26f, 0.9f}, nullptr, 0);
    sound.iconSound =
        &AddWidget<Engine::Image>("IconSound", sound.buttonSound->GetTransform(), {0, 4, 0}, {60, 60});
    sound.iconSound->raycastTarget = false;

    auto& cameraController = Engine::CreateObject("CameraController").AddComponent<CameraController>();
    cameraController.mainCam = scene.camera;
    cameraController.mainCamOffset = tuning.camera.mainCamOffset;
    cameraController.minZoom = tuning.camera.minZoom;
    cameraController.maxZoom = tuning.camera.maxZoom;
    scene.cameraController = &cameraController;

    if (options.developerTools) {
        Engine::CreateObject("CheatCodeController").AddComponent<CheatCodeController>();
        Engine::CreateObject("ABTestController").AddComponent<ABTestController>();
    }

    scene.eventController = &bus.AddComponent<Qarn::EventController>();
    return scene;
}

}  // namespace ArmyBattle
