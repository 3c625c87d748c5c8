/*
 * Turns the panel's variant values into display text and looks up a drop-down's selected option.
 * Both only read what they are given, so they can run on each draw.
 */
#include "devtools/CheatCodeParam.h"

#include <fmt/format.h>

#include "platform/data/Culture.h"

namespace QarnModules {

std::string CheatValueText(const CheatValue& value) {
    const Engine::Culture& culture = Engine::Culture::Current();
    struct Visitor {
        const Engine::Culture& culture;
        std::string operator()(const std::string& text) const { return text; }
        std::string operator()(std::int32_t number) const { return culture.FormatInt(number); }
        std::string operator()(std::int64_t number) const { return culture.FormatInt(number); }
        std::string operator()(float number) const { return culture.FormatFloat(number); }
        std::string operator()(double number) const {
            // fmt writes a dot whatever the culture, so the first dot is swapped for the culture's
            // separator: 1.5 reads "1,5" where that is a comma. Text without a dot stays as it is.
            std::string text = fmt::format("{}", number);
            if (auto dot = text.find('.'); dot != std::string::npos)
                text.replace(dot, 1, culture.DecimalSeparator());
            return text;
        }
        std::string operator()(bool flag) const { return flag ? "True" : "False"; }
    };
    return std::visit(Visitor{culture}, value);
}

std::string DropdownParam::selected() const {
    // The option list is shared with its caller and may shrink after a pick, so the index is
    // tested on each call.
    if (!options || value < 0 || static_cast<std::size_t>(value) >= options->size())
        return {};
    return (*options)[static_cast<std::size_t>(value)];
}

}  // namespace QarnModules
