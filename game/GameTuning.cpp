/*
 * Turns the text of the tuning asset into a checked GameTuning. LoadGameTuning reads the file and
 * passes its text to ParseGameTuning, which fills private records shaped like the JSON, copies
 * them into the public structs and checks the ranges before returning. Json errors raised on the
 * way leave as TuningError with the same message, so callers have one type to catch.
 */
#include "game/GameTuning.h"

#include <cmath>

#include "platform/data/JsonAsset.h"

namespace ArmyBattle {

// ---- the asset's records ---------------------------------------------------------------------------

ENGINE_JSON_RECORD(EconomyTuning, StartGold, KillGold, StartNumberAlly, StartNumberEnemy, EnemyEachLevel)
ENGINE_JSON_RECORD(MeterTuning, leftMarkerX, barWidth, barSpeed)

namespace {

// A point or a triple of Euler angles, written as an array of three numbers.
struct Triple {
    Engine::Vector3 value{0, 0, 0};
};

[[maybe_unused]] void JsonWrite(Engine::Json::Writer& writer, const Triple& triple) {
    writer.BeginArray();
    for (int axis = 0; axis < 3; ++axis)
        writer.Float(triple.value[axis]);
    writer.EndArray();
}

// The size is checked before any element is read, so an array of two or four numbers is refused
// rather than padded or cut. Each number is narrowed from double to float.
void JsonRead(const Engine::Json::Node& node, Triple& triple) {
    if (!node.IsArray() || node.Size() != 3)
        throw Engine::Json::Error("Expected an array of three numbers");
    for (int axis = 0; axis < 3; ++axis)
        triple.value[axis] = static_cast<float>(node.At(static_cast<std::size_t>(axis)).AsDouble());
}

// The member names here and in TuningAsset are also the asset's keys, and CheckRanges spells them
// out in its messages, so a rename must be made in all three places.
struct CameraAsset {
    Triple rotation;
    Triple mainCamOffset;
    float minZoom = 0;
    float maxZoom = 0;
};
ENGINE_JSON_RECORD(CameraAsset, rotation, mainCamOffset, minZoom, maxZoom)

struct TuningAsset {
    EconomyTuning ValueConfig;
    CameraAsset Camera;
    MeterTuning StrengthBar;
};
ENGINE_JSON_RECORD(TuningAsset, ValueConfig, Camera, StrengthBar)

// The ranges a record cannot state: a level needs soldiers and enemies to end, the meter and the
// camera's zoom need positive sizes, and the zoom limits an order.
void CheckRanges(const GameTuning& tuning, const std::string& fileName) {
    auto refuse = [&](const char* member, const char* reason) {
        Engine::Json::RefuseMember(fileName, member, reason);
    };
    // The finite test keeps out infinity, which would pass a plain comparison with zero.
    auto positive = [](float value) { return std::isfinite(value) && value > 0; };
    if (tuning.values.StartNumberAlly < 1)
        refuse("ValueConfig.StartNumberAlly", "must be at least 1");
    if (tuning.values.StartNumberEnemy < 1)
        refuse("ValueConfig.StartNumberEnemy", "must be at least 1");
    if (tuning.values.EnemyEachLevel < 0)
        refuse("ValueConfig.EnemyEachLevel", "must not be negative");
    if (!positive(tuning.camera.minZoom))
        refuse("Camera.minZoom", "must be a positive number");
    if (!positive(tuning.camera.maxZoom))
        refuse("Camera.maxZoom", "must be a positive number");
    // Equal limits pass: 5 and 5 fix the zoom at one value, while 6 and 5 are refused.
    if (tuning.camera.minZoom > tuning.camera.maxZoom)
        refuse("Camera.maxZoom", "must not be less than Camera.minZoom");
    // The negated comparison also refuses NaN, which a test for >= 0 would let through.
    if (!(tuning.meter.leftMarkerX < 0))
        refuse("StrengthBar.leftMarkerX", "must be negative");
    if (!positive(tuning.meter.barWidth))
        refuse("StrengthBar.barWidth", "must be a positive number");
    if (!positive(tuning.meter.barSpeed))
        refuse("StrengthBar.barSpeed", "must be a positive number");
}

}  // namespace

GameTuning ParseGameTuning(std::string_view text, const std::string& fileName) {
    try {
        auto asset = Engine::Json::ReadAsset<TuningAsset>(text, fileName);
        GameTuning tuning;
        tuning.values = asset.ValueConfig;
        tuning.camera.rotation = asset.Camera.rotation.value;
        tuning.camera.mainCamOffset = asset.Camera.mainCamOffset.value;
        tuning.camera.minZoom = asset.Camera.minZoom;
        tuning.camera.maxZoom = asset.Camera.maxZoom;
        tuning.meter = asset.StrengthBar;
        CheckRanges(tuning, fileName);
        return tuning;
    } catch (const Engine::Json::Error& error) {
        throw TuningError(error.what());
    }
}

GameTuning LoadGameTuning(const std::filesystem::path& path) {
    std::string text;
    try {
        text = Engine::Json::ReadTextFile(path);
    } catch (const Engine::Json::Error& error) {
        throw TuningError(error.what());
    }
    // This call stays outside the try because ParseGameTuning already throws TuningError itself.
    return ParseGameTuning(text, path.string());
}

}  // namespace ArmyBattle
