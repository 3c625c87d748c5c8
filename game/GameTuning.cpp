/*
 * Turns the tuning file's JSON text into a checked GameTuning. The text is first read into private
 * asset structs shaped like the file, then copied into the public structs the game uses, and only
 * then checked for values that would make an unplayable game. A caller therefore gets either a
 * complete, checked result or an exception. JSON errors on the way are rethrown as TuningError
 * with their message kept, so callers have one type to catch.
 */
#include "game/GameTuning.h"

#include <cmath>
#include <cstdio>

#include "platform/data/JsonAsset.h"

namespace ArmyBattle {

// ---- the asset's records ---------------------------------------------------------------------------

ENGINE_JSON_RECORD(EconomyTuning, StartGold, KillGold, StartNumberAlly, StartNumberEnemy, EnemyEachLevel)
ENGINE_JSON_RECORD(MeterTuning, leftMarkerX, barWidth, barSpeed)

namespace {

// A point or a triple of Euler angles, written as an array of three numbers.
struct Triple {
    // A separate type lets the JsonRead and JsonWrite overloads below define the array form
    // without defining one for every Engine::Vector3.
    Engine::Vector3 value{0, 0, 0};
};

// Writes the form that JsonRead accepts. The function is local to this file, where nothing calls
// it by name, so the attribute prevents an unused-function warning.
[[maybe_unused]] void JsonWrite(Engine::Json::Writer& writer, const Triple& triple) {
    writer.BeginArray();
    for (int axis = 0; axis < 3; ++axis)
        writer.Float(triple.value[axis]);
    writer.EndArray();
}

void JsonRead(const Engine::Json::Node& node, Triple& triple) {
    // The size is checked before any element is read, so a short array is refused and a fourth
    // number is not silently dropped.
    if (!node.IsArray() || node.Size() != 3)
        throw Engine::Json::Error("Expected an array of three numbers");
    for (int axis = 0; axis < 3; ++axis)
        triple.value[axis] = static_cast<float>(node.At(static_cast<std::size_t>(axis)).AsDouble());
}

// Mirrors CameraTuning with Triple in place of the vectors; ParseGameTuning unwraps them, so a new
// camera member must be added in both structs, in the record and in that copy.
struct CameraAsset {
    Triple rotation;
    Triple mainCamOffset;
    float minZoom = 0;
    float maxZoom = 0;
};
ENGINE_JSON_RECORD(CameraAsset, rotation, mainCamOffset, minZoom, maxZoom)

struct TuningAsset {
    // The member names are the JSON keys, so renaming one changes the file format and the paths
    // spelled out in CheckRanges.
    EconomyTuning ValueConfig;
    CameraAsset Camera;
    MeterTuning StrengthBar;
};
ENGINE_JSON_RECORD(TuningAsset, ValueConfig, Camera, StrengthBar)

// The ranges a record cannot state: coins and counts are never negative and a level needs soldiers
// and enemies to end; every float is finite once converted (1e39 is not a float) and within what the
// game can draw and play: the meter and the camera's zoom need sizes well above the smallest floats,
// and the zoom limits an order.
void CheckRanges(const GameTuning& tuning, const std::string& fileName) {
    auto refuse = [&](const std::string& member, const std::string& reason) {
        Engine::Json::RefuseMember(fileName, member, reason);
    };
    auto within = [&](const std::string& member, float value, float low, float high) {
        // Both limits are allowed values. The finite test is needed for NaN, which would pass the
        // two comparisons because each is false for it.
        if (!std::isfinite(value) || value < low || value > high) {
            char range[64];
            std::snprintf(range, sizeof range, "must be a number from %g to %g", low, high);
            refuse(member, range);
        }
    };
    if (tuning.values.StartGold < 0)
        refuse("ValueConfig.StartGold", "must not be negative");
    if (tuning.values.KillGold < 0)
        refuse("ValueConfig.KillGold", "must not be negative");
    if (tuning.values.StartNumberAlly < 1)
        refuse("ValueConfig.StartNumberAlly", "must be at least 1");
    if (tuning.values.StartNumberEnemy < 1)
        refuse("ValueConfig.StartNumberEnemy", "must be at least 1");
    if (tuning.values.EnemyEachLevel < 0)
        refuse("ValueConfig.EnemyEachLevel", "must not be negative");
    for (int axis = 0; axis < 3; ++axis) {
        // Makes the message name the exact element, such as Camera.rotation[1].
        const std::string index = "[" + std::to_string(axis) + "]";
        within("Camera.rotation" + index, tuning.camera.rotation[axis], -360, 360);
        within("Camera.mainCamOffset" + index, tuning.camera.mainCamOffset[axis], -10000, 10000);
    }
    within("Camera.minZoom", tuning.camera.minZoom, 0.5f, 1000);
    within("Camera.maxZoom", tuning.camera.maxZoom, 0.5f, 1000);
    // Equal limits pass and fix the zoom at one value.
    if (tuning.camera.minZoom > tuning.camera.maxZoom)
        refuse("Camera.maxZoom", "must not be less than Camera.minZoom");
    // The meter divides the needle's x by this marker's x, so the upper limit of -1 also keeps
    // that divisor away from zero.
    within("StrengthBar.leftMarkerX", tuning.meter.leftMarkerX, -10000, -1);
    within("StrengthBar.barWidth", tuning.meter.barWidth, 1, 10000);
    within("StrengthBar.barSpeed", tuning.meter.barSpeed, 0.01f, 1000);
}

}  // namespace

// The file name serves only the error messages; nothing is opened here.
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
    // Stands outside the try block because ParseGameTuning already throws TuningError itself.
    return ParseGameTuning(text, path.string());
}

}  // namespace ArmyBattle
