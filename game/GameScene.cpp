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
#include "game/BannerClearance.h"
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
#include "game/PurseLabel.h"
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
// The player's army stands in the lower half of the screen facing +z, its rows growing towards the
// enemy; the three enemy blocks stand in the upper half turned to face it, so their rows (local -z)
// recede from the front line and their columns (local +x) run towards -x. Block 0, used alone for small
// armies, is in the middle of the front; blocks 1 and 2 stand behind it side by side, so that the largest
// enemy army is no wider than two blocks (a narrow phone has more room in depth than across). Each
// block's middle is on the field's centre line for the armies a player meets: the player's block is
// 1.5 (11 soldiers) to 3.5 (50) wide, enemy block 0 alone 1 to 2.
constexpr Engine::Vector2 kGroundSize{16, 28};
constexpr Engine::Vector3 kAllyOrigin{-1.25f, 0, -2.5f};
constexpr Engine::Vector3 kEnemyOrigins[3] = {{1.0f, 0, 1.5f}, {-0.25f, 0, 4.5f}, {2.75f, 0, 4.5f}};

const Engine::Color kAllyBody{0.2f, 0.45f, 1.0f, 1};
const Engine::Color kHealthGreen{0.2f, 0.85f, 0.3f, 1};
const Engine::Color kGold{1.0f, 0.8f, 0.1f, 1};
const Engine::Color kWhite = Engine::Color::White();
const Engine::Color kButtonGreen{0.3f, 0.75f, 0.3f, 1};
const Engine::Color kButtonBlue{0.25f, 0.55f, 0.95f, 1};
const Engine::Color kButtonOrange{0.95f, 0.6f, 0.15f, 1};

// ---- the resting framing ----------------------------------------------------------------------------
// The camera rests where the armies of every level up to the last framed one fit between the top bar
// and the meter of the screen the scene is loaded on: the enemies of each level and the army a player
// owns entering it (PlayerArmy). Each unit counts with the room its figure takes on the screen (in the
// unit's own units, before its scale): its weapon and bar to either side, its head, raised weapon and
// bar above, its shadow below. The desktop renderer's figures keep within these (a standing soldier is
// drawn 2.8 high and 1.26 wide).
constexpr int kFramedLevels = 100;
constexpr float kFigureHalfWidth = 1.33f;
constexpr float kFigureTop = 3.95f;       // along the world's up axis
constexpr float kFigureTopExtra = 0.15f;  // screen-up, unforeshortened (room for the bar's thickness)
constexpr float kFigureBelow = 0.42f;     // screen-down
// The battlefield zone of the reference canvas, with a little air at both ends.
constexpr float kZoneTop = 200 + 12;
constexpr float kZoneBottom = 1450 - 12;
constexpr float kCameraDistance = 30;  // along its view axis from the ground point it looks at

/// The soldiers a player owns entering each level (zero-based index) who plays like the headless bot
/// and wins at the first attempt: buys while the coins pay the next price (30 + 40 per soldier bought),
/// kills every enemy and takes the rewarded tripling. Players who lose on the way earn kill rewards
/// and own at least as many; the count is capped at what one side may field.
std::vector<int> PlayerArmy(const EconomyTuning& values, int levels) {
    std::vector<int> owned;
    std::int64_t coins = values.StartGold;
    std::int64_t count = values.StartNumberAlly;
    for (int level = 0; level < levels; ++level) {
        for (std::int64_t price = 30 + 40 * (count - values.StartNumberAlly);
             coins >= price && count < kMaxArmySize; price += 40) {
            coins -= price;
            ++count;
        }
        owned.push_back(static_cast<int>(std::clamp<std::int64_t>(count, 1, kMaxArmySize)));
        const std::int64_t enemies =
            std::int64_t{values.StartNumberEnemy} + std::int64_t{level} * values.EnemyEachLevel;
        coins = std::min<std::int64_t>(coins + 3 * std::max<std::int64_t>(0, enemies) * values.KillGold,
                                       std::int64_t{1} << 40);
    }
    return owned;
}

struct Framing {
    Engine::Vector3 position{0, 0, 0};
    float size = 0;
};

