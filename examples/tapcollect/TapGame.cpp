/*
 * Runs a small tapping game: it registers the game's identity, stored record and default services,
 * builds the scene in code, and plays rounds through TapController. Coins of the current round
 * live in the controller, while the best score and the number of rounds live in a TapRecord taken
 * from the pool. Button clicks and cheat entries change one or the other and then call Refresh,
 * which copies both into the labels. BuildTapScene creates the developer modules first and the
 * event bus component last.
 */
#include "TapGame.h"

#include <algorithm>
#include <charconv>
#include <memory>

#include "devtools/CheatCode.h"
#include "devtools/ModuleController.h"
#include "frame/EventController.h"
#include "frame/Pool.h"
#include "persistence/StoredRecords.h"
#include "platform/core/AppIdentity.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Settings.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/world/Button.h"
#include "platform/world/Canvas.h"
#include "platform/world/Widget.h"
#include "services/ServiceRegistry.h"
#include "services/ServicesController.h"

namespace TapCollect {

namespace {

constexpr const char* kRecordKey = "TapRecord";

// Callers rely on getting the same object each time: EndRound and the reset cheat write through
// it, and Refresh reads the result back.
std::shared_ptr<TapRecord> Record() {
    return Qarn::Pool::Get<TapRecord>();
}

// A point of the 1080 x 1920 canvas (top-left origin, y down) in the canvas's local space.
Engine::Vector3 CanvasPoint(float x, float y) {
    // Moves the origin to the centre and flips y. On the 1080 x 1920 canvas, (540, 960) becomes
    // (0, 0) and (300, 1550) becomes (-240, -590).
    return {x - Engine::kReferenceCanvasSize.x * 0.5f, Engine::kReferenceCanvasSize.y * 0.5f - y, 0};
}

// Creates an object under the parent and puts one widget on it. The position is local to the
// parent, which is why a button's caption at (0, 0, 0) sits at the button's own origin.
template <class W>
W& AddWidget(const char* name, Engine::Transform& parent, Engine::Vector3 position, Engine::Vector2 size) {
    Engine::GameObject& object = Engine::CreateObject(name, &parent);
    object.GetTransform().SetLocalPosition(position);
    auto& widget = object.AddComponent<W>();
    widget.size = size;
    return widget;
}

Engine::Text& AddText(const char* name, Engine::Transform& parent, Engine::Vector3 position, std::string text,
                      int fontSize) {
    // The box height follows the font at one and a half times its size, so size 80 gives a height
    // of 120.
    auto& label = AddWidget<Engine::Text>(name, parent, position, {900, fontSize * 1.5f});
    label.text = std::move(text);
    label.fontSize = fontSize;
    label.color = Engine::Color::White();
    return label;
}

Engine::Button& AddButton(const char* name, Engine::Transform& parent, Engine::Vector3 position,
                          Engine::Vector2 size, Engine::Color color, const char* caption) {
    auto& button = AddWidget<Engine::Button>(name, parent, position, size);
    button.normalColor = color;
    AddText("Caption", button.GetTransform(), {0, 0, 0}, caption, 56);
    return button;
}

}  // namespace

void RegisterGame() {
    Engine::AppIdentity::Set({.displayName = "Tap Collect",
                              .settingsPrefix = "TAPCOLLECT_",
                              .userAgent = "TapCollect",
                              .folderName = "tapcollect",
                              .devPrefsPassPhrase = "tapcollect-development-prefs",
                              .devPrefsSalt = "tapcollect.dev-prefs.v1"});
    // A negative count is never written by this game; it is counted as none.
    Qarn::StoredRecords::Register<TapRecord>(kRecordKey, "tap record", [](TapRecord& record) {
        // Lists the values that were corrected, and stays empty when there were none. A best of -3
        // with 2 rounds gives "best -3"; if rounds is -1 as well, the result is "best -3, rounds
        // -1". Each value is written down before it is set to 0.
        std::string changed;
        for (auto [name, count] : {std::pair{"best", &record.best}, std::pair{"rounds", &record.rounds}})
            if (*count < 0) {
                changed += (changed.empty() ? "" : ", ") + std::string(name) + " " + std::to_string(*count);
                *count = 0;
            }
        return changed;
    });
    // This game ships with the framework's mocks; a setting (TAPCOLLECT_SERVICES_AD_NETWORK, ...) names
    // another registered network or backend.
    for (auto [setting, mock] : {std::pair{Qarn::ServiceRegistry::kAdNetworkSetting, "mock"},
                                 std::pair{Qarn::ServiceRegistry::kAnalyticsSetting, "mock"}})
        if (Engine::Settings::GetString(setting, "").empty())
            Engine::Settings::Set(setting, mock);
}

// Uses the three button pointers without a check, so they must be set before this runs.
void TapController::Awake() {
    buttonCoin->onClick.AddListener([this] { Collect(); });
    buttonBonus->onClick.AddListener([this] { ClaimBonus(); });
    buttonDone->onClick.AddListener([this] { EndRound(); });
}

void TapController::Start() {
    AddCheatPage();
    Refresh();
}

// The event carries the running total after the tap, not the single coin, so the third tap of a
// round sends 3.
void TapController::Collect() {
    ++m_Coins;
    Refresh();
    m_Services.PushEvent("collect_coin", static_cast<float>(m_Coins));
}

void TapController::ClaimBonus() {
    // The ad's callbacks may come after the controller is destroyed, so they hold a Ref and look
    // it up again instead of keeping a bare pointer. The bonus is added to whatever count is
    // current then; if the round has ended meanwhile, it goes to the next one.
    Engine::Ref<TapController> self(this);
    m_Services.ShowRewardAds(
        [self] {
            if (TapController* game = self.Get()) {
                game->m_Coins += kBonusCoins;
                game->Refresh();
                game->m_Services.PushEvent("bonus_granted", static_cast<float>(kBonusCoins));
            }
        },
        [] { Engine::Log::Info("Tap Collect: no rewarded ad to show"); });
}

// Folds the round into the record. With 12 coins and a best of 10, the best becomes 12 and the
// event carries 12 for both values. The coins are reset only after the event is pushed, because it
// reads them. A round without coins still raises the round count.
void TapController::EndRound() {
    auto record = Record();
    record->best = std::max(record->best, m_Coins);
    ++record->rounds;
    auto param = std::make_shared<Qarn::AnalyticParams>();
    (*param)["best"] = record->best;
    m_Services.PushEvent("round_end", static_cast<float>(m_Coins), param);
    m_Coins = 0;
    Refresh();
    m_Services.SaveData();  // the registered record is saved with the service record
}

void TapController::AddCheatPage() {
    QarnModules::CheatCode* panel = QarnModules::ModuleController::cheatCode.Get();
    if (!panel)
        return;  // built without the developer modules
    Engine::Ref<TapController> self(this);
    // Assigning a new TapRecord resets the rounds along with the best score. This entry does not
    // call SaveData itself, and the record is reset even if the controller is gone.
    panel->AddCheatCodeButton("Tap: reset best", [self](QarnModules::CheatCodeParam&) {
        *Record() = TapRecord{};
        if (TapController* game = self.Get())
            game->Refresh();
    });
    // The panel and the callback share this one object, so the callback reads the value the
    // parameter holds when the entry is used. The explicit std::string selects the alternative
    // that get_if looks for below.
    auto coins = std::make_shared<QarnModules::InputParam>();
    coins->label = "Coins";
    coins->value = std::string("100");
    panel->AddCheatCodeButtonWithInput(
        "Tap: set coins",
        [self, coins](QarnModules::CheatCodeParam&) {
            const std::string* text = std::get_if<std::string>(&coins->value);
            std::int32_t value = 0;
            // An empty text, "abc", "-5" and a number too large for 32 bits are all refused, and
            // the current coins stay as they are.
            if (!text ||
                std::from_chars(text->data(), text->data() + text->size(), value).ec != std::errc() ||
                value < 0) {
                Engine::Log::Warning("Tap Collect: the coins must be a whole number from 0");
                return;
            }
            // Only the running count changes here; the best score follows when EndRound compares
            // the two.
            if (TapController* game = self.Get()) {
                game->m_Coins = value;
                game->Refresh();
            }
        },
        {coins});
}

// Has to be called after each change to the coins or the record, since the labels hold copies.
// Both label pointers must be set by then.
void TapController::Refresh() {
    textCoins->text = std::to_string(m_Coins);
    textBest->text = "Best: " + std::to_string(Record()->best);
}

TapScene BuildTapScene(Qarn::ServicesConfig config) {
    // The developer modules come first: the game registers its cheat page in the panel they publish.
    Engine::GameObject& holder = Engine::CreateObject("ModuleController");
    holder.AddComponent<QarnModules::ModuleController>();
    Engine::CreateObject("CheatCode", &holder.GetTransform()).AddComponent<QarnModules::CheatCode>();

    Engine::GameObject& canvasObject = Engine::CreateObject("Canvas");
    canvasObject.AddComponent<Engine::Canvas>();
    Engine::Transform& ui = canvasObject.GetTransform();
    // Centred and three times the canvas size in each direction, so it reaches well past the edges
    // of the 1080 x 1920 area.
    auto& background =
        AddWidget<Engine::Image>("Background", ui, CanvasPoint(540, 960), {3 * 1080, 3 * 1920});
    background.color = {0.1f, 0.15f, 0.25f, 1};
    background.raycastTarget = false;
    AddText("Title", ui, CanvasPoint(540, 180), "Tap to collect", 80);
    Engine::Text& coins = AddText("TextCoins", ui, CanvasPoint(540, 420), "0", 160);
    Engine::Text& best = AddText("TextBest", ui, CanvasPoint(540, 600), "Best: 0", 56);
    Engine::Button& coin =
        AddButton("ButtonCoin", ui, CanvasPoint(540, 1000), {420, 420}, {1, 0.8f, 0.1f, 1}, "TAP");
    // The caption is fixed text and does not follow kBonusCoins.
    Engine::Button& bonus =
        AddButton("ButtonBonus", ui, CanvasPoint(300, 1550), {400, 160}, {0.95f, 0.6f, 0.15f, 1}, "+10 AD");
    Engine::Button& done =
        AddButton("ButtonDone", ui, CanvasPoint(780, 1550), {400, 160}, {0.3f, 0.75f, 0.3f, 1}, "Done");

    // The bus comes last, so that it gathers the controllers created below it.
    TapScene scene;
    Engine::GameObject& bus = Engine::CreateObject("EventController");
    // Created before the controller, whose constructor takes a reference to it.
    scene.services = &Engine::CreateObject("ServicesController", &bus.GetTransform())
                          .AddComponent<Qarn::ServicesController>(std::move(config));
    scene.game = &Engine::CreateObject("TapController", &bus.GetTransform())
                      .AddComponent<TapController>(*scene.services);
    // The controller is created without its widgets, so they are handed over here, before its
    // Awake and Refresh need them.
    scene.game->buttonCoin = &coin;
    scene.game->buttonBonus = &bonus;
    scene.game->buttonDone = &done;
    scene.game->textCoins = &coins;
    scene.game->textBest = &best;
    scene.bus = &bus.AddComponent<Qarn::EventController>();
    return scene;
}

}  // namespace TapCollect
