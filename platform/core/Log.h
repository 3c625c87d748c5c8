#pragma once
// The engine's logger: one line per message to standard error, to an in-memory ring that a log viewer
// reads, and to a file in the data directory once one is opened. Process-wide, main thread or not.
//
// Messages often carry outside text (web answers, stored values), so no message can break its line or
// drive a terminal: control characters are written escaped, in the ring too ("\n", "\r", "\t",
// "\x1b" for the other C0 characters and DEL, "\u0085" for the C1 characters of UTF-8), and so is
// every byte that is not part of well-formed UTF-8 ("\xff"), so each line is valid UTF-8.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

/// Message types, most severe first (the order a type filter compares in).
enum class LogType : int { Error = 0, Assert = 1, Warning = 2, Log = 3, Exception = 4 };

/// Printable name of a type ("Error", "Assert", "Warning", "Log", "Exception").
const char* LogTypeName(LogType type);

/// `text` with its control characters escaped as the log writes them (see above), and every byte that
/// is not part of well-formed UTF-8 written as \xNN.
std::string EscapeControlCharacters(std::string_view text);

struct LogEntry {
    LogType type = LogType::Log;
    std::string message;
    double realtime = 0;  // seconds since start-up when the message was logged
};

class Log {
public:
    static void Info(std::string_view message) { Write(LogType::Log, message); }
    static void Warning(std::string_view message) { Write(LogType::Warning, message); }
    static void Error(std::string_view message) { Write(LogType::Error, message); }
    static void Assert(std::string_view message) { Write(LogType::Assert, message); }
    static void Exception(std::string_view message) { Write(LogType::Exception, message); }
    static void Write(LogType type, std::string_view message);

    /// Messages of `type` or anything more severe pass; exceptions always pass. Default: Log (all pass).
    static void SetFilter(LogType filter);
    static LogType Filter();
    static bool Passes(LogType type);

    /// Sends every passing message to `path` as well (appending). Returns false when it cannot be opened.
    static bool OpenFile(const std::filesystem::path& path);
    static void CloseFile();
    /// Standard error is on by default; tests and benchmarks turn it off to keep their output short.
    static void SetConsoleEnabled(bool enabled);

    /// A copy of the most recent passing messages, oldest first, at most RingCapacity() of them (taken
    /// under the logger's lock, so other threads may log meanwhile).
    static std::vector<LogEntry> Ring();
    static std::size_t RingCapacity() { return 512; }
    static void ClearRing();
    /// Counts of passing messages by type since start-up (for soak checks and tests).
    static std::uint64_t Count(LogType type);

    /// Seconds since start-up stamped on each entry; the world installs its real-time clock here.
    static void SetClock(std::function<double()> clock);
};

}  // namespace Engine
