// ParseCSV on a 10 MB sheet with quoted cells, against the same parse done with the splitting regular
// expressions the linear scanners replace.
#include <benchmark/benchmark.h>

#include <random>
#include <regex>
#include <string>

#include "devtools/GoogleSheetToCSV.h"

namespace {

using QarnModules::GoogleSheetToCSV;

// A sheet of about `bytes` bytes: ids, names, numbers and quoted cells with commas, line breaks and
// doubled quotes, as a spreadsheet export writes them.
const std::string& Sheet() {
    // Built by the first caller and kept for the whole run. Both benchmarks fetch it before their
    // timed loop, so generating the text is never measured.
    static const std::string sheet = [] {
        constexpr std::size_t bytes = 10u << 20;
        // The fixed seed makes every run of one build parse the same text, so its timings can be
        // compared.
        std::mt19937 random(7);
        std::string text = "id,name,level,score,note,flag,description,tags\n";
        int row = 0;
        // The size is tested only between rows, so the text ends on a complete row and runs
        // slightly past 10,485,760 bytes.
        while (text.size() < bytes) {
            text += std::to_string(row++) + ",Soldier " + std::to_string(random() % 1000) + "," +
                    std::to_string(random() % 100) + "," + std::to_string(random() % 100000) + ".5,";
            // About a quarter of the rows get a line break inside quotes, a quarter get doubled
            // quotes, and the remaining half get an unquoted note.
            switch (random() % 4) {
                case 0:
                    text += "\"Brave, strong\nand fast\"";
                    break;
                case 1:
                    text += "\"He said \"\"charge\"\"\"";
                    break;
                default:
                    text += "plain note";
            }
            text += random() % 2 ? ",TRUE," : ",FALSE,";
            text += "\"A longer description, with commas, that fills a cell\",\"red,blue\"\n";
        }
        return text;
    }();
    return sheet;
}

void BM_ParseCSV(benchmark::State& state) {
    const std::string& sheet = Sheet();
    for (auto _ : state) {
        // The table lives for one iteration, so freeing its cells is timed along with building
        // them.
        GoogleSheetToCSV::Table table = GoogleSheetToCSV::ParseCSV(sheet, false);
        benchmark::DoNotOptimize(table.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * sheet.size()));
}
BENCHMARK(BM_ParseCSV)->Unit(benchmark::kMillisecond);

// Returns the text between matches, so n matches give n + 1 pieces and empty ones are kept: "a,,b"
// split on a comma gives "a", "" and "b".
std::vector<std::string> RegexSplit(const std::string& text, const std::regex& expression) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), expression); it != std::sregex_iterator(); ++it) {
        pieces.push_back(text.substr(start, static_cast<std::size_t>(it->position()) - start));
        start = static_cast<std::size_t>(it->position() + it->length());
    }
    // The tail is added even when nothing matched, so the result always has a first element, which
    // the caller's lines.front() relies on.
    pieces.push_back(text.substr(start));
    return pieces;
}

// The same parse with std::regex doing both splits.
void BM_ParseCSVWithRegex(benchmark::State& state) {
    const std::string& sheet = Sheet();
    // Both expressions are compiled before the loop, leaving only matching in the timing.
    const std::regex lineSplit(std::string(GoogleSheetToCSV::LINE_SPLIT_RE));
    const std::regex fieldSplit(std::string(GoogleSheetToCSV::SPLIT_RE));
    for (auto _ : state) {
        const std::string cleaned = GoogleSheetToCSV::CleanReturnInCsvTexts(sheet);
        std::vector<std::string> lines = RegexSplit(cleaned, lineSplit);
        const std::size_t columns = RegexSplit(lines.front(), fieldSplit).size();
        GoogleSheetToCSV::Table table;
        for (const std::string& line : lines) {
            std::vector<std::string> fields = RegexSplit(line, fieldSplit);
            GoogleSheetToCSV::Row& row = table.emplace_back();
            // The header sets the width: cells beyond it are dropped, and a shorter line gives a
            // shorter row without padding.
            for (std::size_t j = 0; j < std::min(columns, fields.size()); ++j)
                row.push_back(GoogleSheetToCSV::DecodeSpecialCharsFromCSV(fields[j]));
        }
        benchmark::DoNotOptimize(table.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * sheet.size()));
}
BENCHMARK(BM_ParseCSVWithRegex)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
