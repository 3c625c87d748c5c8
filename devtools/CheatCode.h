#pragma once
// The hidden developer panel: a full-screen list of entries drawn with the debug GUI, each a button, a
// button with text inputs or a button with a drop-down, running a callback its registering code gave.
// Opened by releasing the pointer in the screen's corners: three times in the development host (and on
// a device once the access code was accepted in this run), eight times on a device, which then asks for
// the access code. The access code is the setting "cheat.access_code"; what is typed is never logged.
//
// Entries are shared objects: GetCheatCodeParam hands out the one the panel draws. An action may add,
// rename or remove entries; the list drawn in a pass is the one the pass began with.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "devtools/CheatCodeParam.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/gui/GuiStyle.h"

namespace Engine {
class LogViewer;
}

namespace QarnModules {

class ShowFPS;

/// A list of callbacks without arguments, raised in the order they were added.
class CheatCodeEvent {
public:
    void AddListener(std::function<void()> listener) { m_Listeners.push_back(std::move(listener)); }
    void RemoveAllListeners() { m_Listeners.clear(); }
    /// Calls every listener; listeners added meanwhile wait for the next raise.
    void Invoke() const;

private:
    std::vector<std::function<void()>> m_Listeners;
};

class CheatCode : public Engine::Component {
public:
    /// Name of the setting holding the access code, and its shipped value.
    static constexpr std::string_view kAccessCodeSetting = "cheat.access_code";
    static constexpr std::string_view kDefaultAccessCode = "qxt740958";
    /// The fastest game clock "Time Scale" accepts; it refuses values beyond, below 0 or not finite, and
    /// says so next to its field.
    static constexpr int kMaxTimeScale = 100;
    /// The caption above the access code's field.
    static constexpr std::string_view kAccessCodeCaption = "Enter the access code";

    /// Screen width / 27 and the row height (twice the font size), taken when a panel is created.
    static int FontSize() { return s_FontSize; }
    static Engine::Vector2 ButtonSize() { return s_ButtonSize; }

    /// Registers a plain button; replaces any entry of that caption and puts the new one last.
    std::shared_ptr<CheatCodeParam> AddCheatCodeButton(std::string_view buttonText, CheatCodeAction onClick);
    /// Registers a button with text inputs (the inputs are shared, the list is copied).
    std::shared_ptr<CheatCodeParam> AddCheatCodeButtonWithInput(
        std::string_view buttonText, CheatCodeAction onClick,
        std::vector<std::shared_ptr<InputParam>> inputParams);
    /// Registers a button with a drop-down over `options` (shared with the caller), `defaultValue` picked.
    std::shared_ptr<CheatCodeParam> AddCheatCodeButtonWithDropdown(
        std::string_view buttonText, CheatCodeAction onClick,
        std::shared_ptr<std::vector<std::string>> options, std::int32_t defaultValue);
    std::shared_ptr<CheatCodeParam> AddCheatCodeButtonWithDropdown(std::string_view buttonText,
                                                                   CheatCodeAction onClick,
                                                                   std::vector<std::string> options,
                                                                   std::int32_t defaultValue);
    /// Removes every entry whose current caption is exactly `buttonText`.
    void RemoveCheatCodeButtonByName(std::string_view buttonText);
    /// The first entry whose current caption is exactly `buttonText`, or none.
    std::shared_ptr<CheatCodeParam> GetCheatCodeParam(std::string_view buttonText) const;
    /// The entries in display order.
    const std::vector<std::shared_ptr<CheatCodeParam>>& CheatCodeParams() const {
        return m_CheatCodeParamList;
    }

    /// Changes the state; raises the state-change hook always, the close hook on every change into
    /// Hide, the open hook when leaving Hide. The UI event system is off while the panel is open.
    void SetCheatCodeState(ShowCheatCodeState cheatCodeState);
    ShowCheatCodeState showCheatCodeState() const { return m_ShowCheatCodeState; }
    /// Turns the scene's UI event system on or off, when the scene has one.
    void ToggleEventSystem(bool toggle);

    CheatCodeEvent onCheatCodeOpen;
    CheatCodeEvent onCheatCodeClose;
    CheatCodeEvent onCheatCodeStateChange;
    /// The panel has been opened at least once in this run.
    bool haveOpenedCheatCode = false;

    /// Developer routine: registers three sample entries of every kind. Nothing calls it at start-up.
    void AddTestButton();

    /// Made early so that the panel exists before the controllers that register entries wake.
    int ExecutionOrder() const override { return -100; }

    void Update() override;
    void OnGUI() override;

protected:
    void Awake() override;

private:
    std::shared_ptr<CheatCodeParam> AddCheatCode(CheatCodeType cheatCodeType, std::string_view buttonText);
    void CountCornerRelease(Engine::Vector2 position);
    void BuildStyles();
    bool DrawButton(Engine::Rect rect, std::string_view text, const Engine::GuiStyle& style);
    void DrawCheatCodes();
    void DrawInputEntry(CheatCodeParam& entry, float y);
    void DrawDropdownEntry(CheatCodeParam& entry, int index, float y);
    void DrawPasswordInput();

    static inline int s_FontSize = 0;
    static inline Engine::Vector2 s_ButtonSize{0, 0};

    ShowCheatCodeState m_ShowCheatCodeState = ShowCheatCodeState::Hide;
    std::vector<std::shared_ptr<CheatCodeParam>> m_CheatCodeParamList;
    int m_TestIndex = 0;
    bool m_HaveInputPassword = false;
    Engine::Vector2 m_ScrollviewVector2{0, 0};
    std::string m_PasswordInputEditString;
    const Engine::GuiTexture* m_BackgroundTexture = &Engine::GuiTexture::White();
    Engine::GuiStyle m_TextureStyle{"texture", {Engine::GuiColor::White(), m_BackgroundTexture}};
    std::optional<Engine::GuiStyle> m_ButtonStyle;
    std::optional<Engine::GuiStyle> m_ButtonDropdownSelectedStyle;
    std::optional<Engine::GuiStyle> m_InputFieldStyle;
    std::optional<Engine::GuiStyle> m_LabelTextStyle;

    std::string m_AccessCode;
    Engine::Ref<Engine::LogViewer> m_LogViewer;
    Engine::Ref<ShowFPS> m_ShowFps;
};

}  // namespace QarnModules
