#include "game/GameTuning.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace ArmyBattle {

namespace {

using Json = nlohmann::json;

class Reader {
public:
    Reader(const Json& root, const std::string& fileName) : m_Root(root), m_File(fileName) {}

    const Json& Object(const Json& parent, const char* name, const std::string& path) const {
        const Json& value = Member(parent, name, path);
        if (!value.is_object())
            Fail(path + name, "is not an object");
        return value;
    }
    float Number(const Json& parent, const char* name, const std::string& path) const {
        const Json& value = Member(parent, name, path);
        if (!value.is_number())
            Fail(path + name, "is not a number");
        return value.get<float>();
    }
    int Integer(const Json& parent, const char* name, const std::string& path) const {
        const Json& value = Member(parent, name, path);
        if (!value.is_number_integer())
            Fail(path + name, "is not a whole number");
        auto number = value.get<long long>();
        if (number < INT32_MIN || number > INT32_MAX)
            Fail(path + name, "is out of range");
        return static_cast<int>(number);
    }
    Engine::Vector3 Vector(const Json& parent, const char* name, const std::string& path) const {
        const Json& value = Member(parent, name, path);
        if (!value.is_array() || value.size() != 3 || !value[0].is_number() || !value[1].is_number() ||
            !value[2].is_number())
            Fail(path + name, "is not an array of three numbers");
        return {value[0].get<float>(), value[1].get<float>(), value[2].get<float>()};
    }
    const Json& Root() const { return m_Root; }

private:
    const Json& Member(const Json& parent, const char* name, const std::string& path) const {
        auto it = parent.find(name);
        if (it == parent.end())
            Fail(path + name, "is missing");
        return *it;
    }
    [[noreturn]] void Fail(const std::string& member, const char* what) const {
        throw TuningError(m_File + ": member \"" + member + "\" " + what);
    }

    const Json& m_Root;
    const std::string& m_File;
};

}  // namespace

GameTuning ParseGameTuning(std::string_view text, const std::string& fileName) {
    Json root = Json::parse(text, nullptr, false);
    if (root.is_discarded())
        throw TuningError(fileName + ": not valid JSON");
    if (!root.is_object())
        throw TuningError(fileName + ": the top level is not an object");
    Reader read(root, fileName);
    GameTuning tuning;

    const Json& values = read.Object(root, "ValueConfig", "");
    tuning.values.StartGold = read.Integer(values, "StartGold", "ValueConfig.");
    tuning.values.KillGold = read.Integer(values, "KillGold", "ValueConfig.");
    tuning.values.StartNumberAlly = read.Integer(values, "StartNumberAlly", "ValueConfig.");
    tuning.values.StartNumberEnemy = read.Integer(values, "StartNumberEnemy", "ValueConfig.");
    tuning.values.EnemyEachLevel = read.Integer(values, "EnemyEachLevel", "ValueConfig.");

    const Json& camera = read.Object(root, "Camera", "");
    tuning.camera.rotation = read.Vector(camera, "rotation", "Camera.");
    tuning.camera.mainCamOffset = read.Vector(camera, "mainCamOffset", "Camera.");
    tuning.camera.minZoom = read.Number(camera, "minZoom", "Camera.");
    tuning.camera.maxZoom = read.Number(camera, "maxZoom", "Camera.");

    const Json& meter = read.Object(root, "StrengthBar", "");
    tuning.meter.leftMarkerX = read.Number(meter, "leftMarkerX", "StrengthBar.");
    tuning.meter.barWidth = read.Number(meter, "barWidth", "StrengthBar.");
    tuning.meter.barSpeed = read.Number(meter, "barSpeed", "StrengthBar.");
    if (tuning.meter.leftMarkerX >= 0)
        throw TuningError(fileName + ": member \"StrengthBar.leftMarkerX\" must be negative");
    return tuning;
}

GameTuning LoadGameTuning(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw TuningError(path.string() + ": cannot be read");
    std::ostringstream text;
    text << file.rdbuf();
    return ParseGameTuning(text.str(), path.string());
}

}  // namespace ArmyBattle
