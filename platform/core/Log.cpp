/*
 * Filters and escapes log messages, then passes them to standard error, an optional file and a
 * bounded ring. Settings, sinks and counters sit in one process-wide state, and Write holds its
 * mutex from the filter test to the count, so messages from different threads reach the sinks in
 * one order. The mutex is not recursive, so nothing called under it may come back into a method
 * that locks it.
 */
#include "platform/core/Log.h"

#include <fmt/format.h>

#include <array>
#include <cstdio>
#include <deque>
#include <mutex>

namespace Engine {

namespace {
struct LogState {
    std::mutex mutex;  // SDK threads may log; everything else is the main thread
    LogType filter = LogType::Log;
    bool console = true;
    std::FILE* file = nullptr;
    std::deque<LogEntry> ring;
    // Indexed by the numeric LogType, so it needs one slot per enumerator.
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

std::string EscapeControlCharacters(std::string_view text) {
    // Returns how many bytes the control character at this position takes, or 0 for ordinary text.
    auto isControl = [](std::size_t at, std::string_view in) {
        const auto byte = static_cast<unsigned char>(in[at]);
        if (byte < 0x20 || byte == 0x7f)
            return 1;
        // U+0080 to U+009F (C1, NEL among them) in UTF-8: two bytes.
        if (byte == 0xc2 && at + 1 < in.size() && static_cast<unsigned char>(in[at + 1]) < 0xa0 &&
            static_cast<unsigned char>(in[at + 1]) >= 0x80)
            return 2;
        return 0;
    };
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const int width = isControl(at, text);
        if (width == 0) {
            out += text[at++];
            continue;
        }
        const auto byte = static_cast<unsigned char>(text[at]);
        if (width == 2)
            out += fmt::format("\\u{:04x}", static_cast<unsigned char>(text[at + 1]));
        else if (byte == '\n')
            out += "\\n";
        else if (byte == '\r')
            out += "\\r";
        else if (byte == '\t')
            out += "\\t";
        else
            out += fmt::format("\\x{:02x}", byte);
        at += static_cast<std::size_t>(width);
    }
    return out;
}

bool Log::Passes(LogType type) {
    // Exception is 4, above Log at 3, so it needs its own test. With the filter at Warning (2),
    // Assert (1) passes and Log (3) does not.
    return type == LogType::Exception || static_cast<int>(type) <= static_cast<int>(State().filter);
}

void Log::Write(LogType type, std::string_view message) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    if (!(type == LogType::Exception || static_cast<int>(type) <= static_cast<int>(s.filter)))
        return;
    // The clock runs under the lock, so it must not log. Without a clock, entries are stamped 0.
    double now = s.clock ? s.clock() : 0.0;
    const char* name = LogTypeName(type);
    std::string line = EscapeControlCharacters(message);
    if (s.console)
        std::fprintf(stderr, "[%s] %s\n", name, line.c_str());
    if (s.file) {
        std::fprintf(s.file, "%.3f [%s] %s\n", now, name, line.c_str());
        // Flushed per line, so lines already written survive a crash of the process.
        std::fflush(s.file);
    }
    // Makes room before adding: with 512 entries held, the next message drops the oldest.
    if (s.ring.size() >= RingCapacity())
        s.ring.pop_front();
    s.ring.push_back(LogEntry{type, std::move(line), now});
    ++s.counts[static_cast<int>(type)];
}

void Log::SetFilter(LogType filter) {
    std::lock_guard lock(State().mutex);
    State().filter = filter;
}

LogType Log::Filter() {
    std::lock_guard lock(State().mutex);
    return State().filter;
}

bool Log::OpenFile(const std::filesystem::path& path) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    if (s.file)
        std::fclose(s.file);
    // The previous file is already closed here, so a failed open leaves file logging off.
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

std::vector<LogEntry> Log::Ring() {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    return {s.ring.begin(), s.ring.end()};
}

void Log::ClearRing() {
    std::lock_guard lock(State().mutex);
    // Empties the ring only; the counts by type keep running.
    State().ring.clear();
}

std::uint64_t Log::Count(LogType type) {
    std::lock_guard lock(State().mutex);
    return State().counts[static_cast<int>(type)];
}

void Log::SetClock(std::function<double()> clock) {
    std::lock_guard lock(State().mutex);
    State().clock = std::move(clock);
}

}  // namespace Engine