/// The resting framing for a camera turned by `rotation` (its screen's right is the world's +x) on
/// `screen`, whose canvas may leave margins above and below (a tall phone) or beside it (a tablet).
Framing RestingFraming(const GameTuning& tuning, Engine::Quaternion rotation,
                       const Engine::ScreenState& screen) {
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
    const std::vector<int> owned = PlayerArmy(tuning.values, kFramedLevels);
    const Engine::Quaternion enemyTurn = Engine::EulerToQuaternion({0, 180, 0});
    for (int level = 0; level < kFramedLevels; ++level) {
        // The armies the game fields: a tuning with more is clamped where it is used.
        const int enemies = static_cast<int>(std::clamp<std::int64_t>(
            std::int64_t{tuning.values.StartNumberEnemy} + std::int64_t{level} * tuning.values.EnemyEachLevel,
            0, kMaxArmySize));
        const int allies = owned[static_cast<std::size_t>(level)];
        for (int i = 0; i < allies; ++i) {
            const ArmySlot slot = ArmyLayoutSlot(i, allies, true);
            add(kAllyOrigin + slot.localPosition, slot.big);
        }
        for (int i = 0; i < enemies; ++i) {
            const ArmySlot slot = ArmyLayoutSlot(i, enemies, false);
            add(kEnemyOrigins[slot.block] + enemyTurn * slot.localPosition, slot.big);
        }
    }
    // The zone's top and bottom as shares of the screen's height from its top, and the screen's aspect.
    const Engine::CanvasLayout layout = Engine::ComputeCanvasLayout(screen);
    const float height = static_cast<float>(std::max(1, screen.height));
    const float aspect = static_cast<float>(std::max(1, screen.width)) / height;
    const float zoneTop = 1 - layout.CanvasToScreen(Engine::Vector2{0, kZoneTop}).y / height;
    const float zoneBottom = 1 - layout.CanvasToScreen(Engine::Vector2{0, kZoneBottom}).y / height;
    // The screen is 2 `size` world units high and 2 `size` x aspect wide.
    Framing framing;
    // The view is centred on the field's centre line, where the armies' blocks have their middle.
    const float halfWidth = std::max(-uMin, uMax);
    framing.size = std::max((vMax - vMin) / (2 * (zoneBottom - zoneTop)), halfWidth / aspect);
    // The zone's centre lies (1 - 2 x its share from the top) sizes above the screen's centre.
    const float centreV = (vMin + vMax) * 0.5f - (1 - (zoneTop + zoneBottom)) * framing.size;
    const Engine::Vector3 forward = rotation * Engine::Vector3{0, 0, 1};
    framing.position = up * centreV - forward * kCameraDistance;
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
    bar.GetTransform().SetLocalPosition({0, 3.3f, 0});
    bar.GetTransform().SetLocalScale({1, 0.12f, 0.12f});
    auto& barRenderer = bar.AddComponent<Engine::MeshRenderer>();
    barRenderer.mesh = "bar";
    barRenderer.material.color = kHealthGreen;
    unit.heathBar = &bar.AddComponent<HeathBar>();

    unit.hitFx.push_back(&AddEffect(root, "HitFx0", "hit", kWhite, 0.4f));
    unit.hitFx.push_back(&AddEffect(root, "HitFx1", "hit", kGold, 0.4f));
    unit.hitFxBig.push_back(&AddEffect(root, "HitFxBig", "hit_big", kGold, 0.6f));
    // The ring that marks the release spreads on the ground under the feet.
    unit.startFx = &AddEffect(root, "StartFx", "start", kButtonBlue, 0.8f);
    unit.startFx->GetTransform().SetLocalPosition({0, 0, 0});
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
    // The reading goes a little past either end (up to 1.1 of the half length): the yellow ends reach
    // that far, on a dark track, so that the needle's extremes still sit on the bar.
    constexpr float kNeedleWidth = 8;
    const float reach = 1.1f * half + kNeedleWidth / 2;
    const float track = 6 / scale;  // the track's rim, in bar units: 6 canvas units
    auto& back = AddWidget<Engine::Image>("Track", object.GetTransform(), {0, 0, 0},
                                          {2 * (reach + track), height + 2 * track});
    back.color = {0.1f, 0.1f, 0.12f, 0.85f};
    back.raycastTarget = false;
    zone("Yellow", 2 * reach, {1, 235.0f / 255.0f, 4.0f / 255.0f, 1});
    zone("Orange", 2 * 98, {1, 0.6f, 0, 1});
    zone("Red", 2 * 23, {1, 0, 0, 1});

    Engine::GameObject& left = Engine::CreateObject("Left", &object.GetTransform());
    left.GetTransform().SetLocalPosition({meter.leftMarkerX, 0, 0});
    bar.transformLeft = &left.GetTransform();

    auto& needle =
        AddWidget<Engine::Image>("Arrow", object.GetTransform(), {0, 0, 0}, {kNeedleWidth, height * 1.8f});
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
    const Framing framing =
        RestingFraming(tuning, cameraObject.GetTransform().Rotation(), Engine::World::Current().GetScreen());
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

    // The coin popups rise from the fallen under everything else on the canvas: the top bar's opaque
    // strip hides them before they reach the coin total, and the result screen covers them.
    auto& effectController = Group("CoinPopups", ui).AddComponent<EffectController>();
    effectController.coinPopupTemplate = MakeCoinPopupTemplate(tuning.values.KillGold);

    // Top bar: an opaque strip behind its texts (wider than the canvas and reaching far above it, so
    // that it also backs the margins of a screen of another shape: a 9:21 phone leaves 300 canvas units
    // above the canvas), the level caption, the unit counts at the left,
    // the coin display at the right and, under it, the level's purse with its own "+" and coin mark
    // (its children, so they show and pop with it).
    auto& topBar = AddWidget<Engine::Image>("TopBar", ui, CanvasPoint(540, -400), {3 * 1080, 1200});
    topBar.color = {0.06f, 0.11f, 0.15f, 1};
    topBar.raycastTarget = false;
    Engine::Text& textLevel = AddText("TextLevel", ui, CanvasPoint(540, 100), {440, 100}, "Level 1", 72);
    // The amounts start right after their marks ("+18", not "+   18"), so they read as one figure
    // however many digits they hold.
    Engine::GameObject& coinDisplay = Group("CoinDisplay", ui);
    coinDisplay.GetTransform().SetLocalPosition(CanvasPoint(900, 70));
    auto& coinIcon = AddWidget<Engine::Image>("CoinIcon", coinDisplay.GetTransform(), {-90, 0, 0}, {64, 64});
    coinIcon.sprite = "coin";
    coinIcon.color = kGold;
    coinIcon.raycastTarget = false;
    Engine::Text& textMoney =
        AddText("TextCurrentMoney", coinDisplay.GetTransform(), {60, 0, 0}, {200, 70}, "0", 56, kGold);
    textMoney.alignment = Engine::TextAlignment::Left;
    Engine::Text& textPurse =
        AddText("TextCurrentLevelMoney", ui, CanvasPoint(966, 150), {160, 70}, "0", 56, kGold);
    textPurse.alignment = Engine::TextAlignment::Left;
    AddText("Plus", textPurse.GetTransform(), {-104, 0, 0}, {40, 70}, "+", 56, kGold);
    auto& purseCoin = AddWidget<Engine::Image>("CoinIcon", textPurse.GetTransform(), {-156, 0, 0}, {52, 52});
    purseCoin.sprite = "coin";
    purseCoin.color = kGold;
    purseCoin.raycastTarget = false;

    Engine::GameObject& groupUnitCount = Group("GroupUnitCount", ui);
    Engine::Text& textUnitCount = AddText("TextUnitCount", groupUnitCount.GetTransform(),
                                          CanvasPoint(165, 65), {290, 60}, "Ally: 0", 40);
    Engine::Text& textEnemyCount = AddText("TextEnemyCount", groupUnitCount.GetTransform(),
                                           CanvasPoint(165, 140), {290, 60}, "Enemy: 0", 40);

    // Before the fight: the meter and the buttons row. FIGHT pulses to 1.2 times its size, and even then
    // keeps clear of Buy and Free soldier. The bottom-left fifth of the screen (in width and height) is
    // one of the cheat panel's tap corners; on a 9:16 screen or a narrower one it ends 216 canvas units
    // from the left, so Buy starts right of that: buying soldiers must not count as the opening gesture.
    Engine::GameObject& groupInit = Group("GroupInit", ui);
    StrengthBar& strengthBar = BuildStrengthBar(groupInit.GetTransform(), tuning.meter);
    Engine::Button& buttonBuy = AddButton("ButtonBuy", groupInit.GetTransform(), CanvasPoint(312, 1675),
                                          {180, 160}, kButtonBlue, nullptr, 0);
    AddText("Caption", buttonBuy.GetTransform(), {0, 35, 0}, {170, 60}, "Buy", 52);
    auto& buyCoin = AddWidget<Engine::Image>("CoinIcon", buttonBuy.GetTransform(), {-64, -35, 0}, {40, 40});
    buyCoin.sprite = "coin";
    buyCoin.color = kGold;
    buyCoin.raycastTarget = false;
    Engine::Text& textBuyCost =
        AddText("TextBuyCost", buttonBuy.GetTransform(), {22, -35, 0}, {132, 56}, "30", 44, kGold);
    Engine::Button& buttonFight = AddButton("ButtonFight", groupInit.GetTransform(), CanvasPoint(540, 1675),
                                            {226, 150}, kButtonGreen, "FIGHT", 60);
    Engine::Button& buttonFreeUnit = AddButton("ButtonShowAdsBuyUnit", groupInit.GetTransform(),
                                               CanvasPoint(860, 1675), {336, 160}, kButtonOrange, nullptr, 0);
    AddText("Caption", buttonFreeUnit.GetTransform(), {0, 18, 0}, {320, 60}, "Free soldier", 38);
    AddText("AdMark", buttonFreeUnit.GetTransform(), {0, -42, 0}, {100, 40}, "AD", 30);

    Engine::GameObject& groupFighting = Group("GroupFighting", ui);
    AddText("TextFighting", groupFighting.GetTransform(), CanvasPoint(540, 1515), {700, 90}, "FIGHT!", 64);

    // The result screen, top to bottom: the WIN or LOST ribbon, the survivors' celebration (where the
    // camera frames them, in the play area's middle), what was won, the tripling and the button that
    // goes on. Behind it a dimmed layer over the whole screen (top bar included; oversized like the top
    // bar's strip) and the confetti, which falls behind the buttons and leaves with the screen.
    Engine::GameObject& groupGameOver = Group("GroupGameOver", ui);
    auto& dim = AddWidget<Engine::Image>("Dim", groupGameOver.GetTransform(), CanvasPoint(540, 960),
                                         {3 * 1080, 3 * 1920});
    dim.color = {0, 0, 0, 0.5f};
    dim.raycastTarget = false;
    auto& confetti = Group("Confetti", groupGameOver.GetTransform()).AddComponent<Confetti>();
    // Its bursts stay between the ribbon and the purse, so that the pieces they throw up stop short of
    // the top bar's coin total (the ribbon, the purse and the buttons are drawn over them).
    confetti.GetTransform().SetLocalPosition(CanvasPoint(540, 820));
    confetti.maxPosition = {420, 260};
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
    auto purseLabel = [&](Engine::Text& text, std::string prefix, std::int32_t multiplier) {
        auto& label = text.GetGameObject().AddComponent<PurseLabel>();
        label.label = &text;
        label.prefix = std::move(prefix);
        label.multiplier = multiplier;
    };
    // What was won, as the top bar shows the purse: the coin mark, "+" and the purse in large type
    // starting right after it, centred for a purse of two digits.
    Engine::GameObject& won = Group("Won", groupGameOver.GetTransform());
    won.GetTransform().SetLocalPosition(CanvasPoint(540, 1195));
    AddText("Plus", won.GetTransform(), {-21, 0, 0}, {80, 130}, "+", 110, kGold);
    Engine::Text& wonPurse = AddText("Purse", won.GetTransform(), {169, 0, 0}, {300, 130}, "0", 110, kGold);
    wonPurse.alignment = Engine::TextAlignment::Left;
    purseLabel(wonPurse, "", 1);
    auto& wonCoin = AddWidget<Engine::Image>("CoinIcon", won.GetTransform(), {-125, 0, 0}, {96, 96});
    wonCoin.sprite = "coin";
    wonCoin.color = kGold;
    wonCoin.raycastTarget = false;
    // The tripling: what the purse becomes, and the ad mark.
    Engine::Button& buttonX3 = AddButton("ButtonShowAdsX3", groupGameOver.GetTransform(),
                                         CanvasPoint(540, 1360), {460, 140}, kButtonOrange, nullptr, 0);
    purseLabel(AddText("Caption", buttonX3.GetTransform(), {-25, 0, 0}, {360, 80}, "×3 → 0", 58), "×3 → ", 3);
    auto& x3Coin = AddWidget<Engine::Image>("CoinIcon", buttonX3.GetTransform(), {170, 0, 0}, {56, 56});
    x3Coin.sprite = "coin";
    x3Coin.color = kGold;
    x3Coin.raycastTarget = false;
    AddText("AdMark", buttonX3.GetTransform(), {190, 52, 0}, {70, 36}, "AD", 28);
    // The button that goes on; its caption belongs to the outcome's banner, below.
    constexpr float kNextY = 1545;
    Engine::Button& buttonNext = AddButton("ButtonNext", groupGameOver.GetTransform(),
                                           CanvasPoint(540, kNextY), {520, 170}, kButtonGreen, nullptr, 0);
    // Replay would set the level up again without paying the purse: after a win that skips ahead unpaid,
    // after a loss it is Next ("Play again") without the coins. No result screen shows it.
    Engine::Button& buttonReplay = AddButton("ButtonReplay", groupGameOver.GetTransform(),
                                             CanvasPoint(540, 1700), {300, 110}, kButtonBlue, "Replay", 48);
    buttonReplay.GetGameObject().SetActive(false);
    // The outcome's banner: an object on the Next button holding its caption and, above, the ribbon.
    // The game grows the shown banner from 1 to 1.5 times its size, so the caption pops in place while
    // the ribbon rises to the top of the screen as it grows; sizes are given for the final scale.
    constexpr float kBannerGrowth = 1.5f;
    constexpr float kRibbonY = 330;
    auto banner = [&](const char* name, const char* word, Engine::Color color) -> Engine::Transform& {
        Engine::GameObject& holder = Group(name, groupGameOver.GetTransform());
        holder.GetTransform().SetLocalPosition(CanvasPoint(540, kNextY));
        auto& ribbon = AddWidget<Engine::Image>("Ribbon", holder.GetTransform(),
                                                {0, (kNextY - kRibbonY) / kBannerGrowth, 0}, {600, 150});
        ribbon.sprite = "ribbon";
        ribbon.color = color;
        ribbon.raycastTarget = false;
        AddText("Word", ribbon.GetTransform(), {0, 6, 0}, {600, 150}, word, 96);
        return holder.GetTransform();
    };
    Engine::Transform& gameOverWin = banner("GameOverWin", "WIN", {0.95f, 0.72f, 0.12f, 1});
    AddText("NextCaption", gameOverWin, {0, 0, 0}, {340, 110}, "Next level", 46);
    Engine::Transform& gameOverLost = banner("GameOverLost", "LOST", {0.42f, 0.45f, 0.55f, 1});
    AddText("NextCaption", gameOverLost, {0, 16, 0}, {340, 70}, "Play again", 40);
    purseLabel(AddText("Pays", gameOverLost, {0, -27, 0}, {340, 50}, "+0", 30, kGold), "+", 1);

    // The rating word over everything else.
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
    game.gameOverWin = &gameOverWin.GetGameObject();
    game.gameOverLost = &gameOverLost.GetGameObject();
    game.gameOverButonNext = &buttonNext;
    game.unitTemplate = MakeUnitTemplate();
    scene.gameController = &game;

    // The bottom banner's zone is under the buttons (the row ends at 1765 with FIGHT at the top of its
    // pulse, the result screen's higher): a taller banner lifts the meter, the buttons and the result
    // screen.
    auto& bannerClearance = canvasObject.AddComponent<BannerClearance>();
    bannerClearance.services = scene.servicesController;
    bannerClearance.reserved = 1920 - 1765;
    bannerClearance.lifted = {&groupInit.GetTransform(), &groupFighting.GetTransform(),
                              &groupGameOver.GetTransform()};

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
    // The tuned limits are for a 9:16 screen; a narrower one shows less across at the same size, so
    // its limits grow with it and a clash as wide fills the same share of every phone's width.
    const Engine::ScreenState& screen = Engine::World::Current().GetScreen();
    const float narrowing = std::max(1.0f, 9.0f / 16.0f * static_cast<float>(std::max(1, screen.height)) /
                                               static_cast<float>(std::max(1, screen.width)));
    cameraController.minZoom = tuning.camera.minZoom * narrowing;
    cameraController.maxZoom = tuning.camera.maxZoom * narrowing;
    scene.cameraController = &cameraController;

    if (options.developerTools) {
        Engine::CreateObject("CheatCodeController").AddComponent<CheatCodeController>();
        Engine::CreateObject("ABTestController").AddComponent<ABTestController>();
    }

    scene.eventController = &bus.AddComponent<Qarn::EventController>();
    return scene;
}

}  // namespace ArmyBattle
