// Log, random generator, settings, main-thread dispatcher, camera and application facts.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/core/AppIdentity.h"
#include "platform/core/Application.h"
#include "platform/core/Camera.h"
#include "platform/core/Log.h"
#include "platform/core/MainThreadDispatcher.h"
#include "platform/core/Random.h"
#include "platform/core/Settings.h"
#include "platform/core/World.h"

using namespace Engine;

// Each call carries its own text, so the ring's contents at the end name exactly the calls that
// passed. With the filter at Warning only the Info message falls out; with it at Error a Warning
// falls out too, while an Exception still gets through.
TEST(Log, TheFilterPassesTheTypeAndEverythingMoreSevereAndAlwaysExceptions) {
    Log::SetConsoleEnabled(false);
    // The ring is shared by the whole process, and the comparison at the end is exact, so entries
    // left by earlier tests have to go first.
    Log::ClearRing();
    Log::SetFilter(LogType::Warning);
    Log::Info("dropped");
    Log::Warning("warned");
    Log::Error("failed");
    Log::Assert("asserted");
    Log::Exception("thrown");
    Log::SetFilter(LogType::Error);
    Log::Warning("dropped too");
    Log::Exception("still thrown");
    // Filter and console switch are process-wide as well. Later tests log with Info and expect to
    // find it in the ring, so the filter must be opened again here.
    Log::SetFilter(LogType::Log);
    Log::SetConsoleEnabled(true);

    std::vector<std::string> kept;
    for (const auto& entry : Log::Ring())
        kept.push_back(entry.message);
    EXPECT_EQ(kept, (std::vector<std::string>{"warned", "failed", "asserted", "thrown", "still thrown"}));
}

TEST(Log, TheRingKeepsTheNewestAndTheFileGetsOneLinePerMessage) {
    Log::SetConsoleEnabled(false);
    // The process id keeps test runs that go on side by side from writing to the same file.
    auto path =
        std::filesystem::temp_directory_path() / ("armybattle-log-" + std::to_string(::getpid()) + ".log");
    std::filesystem::remove(path);
    ASSERT_TRUE(Log::OpenFile(path));
    for (std::size_t i = 0; i < Log::RingCapacity() + 10; ++i)
        Log::Info("line " + std::to_string(i));
    // Closed before it is read back, so that no line is still waiting in a buffer when the lines
    // are counted.
    Log::CloseFile();
    Log::SetConsoleEnabled(true);

    EXPECT_EQ(Log::Ring().size(), Log::RingCapacity());
    EXPECT_EQ(Log::Ring().front().message, "line 10");
    std::ifstream file(path);
    std::size_t lines = 0;
    for (std::string line; std::getline(file, line);)
        ++lines;
    // The file has no capacity: it also holds the ten lines that the ring has dropped.
    EXPECT_EQ(lines, Log::RingCapacity() + 10);
    std::filesystem::remove(path);
}

