#pragma once
// Downloads one sheet of an online spreadsheet as comma-separated text and parses it into rows of text
// cells. The address helpers and the parser are pure functions; a download is a task owned by this
// component (it ends when the component is destroyed) over the world's web client.
//
// Settings: "sheets.document_base" is the address that document ids follow (it ends in
// "spreadsheets/d/"), "sheets.test_document" the document TestDownloadFromUrl fetches, and
// "sheets.max_body_bytes" the longest sheet accepted (16 MiB).

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Task.h"

namespace QarnModules {

class GoogleSheetToCSV : public Engine::Component {
public:
    using Row = std::vector<std::string>;
    using Table = std::vector<Row>;
    using CompleteCallback = std::function<void(const Table&)>;
    using ErrorCallback = std::function<void(const std::string&)>;

    static constexpr std::string_view StartDocIdSearch = "spreadsheets/d/";
    static constexpr std::string_view EndDocIdSearch = "/";
    static constexpr std::string_view SpreadSheetId = "gid";
    /// A comma outside quoted text: followed by an even number of double quotes to the end of the line.
    /// The parser splits exactly where this expression matches, with a linear scan.
    static constexpr std::string_view SPLIT_RE = R"(,(?=(?:[^"]*"[^"]*")*(?![^"]*")))";
    static constexpr std::string_view LINE_SPLIT_RE = "\\r\\n|\\n\\r|\\n|\\r";
    static constexpr char TRIM_CHARS[] = {'"'};

    static constexpr std::string_view kDocumentBaseSetting = "sheets.document_base";
    static constexpr std::string_view kDefaultDocumentBase = "https://docs.google.com/spreadsheets/d/";
    static constexpr std::string_view kTestDocumentSetting = "sheets.test_document";
    static constexpr std::string_view kMaxBodyBytesSetting = "sheets.max_body_bytes";

    // ---- addresses ------------------------------------------------------------------------------
    /// The part of `original` after the first `start` and before the last `end` (exact byte search);
    /// empty when `start` is missing or no `end` follows it.
    static std::string GetBetweenString(std::string_view original, std::string_view start,
                                        std::string_view end);
    /// The document id of a document address: between "spreadsheets/d/" and the last "/".
    static std::string GetDocId(std::string_view url);
    /// The "gid" query value of an absolute address, reading a fragment ("#gid=5") as query too; none
    /// when absent or when `url` is not an absolute address.
    static std::optional<std::string> GetSheetId(std::string_view url);
    /// The CSV download address of the sheet a document address names.
    static std::string ParseGoogleSheetUrl(std::string_view url);
    /// Document base + docId + "/export?format=csv", then "&gid=" + sheetId unless it is none or empty.
    /// Characters outside letters, digits and "-._~" are percent-encoded.
    static std::string ParseGoogleSheetUrl(std::string_view docId, std::optional<std::string_view> sheetId);
    /// The address of the built-in test document (setting "sheets.test_document").
    static std::string TestDocumentUrl();

    // ---- parsing --------------------------------------------------------------------------------
    /// Rows of cells; every row is cut to the first line's field count. A UTF-8 byte-order mark at the
    /// start is dropped, and a carriage return inside quotes stays in its cell (alone or before a line
    /// feed) instead of ending the line. Never fails on any text.
    static Table ParseCSV(std::string_view text, bool skipFirstLine);
    /// Turns doubled quotes into apostrophes (except a cell that is just "", which becomes empty), then
    /// drops quotes and writes the line feeds and commas that were inside them as "<br>" and "<c>";
    /// carriage returns inside them are copied as they are.
    static std::string CleanReturnInCsvTexts(std::string_view text);
    /// Trims quotes at both ends, drops backslashes, turns "<br>" into a line feed and "<c>" into ",".
    static std::string DecodeSpecialCharsFromCSV(std::string_view value);
    /// `text` cut at every "\r\n", "\n\r", "\n" or "\r", leftmost first (as LINE_SPLIT_RE splits).
    static std::vector<std::string_view> SplitLines(std::string_view text);
    /// `line` cut at every comma that SPLIT_RE matches. Always at least one field.
    static std::vector<std::string_view> SplitFields(std::string_view line);
    /// SplitFields into `fields` (cleared first), reusing its storage.
    static void SplitFieldsInto(std::string_view line, std::vector<std::string_view>& fields);

    // ---- download -------------------------------------------------------------------------------
    /// What onError receives, at once and with no request made, when there is no document id (for a
    /// document address followed by ": " and the address).
    static constexpr std::string_view kNoDocumentError = "The sheet address names no document";
    /// Downloads and parses the sheet a document address names. Either callback may be none.
    void DownLoadCsv(std::string_view url, bool skipFirstLine, CompleteCallback onComplete,
                     ErrorCallback onError);
    void DownLoadCsv(std::string_view docId, std::optional<std::string_view> sheetId, bool skipFirstLine,
                     CompleteCallback onComplete, ErrorCallback onError);
    /// One GET of `url`, then exactly one of the callbacks: onError("Error downloading: " + error) on a
    /// failed request, onError(message + "\n" + where) when parsing fails, else onComplete(table).
    Engine::Task DownloadCsvTask(std::string url, bool skipFirstLine, CompleteCallback onComplete,
                                 ErrorCallback onError);
    /// Logs the test document's ids, downloads it and logs every cell (or the error).
    void TestDownloadFromUrl();
};

}  // namespace QarnModules
