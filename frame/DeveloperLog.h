#pragma once
// The start-up log filter and the developer log switch behind it. The switch is an integer in the
// engine's preference store under SWITCH_KEY: 1 lets every message through on a device as well. At
// start-up the filter passes everything in the development host or with the switch on, else only
// warnings and errors; whoever sets the start-up filter (the bus, the developer-module holder) sets
// this one, so the switch holds from the first frame.

#include <string_view>

namespace Qarn {

class DeveloperLog {
public:
    static constexpr std::string_view SWITCH_KEY = "Developer.LogEnabled";

    /// True when the preference store holds 1 under SWITCH_KEY.
    static bool IsSwitchOn();
    /// Stores the switch (1 or 0) and saves the store.
    static void StoreSwitch(bool on);
    /// Sets the start-up filter described above.
    static void ApplyStartupFilter();
};

}  // namespace Qarn
