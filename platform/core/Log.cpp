#include "platform/core/Log.h"

#include <array>
#include <cstdio>
#include <mutex>

namespace Engine {

namespace {
struct LogState {
    std::mutex mutex;  // SDK threads may log; everything else is the main thread
    LogType filter = LogType::Log;
    bool console = true;
    std::FILE* file = nullptr;
    std::deque<LogEntry> ring;
    std::array<std::uint64_t, 5> counts{};
    std::function<double()> clock;
};

LogState& State() {
    static LogState state;
    return state;
}
}  // namespace

const char* LogTypeName(LogType type) {
    switch (type) {
        case LogType::Error:
            return "Error";
        case LogType::Assert:
            return "Assert";
        case LogType::Warning:
            return "Warning";
        case LogType::Log:
            return "Log";
        case LogType::Exception:
            return "Exception";
    }
    return "Log";
}

bool Log::Passes(LogType type) {
    return type == LogType::Exception || static_cast<int>(type) <= static_cast<int>(State().filter);
}

void Log::Write(LogType type, std::string_view message) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    if (!(type == LogType::Exception || static_cast<int>(type) <= static_cast<int>(s.filter)))
        return;
    double now = s.clock ? s.clock() : 0.0;
    const char* name = LogTypeName(type);
    if (s.console)
        std::fprintf(stderr, "[%s] %.*s\n", name, static_cast<int>(message.size()), message.data());
    if (s.file) {
        std::fprintf(s.file, "%.3f [%s] %.*s\n", now, name, static_cast<int>(message.size()), message.data());
        std::fflush(s.file);
    }
    if (s.ring.size() >= RingCapacity())
        s.ring.pop_front();
    s.ring.push_back(LogEntry{type, std::string(message), now});
    ++s.counts[static_cast<int>(type)];
}

void Log::SetFilter(LogType filter) {
    std::lock_guard lock(State().mutex);
    State().filter = filter;
}

LogType Log::Filter() {
    return State().filter;
}

bool Log::OpenFile(const std::filesystem::path& path) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    if (s.file)
        std::fclose(s.file);
    s.file = std::fopen(path.c_str(), "a");
    return s.file != nullptr;
}

void Log::CloseFile() {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    if (s.file)
        std::fclose(s.file);
    s.file = nullptr;
}

void Log::SetConsoleEnabled(bool enabled) {
    std::lock_guard lock(State().mutex);
    State().console = enabled;
}

const std::deque<LogEntry>& Log::Ring() {
    return State().ring;
}

void Log::ClearRing() {
    std::lock_guard lock(State().mutex);
    State().ring.clear();
}

std::uint64_t Log::Count(LogType type) {
    return State().counts[static_cast<int>(type)];
}

void Log::SetClock(std::function<double()> clock) {
    std::lock_guard lock(State().mutex);
    State().clock = std::move(clock);
}

}  // namespace Engine
