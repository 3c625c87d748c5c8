#pragma once
// The records of the cheat panel: its states, the kinds of entry, and one entry with its inputs or
// drop-down. Entries and inputs are shared: the panel and the code that registered them hold the same
// objects, so an action sees (and may change) what the panel shows.

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/core/Math.h"

namespace QarnModules {

enum class ShowCheatCodeState : std::int32_t { Hide = 0, ShowPasswordInput = 1, ShowCheatCode = 2 };

enum class CheatCodeType : std::int32_t { Button = 0, ButtonWithInputText = 1, ButtonWithDropdown = 2 };

/// The content of an input field: an initial number or flag, or the edited text once drawn.
using CheatValue = std::variant<std::string, std::int32_t, std::int64_t, float, double, bool>;

/// The text form of `value` as the field shows it: numbers in the current culture, flags as
/// "True"/"False".
std::string CheatValueText(const CheatValue& value);

/// One text input of an entry.
struct InputParam {
    /// Caption drawn left of the field; nothing is drawn when empty.
    std::string label;
    /// Shown through its text form; holds the edited text once the field has been drawn.
    CheatValue value = std::string();
};

/// The drop-down of an entry.
struct DropdownParam {
    /// Index of the selected option.
    std::int32_t value = 0;
    /// The options in display order, shared with the caller that passed them.
    std::shared_ptr<std::vector<std::string>> options = std::make_shared<std::vector<std::string>>();
    // Drawing state, kept by the panel.
    bool isShowOption = false;
    Engine::Vector2 scrollViewVector{0, 0};
    Engine::Rect dropdownRect;

    /// options[value]; the empty text when `value` is not an index of `options`.
    std::string selected() const;
};

struct CheatCodeParam;
using CheatCodeAction = std::function<void(CheatCodeParam&)>;

/// One entry of the panel.
struct CheatCodeParam {
    CheatCodeType type = CheatCodeType::Button;
    /// What the entry runs when pressed; may be none.
    CheatCodeAction action;
    /// The button's caption and the entry's name; the action may change it.
    std::string buttonText;
    /// The inputs (ButtonWithInputText only).
    std::vector<std::shared_ptr<InputParam>> inputParams;
    /// The drop-down (ButtonWithDropdown only).
    DropdownParam dropdownParam;
    /// Free for callers; the panel never touches it.
    std::vector<std::any> extraParameters;
};

}  // namespace QarnModules
