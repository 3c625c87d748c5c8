/*
 * Appends lines to a file that is reopened for each write, and formats the UTC timestamps they
 * carry.
 */
#include "platform/sdk/JsonLinesSink.h"

#include <fmt/format.h>

#include <chrono>
#include <fstream>
#include <system_error>

#include "platform/core/Application.h"
#include "platform/core/Log.h"

namespace Engine {

std::filesystem::path JsonLinesSink::Path() const {
    return Application::DataPath() / m_FileName;
}

void JsonLinesSink::Append(const std::string& line) {
    const std::filesystem::path path = Path();
    // Not checked here: if the directory cannot be made, opening the file fails and that is
    // reported below.
    std::error_code error;
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path(), error);
    // Binary mode keeps the line ending a single '\n' on Windows too.
    std::ofstream file(path, std::ios::app | std::ios::binary);
    if (file)
        file << line << '\n';
    if (file.good() || m_ReportedFailure)
        return;
    m_ReportedFailure = true;
    Log::Error("SDK event sink cannot be written: " + path.string());
}

std::string SinkTimestamp() {
    using namespace std::chrono;
    // Cut to milliseconds so that subseconds() counts 0 to 999 and fits three digits: 51.123456 s
    // gives 51 and 123.
    const auto now = time_point_cast<milliseconds>(system_clock::now());
    const auto day = floor<days>(now);
    const year_month_day date{day};
    const hh_mm_ss time{now - day};
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z", static_cast<int>(date.year()),
                       static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                       time.hours().count(), time.minutes().count(), time.seconds().count(),
                       time.subseconds().count());
}

}  // namespace Engine
