/*
 * Builds the CSV export address of an online spreadsheet from its document address, fetches it and
 * turns the body into a table of text cells. A download passes from DownLoadCsv, which refuses a
 * missing document id, to the coroutine DownloadCsvTask, which waits for the answer and gives it
 * to ParseCSV. Parsing first rewrites quoted text so that no quote, quoted comma or quoted line
 * feed is left, then cuts lines and fields, and last decodes each cell back. The order matters,
 * because the cutting steps rely on the rewritten text and return views into it. The helpers keep
 * no state between calls.
 */
#include "devtools/GoogleSheetToCSV.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <exception>
#include <span>

#include "platform/core/Log.h"
#include "platform/core/Settings.h"
#include "platform/net/UrlEscape.h"
#include "platform/net/WebRequest.h"

namespace QarnModules {

namespace {

// Query texts decode "+" as a space and "%XX" as that byte; a broken escape stays as it is.
std::string QueryDecode(std::string_view text) {
    // Plus signs are replaced before unescaping, so that an escaped plus survives: "a+b%2Bc" gives
    // "a b+c". The other order would turn both into spaces.
    std::string spaced(text);
    std::replace(spaced.begin(), spaced.end(), '+', ' ');
    return Engine::UrlUnescape(spaced);
}

// An absolute address starts with a scheme: a letter, then letters, digits, "+", "-" or ".", then ":".
bool IsAbsoluteAddress(std::string_view url) {
    // The cast to unsigned char is needed because isalpha and isalnum are undefined for negative
    // char values, which bytes above 127 can be.
    if (url.empty() || !std::isalpha(static_cast<unsigned char>(url[0])))
        return false;
    for (std::size_t i = 1; i < url.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(url[i]);
        // The first colon decides, and something must follow it: "https:" alone is refused. An
        // address without a scheme, such as "host/edit?gid=1", already fails at its "/".
        if (c == ':')
            return i + 1 < url.size();
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.')
            return false;
    }
    return false;
}

}  // namespace

// ---- addresses ------------------------------------------------------------------------------------

std::string GoogleSheetToCSV::GetBetweenString(std::string_view original, std::string_view start,
                                               std::string_view end) {
    // The search takes the first start but the last end, so the result can itself contain the end
    // text.
    std::size_t from = original.find(start);
    if (from == std::string_view::npos)
        return {};
    from += start.size();
    std::size_t to = original.rfind(end);
    // The last end may lie before from, even inside the start text itself. In "spreadsheets/d/ABC"
    // from is 15 and the last "/" is at 14, so the result is empty; without this test the length
    // would wrap around.
    if (to == std::string_view::npos || to < from)
        return {};
    return std::string(original.substr(from, to - from));
}

// For "spreadsheets/d/ABC/edit#gid=0" the last "/" stands before "edit", which leaves "ABC". An id
// with no "/" after it counts as missing, and DownLoadCsv then reports an error.
std::string GoogleSheetToCSV::GetDocId(std::string_view url) {
    return GetBetweenString(url, StartDocIdSearch, EndDocIdSearch);
}

std::optional<std::string> GoogleSheetToCSV::GetSheetId(std::string_view url) {
    std::string address(url);
    // Sheet ids often stand in the fragment, so "#" is made a "?" and one query scan covers both
    // places.
    std::replace(address.begin(), address.end(), '#', '?');
    if (!IsAbsoluteAddress(address))
        return std::nullopt;
    std::size_t query = address.find('?');
    if (query == std::string::npos)
        return std::nullopt;
    // The fragment turned query may follow a query of its own ("edit?usp=sharing#gid=5"): every "?"
    // after the first separates pairs as "&" does, so its pairs are read as well.
    std::string_view pairs = std::string_view(address).substr(query + 1);
    // Takes one pair per turn; the last one empties pairs and ends the loop. With
    // "usp=sharing?gid=5" the first turn reads "usp", which does not match, and the second returns
    // "5".
    while (!pairs.empty()) {
        std::size_t cut = pairs.find_first_of("&?");
        std::string_view pair = pairs.substr(0, cut);
        pairs = cut == std::string_view::npos ? std::string_view() : pairs.substr(cut + 1);
        std::size_t equals = pair.find('=');
        if (equals == std::string_view::npos)
            continue;
        // The name is decoded before an exact, case-sensitive comparison, and the first match
        // wins. "gid=" returns an empty text rather than none; ParseGoogleSheetUrl treats the two
        // alike.
        if (QueryDecode(pair.substr(0, equals)) == SpreadSheetId)
            return QueryDecode(pair.substr(equals + 1));
    }
    return std::nullopt;
}

std::string GoogleSheetToCSV::ParseGoogleSheetUrl(std::string_view url) {
    // The local string owns the id that the view passed below points to, so it has to live until
    // the inner call returns.
    std::optional<std::string> sheetId = GetSheetId(url);
    return ParseGoogleSheetUrl(GetDocId(url), sheetId ? std::optional<std::string_view>(*sheetId)
                                                      : std::optional<std::string_view>());
}

std::string GoogleSheetToCSV::ParseGoogleSheetUrl(std::string_view docId,
                                                  std::optional<std::string_view> sheetId) {
    std::string address = Engine::Settings::GetString(kDocumentBaseSetting, kDefaultDocumentBase);
    address += Engine::UrlEscape(docId);
    address += "/export?format=csv";
    // With document "ABC" and sheet "5" the base is followed by "ABC/export?format=csv&gid=5";
    // without a sheet it ends at "csv".
    if (sheetId && !sheetId->empty()) {
        address += "&gid=";
        address += Engine::UrlEscape(*sheetId);
    }
    return address;
}

std::string GoogleSheetToCSV::TestDocumentUrl() {
    // The fallback address follows the document base setting, so changing the base moves the test
    // document too unless it has a setting of its own.
    std::string base = Engine::Settings::GetString(kDocumentBaseSetting, kDefaultDocumentBase);
    return Engine::Settings::GetString(kTestDocumentSetting, base + "TEST_DOCUMENT_ID/edit#gid=0");
}

// ---- parsing --------------------------------------------------------------------------------------

namespace {

// The line breaks of `text`, as SplitLines describes, but a carriage return at one of the offsets in
// `keptReturns` (ascending) belongs to a cell: it neither ends a line nor pairs with a line feed.
std::vector<std::string_view> SplitLinesKeeping(std::string_view text,
                                                std::span<const std::size_t> keptReturns) {
    std::vector<std::string_view> lines;
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    // A missing character is reported as end rather than null, so std::min picks the nearer break
    // and gives end only when neither is left.
    auto find = [end](const char* from, char c) {
        const char* at = static_cast<const char*>(std::memchr(from, c, static_cast<std::size_t>(end - from)));
        return at ? at : end;
    };
    auto kept = keptReturns.begin();
    // Whether the carriage return at `at` is one of a cell's; the offsets are passed in order.
    auto isKept = [&](const char* at) {
        const auto offset = static_cast<std::size_t>(at - begin);
        // Stops at an equal offset without stepping past it, because the same carriage return may
        // be asked about twice: once as the possible second half of a pair, then again as the next
        // cut. Offsets must not go backwards between calls.
        while (kept != keptReturns.end() && *kept < offset)
            ++kept;
        return kept != keptReturns.end() && *kept == offset;
    };
    // The next "\n" and "\r" are kept, so each byte is searched at most once for each.
    const char* start = begin;
    const char* nextFeed = find(begin, '\n');
    const char* nextReturn = find(begin, '\r');
    while (true) {
        const char* cut = std::min(nextFeed, nextReturn);
        if (cut == end)
            break;
        if (*cut == '\r' && isKept(cut)) {
            // Only the search moves on; start stays, so the current line runs on through the kept
            // carriage return.
            nextReturn = find(cut + 1, '\r');
            continue;
        }
        lines.emplace_back(start, static_cast<std::size_t>(cut - start));
        // "\r\n" and "\n\r" are one break each; a lone "\r" or "\n" is one too.
        const char pair = *cut == '\r' ? '\n' : '\r';
        // A line feed followed by a cell's own carriage return is a break by itself; pairing them
        // would take the first character of the next line's cell.
        const bool paired = cut + 1 != end && cut[1] == pair && !(pair == '\r' && isKept(cut + 1));
        start = cut + (paired ? 2 : 1);
        // A position is searched again only once start has passed it. In "a\r\nb" the cut is at 1
        // and start becomes 3, so both are renewed; after a lone break the other one is usually
        // still ahead.
        if (nextFeed < start)
            nextFeed = find(start, '\n');
        if (nextReturn < start)
            nextReturn = find(start, '\r');
    }
    // The rest after the last break is added even when empty, so the result has at least one line,
    // which ParseCSV needs for lines.front(). "a\n" gives "a" and an empty line.
    lines.emplace_back(start, static_cast<std::size_t>(end - start));
    return lines;
}

// Testing for end first keeps the pointer from being read there. CleanKeepingReturns also uses it
// on the character before a cell, where a separator means that the cell starts next.
bool EndsField(const char* at, const char* end) {
    return at == end || *at == ',' || *at == '\n' || *at == '\r';
}

// CleanReturnInCsvTexts, noting in `keptReturns` (when given) the offsets in the result of the
// carriage returns that were inside quotes.
std::string CleanKeepingReturns(std::string_view text, std::vector<std::size_t>* keptReturns) {
    // One pass does both steps: a doubled quote is read first as the apostrophe it becomes, and the
    // quotes that remain flip the inside-quotes flag. Text without quotes is copied in whole runs.
    std::string result;
    // Only a guess at the growth from marks, which are longer than the characters they replace;
    // the string still grows when there are more of them.
    result.reserve(text.size() + text.size() / 32);
    const char* c = text.data();
    const char* const begin = c;
    const char* const end = c + text.size();
    bool inside = false;
    while (c != end) {
        if (!inside) {
            const char* quote =
                static_cast<const char*>(std::memchr(c, '"', static_cast<std::size_t>(end - c)));
            if (!quote) {
                result.append(c, static_cast<std::size_t>(end - c));
                break;
            }
            result.append(c, static_cast<std::size_t>(quote - c));
            c = quote;
            // A cell that is just "" is an empty cell, not an apostrophe.
            if (c + 1 != end && c[1] == '"' && (c == begin || EndsField(c - 1, end)) &&
                EndsField(c + 2, end)) {
                // Reached only outside quotes: in a,"",b both quotes vanish and the middle cell is
                // empty. Inside a quoted cell a doubled quote next to a comma is still an
                // apostrophe.
                c += 2;
                continue;
            }
        } else {
            const char* run = c;
            while (c != end && *c != '"' && *c != '\n' && *c != ',' && *c != '\r')
                ++c;
            result.append(run, static_cast<std::size_t>(c - run));
            if (c == end)
                break;
            if (*c == '\r') {
                // The offset is taken before the character is appended, so it is the carriage
                // return's own place in the result. The offsets come out ascending, as
                // SplitLinesKeeping requires.
                if (keptReturns)
                    keptReturns->push_back(result.size());
                result += '\r';
                ++c;
                continue;
            }
            if (*c != '"') {
                // Marks hide these characters from the line and field cutting that follows;
                // DecodeSpecialCharsFromCSV restores them in each cell.
                result += *c == '\n' ? "<br>" : "<c>";
                ++c;
                continue;
            }
        }
        // At a quote.
        if (c + 1 != end && c[1] == '"') {
            result += '\'';
            c += 2;
        } else {
            inside = !inside;
            ++c;
        }
    }
    return result;
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

std::vector<std::string_view> GoogleSheetToCSV::SplitLines(std::string_view text) {
    return SplitLinesKeeping(text, {});
}

std::vector<std::string_view> GoogleSheetToCSV::SplitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    SplitFieldsInto(line, fields);
    return fields;
}

// The fields are views into line, whose text must outlive them, and they keep their quotes. Text
// from CleanKeepingReturns has no quotes left, so ParseCSV takes the short branch here.
void GoogleSheetToCSV::SplitFieldsInto(std::string_view line, std::vector<std::string_view>& fields) {
    fields.clear();
    const char* const begin = line.data();
    const char* const end = begin + line.size();
    // A comma splits when the quotes after it, to the end of the line, are even in number.
    std::size_t quotesAfter = 0;
    for (const char* q = begin;
         (q = static_cast<const char*>(std::memchr(q, '"', static_cast<std::size_t>(end - q)))); ++q)
        ++quotesAfter;
    const char* start = begin;
    if (quotesAfter == 0) {
        for (const char* c = begin;
             (c = static_cast<const char*>(std::memchr(c, ',', static_cast<std::size_t>(end - c))));
             start = ++c)
            fields.emplace_back(start, static_cast<std::size_t>(c - start));
    } else {
        // The count falls as quotes are passed, so it holds those still ahead. In a,"b,c",d it is
        // 2 at the first comma, 1 at the second and 0 at the third: the second does not split,
        // which gives three fields.
        for (const char* c = begin; c != end; ++c) {
            if (*c == '"') {
                --quotesAfter;
            } else if (*c == ',' && (quotesAfter & 1) == 0) {
                fields.emplace_back(start, static_cast<std::size_t>(c - start));
                start = c + 1;
            }
        }
    }
    fields.emplace_back(start, static_cast<std::size_t>(end - start));
}

std::string GoogleSheetToCSV::CleanReturnInCsvTexts(std::string_view text) {
    return CleanKeepingReturns(text, nullptr);
}

std::string GoogleSheetToCSV::DecodeSpecialCharsFromCSV(std::string_view value) {
    const char trim = TRIM_CHARS[0];
    std::size_t first = 0;
    std::size_t last = value.size();
    // Both loops stop where first and last meet, so a value made only of quotes becomes empty.
    while (first < last && value[first] == trim)
        ++first;
    while (last > first && value[last - 1] == trim)
        --last;
    value = value.substr(first, last - first);
    // Most cells hold none of the marks: copy them as they are.
    bool marked = false;
    for (char c : value)
        if (c == '\\' || c == '<') {
            marked = true;
            break;
        }
    if (!marked)
        return std::string(value);

    std::string unescaped;
    if (value.find('\\') != std::string_view::npos) {
        unescaped.reserve(value.size());
        for (char c : value)
            if (c != '\\')
                unescaped += c;
        // The value now views the local string, which therefore has to stay alive to the end of
        // the function. Backslashes go before the marks are read, so a mark with a backslash
        // inside it is still recognised.
        value = unescaped;
    }
    // "<br>" and "<c>" cannot overlap, and neither replacement can form the other, so one pass gives
    // what replacing every "<br>" and then every "<c>" gives.
    std::string result;
    result.reserve(value.size());
    std::size_t done = 0;
    // Text before done is already copied. For "a<c>b" the mark is at 1: "a" and a comma are
    // written, done becomes 4, and the final append adds "b". A "<" that starts no mark is stepped
    // over and copied later with its surroundings.
    for (std::size_t at = value.find('<'); at != std::string_view::npos; at = value.find('<', at)) {
        if (value.compare(at, 4, "<br>") == 0) {
            result.append(value, done, at - done).push_back('\n');
            done = at += 4;
        } else if (value.compare(at, 3, "<c>") == 0) {
            result.append(value, done, at - done).push_back(',');
            done = at += 3;
        } else {
            ++at;
        }
    }
    result.append(value, done);
    return result;
}

GoogleSheetToCSV::Table GoogleSheetToCSV::ParseCSV(std::string_view text, bool skipFirstLine) {
    // Removed first, as it would otherwise become part of the first cell and hide that a quoted
    // cell starts the text.
    if (text.starts_with(kByteOrderMark))
        text.remove_prefix(kByteOrderMark.size());
    std::vector<std::size_t> keptReturns;
    // The lines and fields below are views into this string, so it must stay alive and unchanged
    // until the cells are decoded.
    const std::string cleaned = CleanKeepingReturns(text, &keptReturns);
    const std::vector<std::string_view> lines = SplitLinesKeeping(cleaned, keptReturns);
    // The width comes from the first line even when that line is skipped. After "a,b" the line
    // "1,2,3" is cut to two cells, while "4" stays a row of one; short rows are not padded. Empty
    // text gives one row with one empty cell, or no row when the first line is skipped.
    const std::size_t columns = SplitFields(lines.front()).size();
    Table table;
    table.reserve(lines.size());
    std::vector<std::string_view> fields;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i == 0 && skipFirstLine)
            continue;
        fields = SplitFields(lines[i]);
        const std::size_t count = std::min(columns, fields.size());
        Row& row = table.emplace_back();
        row.reserve(count);
        for (std::size_t j = 0; j < count; ++j)
            row.push_back(DecodeSpecialCharsFromCSV(fields[j]));
    }
    return table;
}

