// The process the crash harness kills: the game's scene arrangement (event bus, services controller,
// player-data controller) on the real preference store of one data directory, saving the player's
// record again and again through the pause path, until it is killed.
//
//   robustness_crash_child DATA_DIR ACK_FILE SEED
//
// Every step appends one line to ACK_FILE (one write each, so a kill never leaves half a line):
//   "start <money> <kept>"  after the scene loaded the record; <kept> is 1 when the data controller
//                           found it damaged and kept it aside
//   "saving <money>"        before the pause that saves <money>
//   "saved <money>"         after Save returned, written and fsynced
// The money of each save is the one loaded plus one, then plus one again at every save.

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>

#include "tests/support/ServicesScene.h"

namespace {

int g_Ack = -1;

void Append(const std::string& line, bool durable) {
    std::string text = line + "\n";
    if (::write(g_Ack, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        std::_Exit(3);
    if (durable && ::fsync(g_Ack) != 0)
        std::_Exit(3);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s DATA_DIR ACK_FILE SEED\n", argv[0]);
        return 2;
    }
    const std::filesystem::path dataDir = argv[1];
    g_Ack = ::open(argv[2], O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (g_Ack < 0)
        return 2;
    std::mt19937 random(static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10)));

    try {
        ServicesTest::BeginRun(dataDir, Engine::Role::Device);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 4;
    }
    Engine::HeadlessHost host;
    const ServicesTest::Scene scene = ServicesTest::BuildScene(host);
    host.Frame();  // the data controller takes the pooled record in its first frame
    auto& record = *scene.data->playerData;
    Append(
        "start " + std::to_string(record.money) + " " + (scene.data->DamagedRecordKey().empty() ? "0" : "1"),
        true);

    std::int32_t money = record.money;
    for (int save = 0; save < 1000000; ++save) {
        record.money = ++money;
        record.level = money % 1000;
        record.currentUnitCount = money % 97;
        Append("saving " + std::to_string(money), false);
        host.Pause();
        Append("saved " + std::to_string(money), true);
        host.Resume();
        host.Frame();
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 2000));
    }
    host.Quit();
    ServicesTest::EndRun();
    return 0;
}
