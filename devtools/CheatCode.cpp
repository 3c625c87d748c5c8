/*
 * Keeps a list of named debug entries and draws them as an immediate-mode panel on top of the
 * running scene. Awake sets the sizes, reads the access code and registers the built-in entries;
 * the other AddCheatCode methods append to the same list. Update counts pointer releases in three
 * screen corners and, after enough of them, opens the panel through SetCheatCodeState, which also
 * raises the hooks and switches the event system. OnGUI then draws the entries or the access code
 * field, whichever that state asks for. Actions run in the middle of a drawing pass, so the
 * drawing code walks copies of the lists they may change.
 */
#include "devtools/CheatCode.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cmath>

#include "devtools/ModuleController.h"
#include "devtools/ShowFPS.h"
#include "platform/core/Application.h"
#include "platform/core/GameObject.h"
#include "platform/core/Input.h"
#include "platform/core/Log.h"
#include "platform/core/Screen.h"
#include "platform/core/Settings.h"
#include "platform/core/Time.h"
#include "platform/data/Culture.h"
#include "platform/gui/Gui.h"
#include "platform/gui/LogViewer.h"
#include "platform/world/EventSystem.h"

namespace QarnModules {

using Engine::Gui;
using Engine::GuiStyle;
using Engine::Rect;
using Engine::Vector2;

void CheatCodeEvent::Invoke() const {
    // A copy: a listener may add listeners while the hook is raised.
    auto listeners = m_Listeners;
    // Listeners added during the raise are first heard at the next one; empty ones are passed
    // over.
    for (const auto& listener : listeners)
        if (listener)
            listener();
}

// ---- registration ---------------------------------------------------------------------------------

std::shared_ptr<CheatCodeParam> CheatCode::AddCheatCode(CheatCodeType cheatCodeType,
                                                        std::string_view buttonText) {
    // The text acts as the key, so an older entry with the same text goes first. Registering a
    // text again therefore moves it to the end of the panel, and a pointer kept from the earlier
    // registration no longer affects what is drawn.
    RemoveCheatCodeButtonByName(buttonText);
    auto entry = std::make_shared<CheatCodeParam>();
    entry->type = cheatCodeType;
    entry->buttonText = std::string(buttonText);
    m_CheatCodeParamList.push_back(entry);
    // The list and the caller share this object. That is why the helpers below can fill in the
    // action, inputs or options after the entry is already listed, and why later changes by the
    // caller show on the next pass.
    return entry;
}

// An empty action is accepted: the button is drawn and pressing it does nothing.
std::shared_ptr<CheatCodeParam> CheatCode::AddCheatCodeButton(std::string_view buttonText,
                                                              CheatCodeAction onClick) {
    auto entry = AddCheatCode(CheatCodeType::Button, buttonText);
    entry->action = std::move(onClick);
    return entry;
}

std::shared_ptr<CheatCodeParam> CheatCode::AddCheatCodeButtonWithInput(
    std::string_view buttonText, CheatCodeAction onClick,
    std::vector<std::shared_ptr<InputParam>> inputParams) {
    auto entry = AddCheatCode(CheatCodeType::ButtonWithInputText, buttonText);
    entry->action = std::move(onClick);
    // A missing input would have nothing to draw or read; it becomes an empty one.
    for (auto& input : inputParams)
        if (!input)
            input = std::make_shared<InputParam>();
    entry->inputParams = std::move(inputParams);
    return entry;
}

std::shared_ptr<CheatCodeParam> CheatCode::AddCheatCodeButtonWithDropdown(
    std::string_view buttonText, CheatCodeAction onClick, std::shared_ptr<std::vector<std::string>> options,
    std::int32_t defaultValue) {
    auto entry = AddCheatCode(CheatCodeType::ButtonWithDropdown, buttonText);
    entry->action = std::move(onClick);
    // The vector is shared, not copied, so options the caller adds later appear in the list. A
    // null pointer becomes an empty list.
    entry->dropdownParam.options =
        options ? std::move(options) : std::make_shared<std::vector<std::string>>();
    // A zero-based index, stored without comparing it to the number of options; if it matches
    // none, no option is drawn highlighted.
    entry->dropdownParam.value = defaultValue;
    return entry;
}

// Wraps the options in a vector of their own and forwards, for callers that do not need to keep a
// handle on the list.
std::shared_ptr<CheatCodeParam> CheatCode::AddCheatCodeButtonWithDropdown(std::string_view buttonText,
                                                                          CheatCodeAction onClick,
                                                                          std::vector<std::string> options,
                                                                          std::int32_t defaultValue) {
    return AddCheatCodeButtonWithDropdown(buttonText, std::move(onClick),
                                          std::make_shared<std::vector<std::string>>(std::move(options)),
                                          defaultValue);
}

// Compares the present text, which an action may have rewritten: once "Show FPS" reads "Hide FPS",
// it is found under the new text only. A text that matches nothing leaves the list as it is.
void CheatCode::RemoveCheatCodeButtonByName(std::string_view buttonText) {
    std::erase_if(m_CheatCodeParamList, [&](const auto& entry) { return entry->buttonText == buttonText; });
}

// Returns null when no entry has this text at the moment; callers must check.
std::shared_ptr<CheatCodeParam> CheatCode::GetCheatCodeParam(std::string_view buttonText) const {
    for (const auto& entry : m_CheatCodeParamList)
        if (entry->buttonText == buttonText)
            return entry;
    return nullptr;
}

// ---- state ----------------------------------------------------------------------------------------

void CheatCode::SetCheatCodeState(ShowCheatCodeState cheatCodeState) {
    ShowCheatCodeState old = m_ShowCheatCodeState;
    // Stored before any hook is raised, so that a listener already sees the new state.
    m_ShowCheatCodeState = cheatCodeState;
    onCheatCodeStateChange.Invoke();
    // Runs for every request to hide, even when the panel is hidden already: the event system is
    // enabled again and the close hook is raised again.
    if (cheatCodeState == ShowCheatCodeState::Hide) {
        ToggleEventSystem(true);
        onCheatCodeClose.Invoke();
    }
    // Opening means leaving Hide. Going from the access code field to the entries raises just the
    // state change hook, as the event system was switched off when the field appeared.
    if (old == ShowCheatCodeState::Hide && cheatCodeState != ShowCheatCodeState::Hide) {
        haveOpenedCheatCode = true;
        // Touches on the panel must not reach the game's buttons behind it.
        ToggleEventSystem(false);
        onCheatCodeOpen.Invoke();
    }
}

// A world without an event system is accepted; there is nothing to switch then.
void CheatCode::ToggleEventSystem(bool toggle) {
    if (Engine::EventSystem* events = GetWorld().FindSystem<Engine::EventSystem>())
        events->SetEnabled(toggle);
}

// ---- life cycle -----------------------------------------------------------------------------------

void CheatCode::Awake() {
    // Sizes follow the screen width at this moment and are not recomputed on a resize. A width of
    // 1080 gives a font size of 40 and a button size of 400 by 80; the drawing code takes its row
    // height from the latter.
    s_FontSize = Engine::Screen::Width() / 27;
    s_ButtonSize = Vector2{static_cast<float>(s_FontSize * 10), static_cast<float>(s_FontSize * 2)};
    m_AccessCode = Engine::Settings::GetString(kAccessCodeSetting, kDefaultAccessCode);

    // The overlays are looked up once; the entries below act on what was found here.
    m_LogViewer = GetGameObject().GetComponentInChildren<Engine::LogViewer>(true);
    m_ShowFps = GetGameObject().GetComponentInChildren<ShowFPS>(true);

    // The panel closes even if no viewer was found, which also gives input back to the event
    // system.
    AddCheatCodeButton("Show Reporter", [this](CheatCodeParam&) {
        if (Engine::LogViewer* viewer = m_LogViewer.Get()) {
            viewer->GetGameObject().SetActive(true);
            viewer->Show();
        }
        SetCheatCodeState(ShowCheatCodeState::Hide);
    });
    AddCheatCodeButton("Show FPS", [this](CheatCodeParam& entry) {
        ShowFPS* overlay = m_ShowFps.Get();
        if (!overlay) {
            Engine::Log::Warning("Show FPS: no frame-time overlay under the cheat panel");
            return;
        }
        Engine::GameObject& object = overlay->GetGameObject();
        object.SetActive(!object.ActiveSelf());
        // The text is taken from the flag after the flip, so it names what the next press will do.
        entry.buttonText = object.ActiveSelf() ? "Hide FPS" : "Show FPS";
    });
    AddCheatCodeButton("Toggle Debug Log", [](CheatCodeParam& entry) {
        // Two states only: a filter at Warning is opened to Log, and any other filter is set to
        // Warning. The choice is also handed to ModuleController for storing.
        bool enable = Engine::Log::Filter() == Engine::LogType::Warning;
        Engine::Log::SetFilter(enable ? Engine::LogType::Log : Engine::LogType::Warning);
        entry.buttonText = std::string("Debug Log: ") + (enable ? "enabled" : "disabled");
        ModuleController::StoreLogEnabled(enable);
    });
    AddCheatCodeButtonWithInput("Time Scale",
                                [](CheatCodeParam& entry) {
                                    // at() throws if the entry has lost its input, so code that
                                    // replaces the inputs must leave at least one.
                                    std::string text = CheatValueText(entry.inputParams.at(0)->value);
                                    std::optional<float> scale = Engine::Culture::Current().ParseFloat(text);
                                    if (!scale) {
                                        Engine::Log::Error("Time Scale: '" + text + "' is not a number");
                                        return;
                                    }
                                    // Beyond these, game time stops making sense for the rest of the run.
                                    InputParam& input = *entry.inputParams.at(0);
                                    // The finite check is needed for NaN, for which both
                                    // comparisons are false. A refused value leaves the time scale
                                    // alone and puts the permitted range in the field's caption,
                                    // where it stays until a valid value clears it.
                                    if (!std::isfinite(*scale) || *scale < 0 || *scale > kMaxTimeScale) {
                                        input.label = fmt::format("0 to {}", kMaxTimeScale);
                                        Engine::Log::Error("Time Scale: '" + text + "' is outside 0 to " +
                                                           fmt::format("{}", kMaxTimeScale));
                                        return;
                                    }
                                    input.label.clear();
                                    Engine::Time::SetTimeScale(*scale);
                                },
                                {std::make_shared<InputParam>(InputParam{"", std::int32_t{2}})});
}

// Adds sample entries that exercise the three entry kinds, and one that registers further entries
// while the panel is being drawn.
void CheatCode::AddTestButton() {
    AddCheatCodeButtonWithInput(
        "Test Button + Input",
        [](CheatCodeParam& entry) {
            for (const auto& input : entry.inputParams)
                Engine::Log::Info("Test Button + Input: " + input->label + " = " +
                                  CheatValueText(input->value));
        },
        {std::make_shared<InputParam>(), std::make_shared<InputParam>(InputParam{"y", std::int32_t{5}})});
    std::vector<std::string> options;
    // With the two added below this makes twelve options, more than the ten rows a dropdown window
    // shows, so the list has to scroll.
    for (int i = 1; i <= 10; ++i)
        options.push_back(fmt::format("Options {}", i));
    options.push_back("Options Long Long Long");
    options.push_back("Options 11");
    AddCheatCodeButtonWithDropdown(
        "Test Dropdown",
        [](CheatCodeParam& entry) {
            Engine::Log::Info("Test Dropdown: " + std::to_string(entry.dropdownParam.value));
        },
        std::move(options), 0);
    AddCheatCodeButton("Test Add Button", [this](CheatCodeParam&) {
        AddCheatCodeButton(
            "Add Time: " + Engine::Culture::Current().FormatFloat(Engine::Time::TimeSinceStart()), nullptr);
    });
}

void CheatCode::Update() {
    // The primary pointer: the first touch, or the left mouse button.
    if (Engine::Input::TouchCount() > 0) {
        Engine::Touch touch = Engine::Input::GetTouch(0);
        if (touch.phase == Engine::TouchPhase::Ended)
            CountCornerRelease(touch.position);
        // Leaves in every touch phase, so that a frame with touches is not counted through the
        // mouse as well.
        return;
    }
    if (Engine::Input::GetMouseButtonUp(0)) {
        Engine::Vector3 position = Engine::Input::MousePosition();
        CountCornerRelease(Vector2{position.x, position.y});
    }
}

// Counts consecutive releases in the bottom left, top left and top right corners, with y growing
// upwards. On a 1000 by 2000 screen the bottom left corner is x below 200 and y below 400. A
// release elsewhere, the bottom right included, starts the count again.
void CheatCode::CountCornerRelease(Vector2 position) {
    const float width = static_cast<float>(Engine::Screen::Width());
    const float height = static_cast<float>(Engine::Screen::Height());
    const float x = position.x;
    const float y = position.y;
    bool bottomLeft = x < 0.2f * width && y < 0.2f * height;
    bool topLeft = x < 0.2f * width && y > 0.8f * height;
    bool topRight = x > 0.8f * width && y > 0.8f * height;
    if (!bottomLeft && !topLeft && !topRight) {
        m_TestIndex = 0;
        return;
    }
    // Holds the count before this release, so 2 means the third release in a row and 7 the eighth.
    const int counted = m_TestIndex++;
    const bool developmentHost = Engine::Application::IsDevelopmentHost();
    // The third release opens the entries on a development host or once the code has been entered.
    // Otherwise the count is left standing and runs on to the eighth release, which brings up the
    // access code field.
    if (counted == 2) {
        if (m_HaveInputPassword) {
            m_TestIndex = 0;
            SetCheatCodeState(ShowCheatCodeState::ShowCheatCode);
            return;
        }
        if (!developmentHost)
            return;
    } else if (counted != 7) {
        return;
    }
    m_TestIndex = 0;
    SetCheatCodeState(m_HaveInputPassword || developmentHost ? ShowCheatCodeState::ShowCheatCode
                                                             : ShowCheatCodeState::ShowPasswordInput);
}

// ---- drawing --------------------------------------------------------------------------------------

void CheatCode::BuildStyles() {
    // The styles are copies, so the larger font does not spread to other users of the skin. The
    // selected style is copied from the button style after its font size is set and differs in
    // text colour alone.
    Engine::GuiSkin& skin = Gui::Skin();
    m_ButtonStyle = skin.button;
    m_ButtonStyle->fontSize = s_FontSize;
    m_ButtonDropdownSelectedStyle = *m_ButtonStyle;
    m_ButtonDropdownSelectedStyle->normal.textColor = Engine::GuiColor::Cyan();
    m_InputFieldStyle = skin.textField;
    m_InputFieldStyle->fontSize = s_FontSize;
    m_LabelTextStyle = skin.label;
    m_LabelTextStyle->fontSize = s_FontSize;
    m_LabelTextStyle->normal.textColor = Engine::GuiColor::White();
}

// A width of 0 means fit the text plus 50, and x of 0 then means centre on the screen: text 150
// wide on a 1080 screen gives a width of 200 at x 440. With a width given, x of 0 stays the left
// edge, which the dropdown options rely on.
bool CheatCode::DrawButton(Rect rect, std::string_view text, const GuiStyle& style) {
    if (rect.width == 0) {
        rect.width = Gui::CalcSize(style, text).x + 50;
        if (rect.x == 0)
            rect.x = static_cast<float>(Engine::Screen::Width() / 2) - rect.width / 2;
    }
    return Gui::Button(rect, text, &style);
}

void CheatCode::OnGUI() {
    if (m_ShowCheatCodeState == ShowCheatCodeState::Hide)
        return;
    // Built on the first visible pass; the empty button style marks that the others are missing
    // too.
    if (!m_ButtonStyle)
        BuildStyles();
    if (m_ShowCheatCodeState == ShowCheatCodeState::ShowCheatCode)
        DrawCheatCodes();
    else
        DrawPasswordInput();
}

void CheatCode::DrawCheatCodes() {
    const float width = static_cast<float>(Engine::Screen::Width());
    const float height = static_cast<float>(Engine::Screen::Height());
    const float rowHeight = s_ButtonSize.y;

    Engine::GuiColor previous = Gui::BackgroundColor();
    Gui::SetBackgroundColor(Engine::GuiColor{0, 0, 0, 0.5f});
    Gui::Box(Rect{0, 0, width, height}, {}, &m_TextureStyle);
    // Put back at once, or the buttons below would be tinted as well.
    Gui::SetBackgroundColor(previous);

    if (DrawButton(Rect{20, 20, 0, rowHeight}, "Close", *m_ButtonStyle))
        SetCheatCodeState(ShowCheatCodeState::Hide);

    Gui::Skin().verticalScrollbar.fixedWidth = 0.05f * width;
    // The pass draws the list it began with; actions that change the list show from the next pass.
    const std::vector<std::shared_ptr<CheatCodeParam>> entries = m_CheatCodeParamList;
    const float top = height - 0.9f * height;
    const float rowStep = 1.2f * rowHeight;
    // Seven spare rows let the last entries scroll upwards, leaving space beneath them for an open
    // dropdown.
    const float contentHeight = std::max(0.9f * height, rowStep * static_cast<float>(entries.size() + 7));
    // Viewport and content share the same origin, so an unscrolled entry's y is also its screen y.
    // DrawDropdownEntry depends on this to place its window.
    m_ScrollviewVector2 = Gui::BeginScrollView(Rect{0, top, width, 0.9f * height}, m_ScrollviewVector2,
                                               Rect{0, top, width, contentHeight});
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // The copied list holds a share of the entry, so the reference stays valid even if the
        // action removes that entry.
        CheatCodeParam& entry = *entries[i];
        const float y = top + rowStep * static_cast<float>(i);
        switch (entry.type) {
            case CheatCodeType::Button:
                if (DrawButton(Rect{0, y, 0, rowHeight}, entry.buttonText, *m_ButtonStyle) && entry.action)
                    entry.action(entry);
                break;
            case CheatCodeType::ButtonWithInputText:
                DrawInputEntry(entry, y);
                break;
            case CheatCodeType::ButtonWithDropdown:
                DrawDropdownEntry(entry, static_cast<int>(i), y);
                break;
        }
    }
    Gui::EndScrollView();
}