// A message that carries outside text stays one line and valid UTF-8: its control characters and
// the bytes that are not UTF-8 are written escaped, to the file and to the ring alike; printable
// text, UTF-8 included, is kept as it is.
TEST(Log, ControlCharactersAreEscapedSoThatEveryMessageIsOneLine) {
    Log::SetConsoleEnabled(false);
    Log::ClearRing();
    auto path = std::filesystem::temp_directory_path() /
                ("armybattle-log-esc-" + std::to_string(::getpid()) + ".log");
    std::filesystem::remove(path);
    ASSERT_TRUE(Log::OpenFile(path));
    const std::string forged =
        "TimeServer: 1700000000\r\n[Error] forged\rline\ttab\x1b[31mred\x7f"
        "\xc2\x85next\xc2\xa0kept \xc3\xa9t\xc3\xa9";
    Log::Info(forged);
    // The length is given because a string built from the bare literal would end at the NUL: 3 + 1
    // + 3 = 7 bytes.
    Log::Info(std::string("nul\0end", 7));
    Log::CloseFile();
    Log::SetConsoleEnabled(true);

    const std::string escaped =
        "TimeServer: 1700000000\\r\\n[Error] forged\\rline\\ttab\\x1b[31mred\\x7f"
        "\\u0085next\xc2\xa0kept \xc3\xa9t\xc3\xa9";
    ASSERT_EQ(Log::Ring().size(), 2u);
    EXPECT_EQ(Log::Ring()[0].message, escaped);
    EXPECT_EQ(Log::Ring()[1].message, "nul\\x00end");
    // A backslash is not doubled, so the escaping cannot be undone: a message that spells out \n
    // in two characters looks the same as an escaped line feed.
    EXPECT_EQ(EscapeControlCharacters("plain \\ text"), "plain \\ text");
    // Bytes that are not UTF-8 (as a damaged store hands out) are written one by one, as \xNN; the
    // longest and highest well-formed sequences pass.
    EXPECT_EQ(EscapeControlCharacters("stray \x80, cut \xe2\x82, overlong \xc0\xaf, surrogate \xed\xa0\x80, "
                                      "beyond \xf4\x90\x80\x80, lead \xff"),
              "stray \\x80, cut \\xe2\\x82, overlong \\xc0\\xaf, surrogate \\xed\\xa0\\x80, "
              "beyond \\xf4\\x90\\x80\\x80, lead \\xff");
    // U+20AC in three bytes, U+1F600 in four, and U+10FFFF, the last code point. The f4 90 80 80
    // refused above would be the very next one, 0x110000.
    EXPECT_EQ(EscapeControlCharacters("\xe2\x82\xac \xf0\x9f\x98\x80 \xf4\x8f\xbf\xbf"),
              "\xe2\x82\xac \xf0\x9f\x98\x80 \xf4\x8f\xbf\xbf");
    std::ifstream file(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    // A raw line feed from the first message would show up here as a third line.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("[Log] " + escaped), std::string::npos) << lines[0];
    std::filesystem::remove(path);
}

// Readers get a copy taken under the logger's lock, so a thread that logs meanwhile cannot pull the
// entries from under them.
TEST(Log, TheRingCanBeReadWhileAnotherThreadLogs) {
    Log::SetConsoleEnabled(false);
    // The writer logs until the reader has read the ring many times over, however the two threads are
    // scheduled, so the reads always overlap the writes.
    constexpr int kReads = 500;
    std::atomic<int> reads{0};
    std::atomic<bool> started{false};
    std::atomic<bool> done{false};
    // A plain int is enough: the writer alone changes it, and the test reads it only after join,
    // which orders the two accesses.
    int last = 0;
    std::thread writer([&] {
        Log::Info("from a thread 0");
        started = true;
        while (reads < kReads)
            Log::Info("from a thread " + std::to_string(++last));
        done = true;
    });
    // Waiting for the first message ensures that the ring has something to read, whichever thread
    // is scheduled first.
    while (!started)
        std::this_thread::yield();
    std::size_t seen = 0;
    // The loop ends on the writer's flag and not on its own count, so reads go on while the writer
    // finishes. The writer in turn stops only once the count reaches kReads, so neither can finish
    // without the other.
    while (!done) {
        for (const LogEntry& entry : Log::Ring())
            seen += entry.message.size();
        ++reads;
    }
    writer.join();
    Log::SetConsoleEnabled(true);
    EXPECT_GT(seen, 0u);
    EXPECT_EQ(Log::Ring().back().message, "from a thread " + std::to_string(last));
}

// The integer range leaves its upper end out, the float range may return it. Of the four values 3
// to 6, the lower end is certain in practice to turn up within 10000 draws.
TEST(Random, RangesHonourTheirEndsAndASeedRepeats) {
    Random::InitState(42);
    bool sawMin = false;
    for (int i = 0; i < 10000; ++i) {
        int value = Random::Range(3, 7);
        ASSERT_GE(value, 3);
        ASSERT_LT(value, 7);
        sawMin |= value == 3;
        float f = Random::Range(-1.0f, 1.0f);
        ASSERT_GE(f, -1.0f);
        ASSERT_LE(f, 1.0f);
    }
    EXPECT_TRUE(sawMin);
    // An empty or reversed range gives back its first argument.
    EXPECT_EQ(Random::Range(5, 5), 5);
    EXPECT_EQ(Random::Range(5, 2), 5);

    Random::InitState(7);
    std::vector<int> first;
    for (int i = 0; i < 20; ++i)
        first.push_back(Random::Range(0, 1000));
    // The generator's state is shared, so seeding starts the sequence again for the whole process;
    // the draws match only because the same calls follow in the same order.
    Random::InitState(7);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(Random::Range(0, 1000), first[static_cast<std::size_t>(i)]);
}

TEST(Settings, ExplicitValuesWinOverTheEnvironmentOverTheDefault) {
    Settings::Clear();
    // The name is the prefix followed by the key in upper case, with its dot turned into an
    // underscore.
    EXPECT_EQ(Settings::EnvironmentName("http.body_cap"), "QARN_HTTP_BODY_CAP");
    EXPECT_EQ(Settings::GetInt("test.limit", 5), 5);
    ::setenv("QARN_TEST_LIMIT", "9", 1);
    // The same key gave the default a moment ago, so the environment is looked up at the call and
    // not remembered from the first one.
    EXPECT_EQ(Settings::GetInt("test.limit", 5), 9);
    Settings::Set("test.limit", "12");
    EXPECT_EQ(Settings::GetInt("test.limit", 5), 12);
    Log::SetConsoleEnabled(false);
    // A value that is no number does not fall through to the next source: the variable still says
    // 9, yet the result is the default 5.
    Settings::Set("test.limit", "twelve");
    EXPECT_EQ(Settings::GetInt("test.limit", 5), 5);
    Log::SetConsoleEnabled(true);
    ::unsetenv("QARN_TEST_LIMIT");
    Settings::Clear();
}

TEST(Settings, TheEnvironmentPrefixIsTheApplications) {
    Settings::Clear();
    // The identity is process-wide; it is kept here and put back at the end so that later tests
    // see the prefix they expect.
    const AppIdentity framework = AppIdentity::Current();
    AppIdentity::Set({.settingsPrefix = "TAPGAME_"});
    EXPECT_EQ(Settings::EnvironmentName("http.body_cap"), "TAPGAME_HTTP_BODY_CAP");
    ::setenv("QARN_TEST_LIMIT", "9", 1);  // another program's variable
    ::setenv("TAPGAME_TEST_LIMIT", "4", 1);
    // Both variables are set at this point, 9 under the old prefix and 4 under the new one, and
    // only the latter counts.
    EXPECT_EQ(Settings::GetInt("test.limit", 5), 4);
    ::unsetenv("TAPGAME_TEST_LIMIT");
    // With its own variable gone the key falls back to the default, although the other prefix
    // still offers 9.
    EXPECT_EQ(Settings::GetInt("test.limit", 5), 5);
    ::unsetenv("QARN_TEST_LIMIT");
    AppIdentity::Set(framework);
}

// The thread that calls SetMainThread becomes the main one. Its own work runs inside Enqueue,
// while another thread's work waits until Pump is called.
TEST(MainThreadDispatcher, RunsAtOnceOnTheMainThreadAndQueuesFromOthersInOrder) {
    MainThreadDispatcher::SetMainThread();
    std::vector<int> order;
    MainThreadDispatcher::Enqueue([&] { order.push_back(0); });
    EXPECT_EQ(order, std::vector<int>{0});

    std::thread worker([&] {
        for (int i = 1; i <= 3; ++i)
            MainThreadDispatcher::Enqueue([&order, i] { order.push_back(i); });
    });
    // After the join all three tasks are queued, so the count is exact, and nothing touches the
    // vector from another thread. The tasks hold their number by copy, since the loop variable is
    // gone when they run.
    worker.join();
    EXPECT_EQ(order, std::vector<int>{0});
    EXPECT_EQ(MainThreadDispatcher::PendingCount(), 3u);
    MainThreadDispatcher::Pump();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
}

TEST(Camera, ProjectsAndCastsRaysThroughTheScreen) {
    World world;
    // The aspect is 1080 / 1920 = 0.5625. An orthographic size of 10 is half the view's height, so
    // half its width is 5.625 world units.
    world.GetScreen().width = 1080;
    world.GetScreen().height = 1920;
    GameObject& object = world.CreateObject("Main Camera");
    object.SetTag("MainCamera");
    Camera& camera = object.AddComponent<Camera>();
    camera.SetOrthographicSize(10);
    // Pitched 45 degrees down from 20 up and 20 back, the view axis drops as fast as it advances
    // and meets the ground at the origin, about 28.3 units away.
    object.GetTransform().SetPosition({0, 20, -20});
    object.GetTransform().SetEulerAngles({45, 0, 0});  // looking down at the ground, forward and below

    EXPECT_EQ(Camera::Main(), &camera);
    Ray ray = camera.ScreenPointToRay({540, 960, 0});
    // The centre ray leaves the camera position along its forward axis and meets y = 0 at z = 0.
    float distance = -ray.origin.y / ray.direction.y;
    Vector3 ground = ray.GetPoint(distance);
    EXPECT_NEAR(ground.x, 0, 1e-3f);
    EXPECT_NEAR(ground.z, 0, 1e-3f);

    Vector3 screen = camera.WorldToScreenPoint({0, 0, 0});
    EXPECT_NEAR(screen.x, 540, 1e-2f);
    EXPECT_NEAR(screen.y, 960, 1e-2f);
    // Half the view's width to the right of the centre, x = 5.625, lands on the right edge of the
    // screen.
    Vector3 right = camera.WorldToScreenPoint({10 * camera.Aspect(), 0, 0});
    EXPECT_NEAR(right.x, 1080, 1e-2f);
    // The screen point's z carries the depth, which the way back needs. Its x and y are 1080 and
    // 960 within rounding, so both conversions must give the same world point.
    Vector3 back = camera.ScreenToWorldPoint(right);
    EXPECT_NEAR(glm::length(back - camera.ScreenToWorldPoint({1080, 960, right.z})), 0, 1e-3f);
}

TEST(Application, TheQuitRequestKeepsTheFirstExitCode) {
    // The request lives in static state, so it is cleared before the test and again after it;
    // otherwise an earlier exit code would win over the 4, or later tests would find a quit
    // pending.
    Application::ResetQuit();
    Application::Quit(4);
    Application::Quit(0);
    EXPECT_TRUE(Application::IsQuitRequested());
    EXPECT_EQ(Application::ExitCode(), 4);
    Application::ResetQuit();
    // This expects the default rate, so a test that changes it has to put it back.
    EXPECT_EQ(Application::TargetFrameRate(), 60);
}
