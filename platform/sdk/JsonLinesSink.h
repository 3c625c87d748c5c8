#pragma once
// An append-only file of JSON lines in the data directory, where the simulated SDKs write what they
// were sent so that a person (or a test) can read it.

#include <filesystem>
#include <string>

namespace Engine {

class JsonLinesSink {
public:
    /// `fileName` is taken relative to Application::DataPath() at each write.
    explicit JsonLinesSink(std::string fileName) : m_FileName(std::move(fileName)) {}

    /// Appends `line` (one JSON object, no line break) and a newline. A file that cannot be written is
    /// logged at error level once per sink; the line is then lost.
    void Append(const std::string& line);
    std::filesystem::path Path() const;

private:
    std::string m_FileName;
    bool m_ReportedFailure = false;
};

/// The current UTC time as "2026-12-23T03:41:51.123Z", for the lines' "time" member.
std::string SinkTimestamp();

}  // namespace Engine