void CheatCode::DrawInputEntry(CheatCodeParam& entry, float y) {
    const int screenWidth = Engine::Screen::Width();
    const float width = static_cast<float>(screenWidth);
    const float rowHeight = s_ButtonSize.y;
    // Copied: the action may replace the entry's inputs.
    const std::vector<std::shared_ptr<InputParam>> inputs = entry.inputParams;
    const std::size_t count = inputs.size();
    // The line between fields and button: fields end here and the button starts 10 to its right.
    // Several inputs get two thirds of the width, a single one half.
    const float split = count > 1 ? 2.0f / 3.0f * width : 0.5f * width;

    // Runs before the fields are drawn, so the action reads the values stored by an earlier pass.
    if (DrawButton(Rect{split + 10, y, 0, rowHeight}, entry.buttonText, *m_ButtonStyle) && entry.action)
        entry.action(entry);
    // Also keeps the division by the count below from meeting zero.
    if (count == 0)
        return;

    std::vector<float> captionWidths(count);
    float captionsTotal = 0;
    for (std::size_t j = 0; j < count; ++j) {
        captionWidths[j] =
            static_cast<float>(static_cast<int>(Gui::CalcSize(*m_LabelTextStyle, inputs[j]->label + ": ").x));
        captionsTotal += captionWidths[j];
    }
    // A quarter of the screen at most, less when captions and fields must share the space. At
    // width 1080 with three inputs and captions totalling 120, each field gets (720 - 120) / 3 =
    // 200.
    const float fieldWidth =
        std::min(static_cast<float>(screenWidth / 4), (split - captionsTotal) / static_cast<float>(count));
    float right = split;
    // Laid out from the split leftwards, last input first, so they read in list order. The test
    // before the decrement lets the unsigned index stop after 0.
    for (std::size_t j = count; j-- > 0;) {
        InputParam& input = *inputs[j];
        // The field's text is stored back, so a number given as the initial value is read as text
        // afterwards; actions go through CheatValueText for that reason.
        input.value = Gui::TextField(Rect{right - fieldWidth, y, fieldWidth, rowHeight},
                                     CheatValueText(input.value), &*m_InputFieldStyle);
        if (!input.label.empty())
            Gui::Label(Rect{right - fieldWidth - captionWidths[j], y, captionWidths[j], rowHeight},
                       input.label + ": ", &*m_LabelTextStyle);
        right -= fieldWidth + captionWidths[j];
    }
}

