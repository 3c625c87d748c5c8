#pragma once
// The scene's tuning asset (`game_tuning.json` in the configuration folder): the economy's values, the
// camera's resting framing and limits, and the strength meter's layout. It is read as a configuration
// asset (platform/data/JsonAsset.h: every member present and fitting its field), and then the values
// must make a game that works: at least one soldier and one enemy to start, no fewer enemies from one
// level to the next, a negative left marker, and a positive bar width, bar speed and zoom limits with
// the minimum zoom no greater than the maximum.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/core/Math.h"

namespace ArmyBattle {

struct EconomyTuning {
    int StartGold = 0;
    int KillGold = 0;
    int StartNumberAlly = 0;
    int StartNumberEnemy = 0;
    int EnemyEachLevel = 0;
};

// The resting framing is not tuned: the scene derives it from the largest armies it must show.
struct CameraTuning {
    Engine::Vector3 rotation{0, 0, 0};  // Euler degrees
    Engine::Vector3 mainCamOffset{0, 0, 0};
    float minZoom = 0;
    float maxZoom = 0;
};

struct MeterTuning {
    float leftMarkerX = 0;  // in bar units; negative
    float barWidth = 0;     // canvas units the bar spans on screen
    float barSpeed = 0;     // bar units per frame
};

struct GameTuning {
    EconomyTuning values;
    CameraTuning camera;
    MeterTuning meter;
};

/// The file name of the asset in the configuration folder.
inline constexpr const char* GAME_TUNING_FILE = "game_tuning.json";

/// Thrown by the loaders; what() names the file and, for a refused member, the member.
class TuningError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Reads `path`, requiring every member. Throws TuningError.
GameTuning LoadGameTuning(const std::filesystem::path& path);
/// Parses `text` as if it came from `fileName`. Throws TuningError.
GameTuning ParseGameTuning(std::string_view text, const std::string& fileName);

}  // namespace ArmyBattle