// ---- download -------------------------------------------------------------------------------------

void GoogleSheetToCSV::DownLoadCsv(std::string_view url, bool skipFirstLine, CompleteCallback onComplete,
                                   ErrorCallback onError) {
    // Tested here because ParseGoogleSheetUrl would build an address from an empty id without
    // complaint.
    if (GetDocId(url).empty()) {
        if (onError)
            onError(std::string(kNoDocumentError) + ": " + std::string(url));
        return;
    }
    StartTask(
        DownloadCsvTask(ParseGoogleSheetUrl(url), skipFirstLine, std::move(onComplete), std::move(onError)));
}

void GoogleSheetToCSV::DownLoadCsv(std::string_view docId, std::optional<std::string_view> sheetId,
                                   bool skipFirstLine, CompleteCallback onComplete, ErrorCallback onError) {
    if (docId.empty()) {
        if (onError)
            onError(std::string(kNoDocumentError));
        return;
    }
    StartTask(DownloadCsvTask(ParseGoogleSheetUrl(docId, sheetId), skipFirstLine, std::move(onComplete),
                              std::move(onError)));
}

// The parameters are taken by value so that the coroutine owns them while it is suspended; the
// views given to DownLoadCsv may be gone by then.
Engine::Task GoogleSheetToCSV::DownloadCsvTask(std::string url, bool skipFirstLine,
                                               CompleteCallback onComplete, ErrorCallback onError) {
    Engine::WebRequestOptions options = Engine::WebRequestOptions::FromSettings();
    // A negative setting is raised to 0 before the cast, which would otherwise make it a huge
    // limit. The default is 16 * 1048576 = 16777216 bytes.
    options.maxBodyBytes = static_cast<std::size_t>(
        std::max<long long>(0, Engine::Settings::GetInt(kMaxBodyBytesSetting, 16ll << 20)));
    Engine::WebResponse answer = co_await Engine::WebRequest::Get(*this, url, options);
    // An answer can fail without an error text, so success is tested as well and a general message
    // fills the gap.
    if (!answer.error.empty() || !answer.IsSuccess()) {
        std::string error = answer.error.empty() ? std::string("request did not complete") : answer.error;
        if (onError)
            onError("Error downloading: " + error);
        co_return;
    }
    // Declared outside the try block so that onComplete runs after it: an exception from the
    // callback is not reported as a parsing failure, and onError is not called on top of
    // onComplete.
    Table table;
    try {
        table = ParseCSV(answer.body, skipFirstLine);
    } catch (const std::exception& e) {
        if (onError)
            onError(std::string(e.what()) + "\nat GoogleSheetToCSV::ParseCSV");
        co_return;
    }
    if (onComplete)
        onComplete(table);
}

void GoogleSheetToCSV::TestDownloadFromUrl() {
    const std::string url = TestDocumentUrl();
    Engine::Log::Info("Doc Id: " + GetDocId(url));
    Engine::Log::Info("Sheet Id: " + GetSheetId(url).value_or(std::string()));
    // The first line is kept, so header cells are logged too. The callbacks capture nothing and so
    // can run after this method has returned.
    DownLoadCsv(
        url, false,
        [](const Table& table) {
            for (const Row& row : table)
                for (const std::string& cell : row)
                    Engine::Log::Info(cell);
        },
        [](const std::string& message) { Engine::Log::Error(message); });
}

}  // namespace QarnModules