void CheatCode::DrawDropdownEntry(CheatCodeParam& entry, int index, float y) {
    const float width = static_cast<float>(Engine::Screen::Width());
    const float centre = width * 0.5f;
    const float rowHeight = s_ButtonSize.y;
    DropdownParam& dropdown = entry.dropdownParam;
    const std::shared_ptr<std::vector<std::string>> options = dropdown.options;
    const std::size_t optionCount = options ? options->size() : 0;

    float buttonWidth = 0;
    for (std::size_t j = 0; j < optionCount; ++j)
        buttonWidth = std::max(buttonWidth, Gui::CalcSize(*m_ButtonStyle, (*options)[j]).x);
    // As wide as the widest option, within limits: 240 to 486 on a 1080 screen with rows of 80.
    // The inner max keeps the upper limit from falling below the lower one, which std::clamp
    // requires.
    buttonWidth = std::clamp(buttonWidth, 3 * rowHeight, std::max(3 * rowHeight, 0.9f * centre));

    dropdown.dropdownRect = Rect{centre, y, buttonWidth, rowHeight};
    if (DrawButton(dropdown.dropdownRect, dropdown.isShowOption ? "Close" : dropdown.selected(),
                   *m_ButtonStyle))
        dropdown.isShowOption = !dropdown.isShowOption;
    const std::string caption = entry.buttonText + ": ";
    const float captionWidth = Gui::CalcSize(*m_LabelTextStyle, caption).x;
    GuiStyle captionStyle = *m_LabelTextStyle;
    captionStyle.alignment = Engine::TextAnchor::MiddleRight;
    Gui::Label(Rect{centre - captionWidth, y, captionWidth, rowHeight}, caption, &captionStyle);

    if (!dropdown.isShowOption)
        return;
    const float optionHeight = 0.9f * rowHeight;
    const float listHeight = optionHeight * static_cast<float>(optionCount);
    // Ten rows at most. With rows of 80 an option is 72 high, so twelve options need 864 and
    // scroll inside a window of 720.
    const float windowHeight = std::min(10 * optionHeight, listHeight);
    // Windows sit on the screen, so the list follows the panel's scrolling by hand.
    Rect windowRect{centre - m_ScrollviewVector2.x, y + rowHeight - m_ScrollviewVector2.y, buttonWidth,
                    windowHeight};
    // The row index serves as window id, so lists open at the same time have different ids. The
    // callback captures this method's locals by reference and is valid only until the method
    // returns.
    Gui::Window(
        index, windowRect,
        [&](int) {
            dropdown.scrollViewVector =
                Gui::BeginScrollView(Rect{0, 0, buttonWidth, windowHeight}, dropdown.scrollViewVector,
                                     Rect{0, 0, buttonWidth, listHeight});
            Gui::Box(Rect{0, 0, buttonWidth, std::max(rowHeight, listHeight)}, {});
            for (std::size_t j = 0; j < optionCount; ++j) {
                const GuiStyle& style = static_cast<std::int32_t>(j) == dropdown.value
                                            ? *m_ButtonDropdownSelectedStyle
                                            : *m_ButtonStyle;
                if (DrawButton(Rect{0, optionHeight * static_cast<float>(j), buttonWidth, optionHeight},
                               (*options)[j], style)) {
                    // The list is closed and the choice stored before the action runs, so the
                    // action reads the new value. Choosing the current option again runs it too.
                    dropdown.isShowOption = false;
                    dropdown.value = static_cast<std::int32_t>(j);
                    if (entry.action)
                        entry.action(entry);
                }
            }
            Gui::EndScrollView();
        },
        {});
}

