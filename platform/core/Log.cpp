/*
 * Filters and escapes messages, then hands them to standard error, an optional file and a bounded
 * in-memory ring. One process-wide state serves all callers, and a write holds its mutex from the
 * filter test to the count, so the sinks receive messages in the same order even when several
 * threads log. Each message is escaped once and that text goes to every sink. A rejected message
 * is not counted either.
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
    // Indexed by the numeric value of LogType, 0 to 4, so a new type needs a larger array.
    std::array<std::uint64_t, 5> counts{};
    std::function<double()> clock;
};

// Built on first use, so logging also works during static initialisation; the language makes that
// first construction thread-safe.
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

namespace {

/// The length of the well-formed UTF-8 sequence at `at` (1 to 4), or 0 when the bytes there are not
/// one (a stray continuation byte, a sequence cut short, an overlong form, a surrogate, past U+10FFFF).
int Utf8SequenceLength(std::string_view in, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(in[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80)
        return 1;
    int length = 0;
    unsigned char low = 0x80, high = 0xbf;  // the range of the second byte
    // Leads 0xc0 and 0xc1 are left out because they could only start overlong forms of ASCII.
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        // After 0xe0 a second byte below 0xa0 would be overlong; after 0xed one above 0x9f would
        // give a surrogate (ed a0 80 is U+D800).
        low = lead == 0xe0 ? 0xa0 : 0x80;
        high = lead == 0xed ? 0x9f : 0xbf;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        // The same idea for four bytes: f0 90 80 80 is U+10000, the smallest allowed, and f4 8f bf
        // bf is U+10FFFF, the largest.
        low = lead == 0xf0 ? 0x90 : 0x80;
        high = lead == 0xf4 ? 0x8f : 0xbf;
    } else {
        return 0;
    }
    // The size test comes first, so a sequence cut off by the end of the text is rejected before
    // its second byte is read.
    if (at + static_cast<std::size_t>(length) > in.size() || byte(at + 1) < low || byte(at + 1) > high)
        return 0;
    for (int i = 2; i < length; ++i)
        if (byte(at + i) < 0x80 || byte(at + i) > 0xbf)
            return 0;
    return length;
}

}  // namespace

std::string EscapeControlCharacters(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const auto byte = static_cast<unsigned char>(text[at]);
        const int length = Utf8SequenceLength(text, at);
        if (length == 0) {
            out += fmt::format("\\x{:02x}", byte);  // not UTF-8: the byte alone
            // Advancing by one byte lets decoding pick up again at the next: e2 followed by 'A'
            // gives "\xe2A".
            ++at;
        } else if (length == 2 && byte == 0xc2 && static_cast<unsigned char>(text[at + 1]) < 0xa0) {
            // U+0080 to U+009F (C1, NEL among them).
            out += fmt::format("\\u{:04x}", static_cast<unsigned char>(text[at + 1]));
            at += 2;
        } else if (length > 1 || (byte >= 0x20 && byte != 0x7f)) {
            out.append(text.substr(at, static_cast<std::size_t>(length)));
            at += static_cast<std::size_t>(length);
        } else {
            if (byte == '\n')
                out += "\\n";
            else if (byte == '\r')
                out += "\\r";
            else if (byte == '\t')
                out += "\\t";
            else
                out += fmt::format("\\x{:02x}", byte);
            ++at;
        }
    }
    return out;
}

bool Log::Passes(LogType type) {
    return type == LogType::Exception || static_cast<int>(type) <= static_cast<int>(State().filter);
}

void Log::Write(LogType type, std::string_view message) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    // Exception has the highest number and needs its own test. With the filter at Error (0),
    // Warning (2) is dropped but Exception (4) still passes.
    if (!(type == LogType::Exception || static_cast<int>(type) <= static_cast<int>(s.filter)))
        return;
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
    // Makes room first: with 512 entries held, the next message pushes out the oldest.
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

// The previous file is closed before the new one is tried, so after a failure no file is open and
// messages go only to the other sinks.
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

std::vector<LogEntry> Log::Ring() {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    return {s.ring.begin(), s.ring.end()};
}

// The counts are kept, so Count still includes messages no longer in the ring.
void Log::ClearRing() {
    std::lock_guard lock(State().mutex);
    State().ring.clear();
}

std::uint64_t Log::Count(LogType type) {
    std::lock_guard lock(State().mutex);
    return State().counts[static_cast<int>(type)];
}

// Write calls the clock with the mutex held, and std::mutex is not recursive, so the clock must
// not log.
void Log::SetClock(std::function<double()> clock) {
    std::lock_guard lock(State().mutex);
    State().clock = std::move(clock);
}

}  // namespace Engine