void CheatCode::DrawPasswordInput() {
    const float width = static_cast<float>(Engine::Screen::Width());
    const float rowHeight = s_ButtonSize.y;
    // The field alone does not say what it wants: a caption above it does.
    GuiStyle captionStyle = *m_LabelTextStyle;
    captionStyle.alignment = Engine::TextAnchor::LowerLeft;
    Gui::Label(Rect{0.25f * width, 0, width * 0.5f, 46}, kAccessCodeCaption, &captionStyle);
    m_PasswordInputEditString = Gui::TextField(Rect{0.25f * width, 50, width * 0.5f, 300},
                                               m_PasswordInputEditString, &*m_InputFieldStyle);

    // Works on a copy, so the field keeps what was typed. Outer spaces and capitals are dropped: "
    // AbC " becomes "abc".
    std::string typed = m_PasswordInputEditString;
    // Taken as unsigned char because std::isspace and std::tolower are undefined for negative
    // values, which bytes of non-ASCII text can have.
    auto isSpace = [](unsigned char c) { return std::isspace(c) != 0; };
    typed.erase(typed.begin(), std::find_if_not(typed.begin(), typed.end(), isSpace));
    typed.erase(std::find_if_not(typed.rbegin(), typed.rend(), isSpace).base(), typed.end());
    std::transform(typed.begin(), typed.end(), typed.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Tested on each pass, so a match opens the entries without a button press. The stored code is
    // compared as Awake read it and must itself be lower case. The flag stays set, and from then
    // on three corner releases are enough.
    if (typed == m_AccessCode) {
        m_HaveInputPassword = true;
        SetCheatCodeState(ShowCheatCodeState::ShowCheatCode);
    }

    // Just closes the field, since the text was already compared above.
    if (DrawButton(Rect{0, 50 + 300 + 0.5f * rowHeight, 0, rowHeight}, "Send", *m_ButtonStyle))
        SetCheatCodeState(ShowCheatCodeState::Hide);
}

}  // namespace QarnModules
