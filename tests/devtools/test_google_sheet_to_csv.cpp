// Sheet addresses, the CSV parser (and its agreement with the splitting expressions it replaces), and
// the download over a loopback HTTP server.
#include <gtest/gtest.h>
#include <httplib.h>

#include <random>
#include <regex>
#include <thread>

#include "devtools/GoogleSheetToCSV.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Settings.h"
#include "platform/headless/HeadlessHost.h"

namespace {

using QarnModules::GoogleSheetToCSV;
using Table = GoogleSheetToCSV::Table;

// ---- addresses --------------------------------------------------------------------------------------

TEST(SheetAddress, DocIdAndSheetIdOfDocumentAddresses) {
    // An empty docId stands for an address that names no document, while an absent sheetId
    // (nullopt) differs from an empty one.
    struct Case {
        const char* url;
        const char* docId;
        std::optional<std::string> sheetId;
    };
    // In the last address "g%69d" decodes to "gid" before the key is compared, and its value
    // "1%2B2+3%zz%4" becomes "1+2 3%zz%4". The address without a scheme still yields its document
    // id, so that lookup works on the plain text, while the sheet id needs an absolute address.
    const Case cases[] = {
        {"https://docs.google.com/spreadsheets/d/AbC-12_x/edit#gid=5", "AbC-12_x", "5"},
        {"https://docs.google.com/spreadsheets/d/AbC/edit?gid=7", "AbC", "7"},
        {"https://docs.google.com/spreadsheets/d/AbC/edit?usp=sharing#gid=9", "AbC", "9"},
        {"https://docs.google.com/spreadsheets/d/AbC/edit", "AbC", std::nullopt},
        {"https://docs.google.com/spreadsheets/d/AbC/edit?usp=sharing", "AbC", std::nullopt},
        {"docs.google.com/spreadsheets/d/AbC/edit#gid=5", "AbC", std::nullopt},  // not an absolute address
        {"https://example.com/no/document", "", std::nullopt},
        // Query escapes decode; "+" is a space, a broken escape stays as it is.
        {"https://docs.google.com/spreadsheets/d/AbC/edit?g%69d=1%2B2+3%zz%4", "AbC", "1+2 3%zz%4"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GoogleSheetToCSV::GetDocId(c.url), c.docId) << c.url;
        EXPECT_EQ(GoogleSheetToCSV::GetSheetId(c.url), c.sheetId) << c.url;
    }
    // The match runs up to the last closing mark, not the nearest one, so "b]c" keeps its inner
    // bracket.
    EXPECT_EQ(GoogleSheetToCSV::GetBetweenString("a[b]c]d", "[", "]"), "b]c");
    // A closing mark that stands only before the opening one does not count, and the result is
    // empty rather than an error.
    EXPECT_EQ(GoogleSheetToCSV::GetBetweenString("a]b[c", "[", "]"), "");
}

TEST(SheetAddress, DownloadAddressWithAndWithoutSheetId) {
    const std::string base = "https://docs.google.com/spreadsheets/d/";
    EXPECT_EQ(GoogleSheetToCSV::ParseGoogleSheetUrl("ID", std::string_view("3")),
              base + "ID/export?format=csv&gid=3");
    // An empty sheet id is treated like an absent one: the address must not end in a bare "&gid=".
    EXPECT_EQ(GoogleSheetToCSV::ParseGoogleSheetUrl("ID", std::string_view("")),
              base + "ID/export?format=csv");
    EXPECT_EQ(GoogleSheetToCSV::ParseGoogleSheetUrl("ID", std::nullopt), base + "ID/export?format=csv");
    // The overload with one argument takes a whole address and pulls both ids out of it before
    // building the download address.
    EXPECT_EQ(GoogleSheetToCSV::ParseGoogleSheetUrl(base + "ID/edit#gid=5"),
              base + "ID/export?format=csv&gid=5");
    // What the ids carry cannot add to the query or the path.
    EXPECT_EQ(GoogleSheetToCSV::ParseGoogleSheetUrl("a/b&c", std::string_view("1&x=2")),
              base + "a%2Fb%26c/export?format=csv&gid=1%26x%3D2");

    // The setting replaces the default base, trailing slash included, because the id is appended
    // directly to it. Only a string is built here, so nothing has to listen on that port.
    Engine::Settings::Set(GoogleSheetToCSV::kDocumentBaseSetting, "http://127.0.0.1:1/spreadsheets/d/");
    EXPECT_EQ(GoogleSheetToCSV::ParseGoogleSheetUrl("ID", std::nullopt),
              "http://127.0.0.1:1/spreadsheets/d/ID/export?format=csv");
    // Settings outlive a single test, so the base must be cleared or later tests would build their
    // addresses on it.
    Engine::Settings::Clear();
}

// ---- parsing ----------------------------------------------------------------------------------------

TEST(CsvParse, CasesOfQuotingLineBreaksAndColumnCounts) {
    struct Case {
        const char* name;
        std::string text;
        bool skipFirstLine;
        Table expected;
    };
    // The first line fixes the column count even when it is skipped: "a,b" gives two columns, so
    // "1,2,3" loses its third field, while "4" stays a row of one cell without padding. CR LF and
    // LF CR each count as one break, which is why "a\r\nb\n\rc\rd\ne" has five rows and no empty
    // ones. In the case with a quote between LF and CR the two are not a pair, and the CR belongs
    // to the cell.
    const Case cases[] = {
        {"doubled quote becomes an apostrophe",
         "a,b\n\"say \"\"hi\"\"\",x",
         false,
         {{"a", "b"}, {"say 'hi'", "x"}}},
        {"quoted comma and line break stay in the cell",
         "h1,h2\n\"one, two\nthree\",z",
         false,
         {{"h1", "h2"}, {"one, two\nthree", "z"}}},
        {"trailing line break gives a row of one empty cell",
         "a,b\n1,2\n",
         false,
         {{"a", "b"}, {"1", "2"}, {""}}},
        {"longer rows are cut, shorter ones keep their fields",
         "a,b\n1,2,3\n4",
         false,
         {{"a", "b"}, {"1", "2"}, {"4"}}},
        {"first line skipped still sets the column count", "a,b\n1,2,3", true, {{"1", "2"}}},
        {"every line break form", "a\r\nb\n\rc\rd\ne", false, {{"a"}, {"b"}, {"c"}, {"d"}, {"e"}}},
        {"backslashes dropped, marks decoded", "x\\y,<c><br>", false, {{"xy", ",\n"}}},
        {"empty text", "", false, {{""}}},
        {"CR LF inside a quoted cell stays in the cell",
         "a,b\r\n\"one\r\ntwo\",z\r\nlast,row",
         false,
         {{"a", "b"}, {"one\r\ntwo", "z"}, {"last", "row"}}},
        {"a lone CR inside a quoted cell stays in the cell",
         "a,b\r\"x\ry\",z\rq",
         false,
         {{"a", "b"}, {"x\ry", "z"}, {"q"}}},
        {"a CR that opens a quoted cell after a line feed is not its pair",
         "a\n\"\rb\"",
         false,
         {{"a"}, {"\rb"}}},
        {"an empty quoted cell is empty",
         "a,b,c\n\"\",x,\"\"\n\"\"\r\n\"\",\"\"",
         false,
         {{"a", "b", "c"}, {"", "x", ""}, {""}, {"", ""}}},
        {"doubled quotes that are not a whole cell stay apostrophes",
         "\"\"a\"\",x\"\",\"\"\"\"",
         false,
         {{"'a'", "x'", "''"}}},
        {"a byte-order mark at the start is dropped",
         "\xEF\xBB\xBFname,score\n\xEF\xBB\xBFx,1",
         false,
         {{"name", "score"}, {"\xEF\xBB\xBFx", "1"}}},
    };
    // Each case compares the whole table, so a surplus row or cell fails as surely as a wrong
    // text. The case name tells which one it was.
    for (const Case& c : cases)
        EXPECT_EQ(GoogleSheetToCSV::ParseCSV(c.text, c.skipFirstLine), c.expected) << c.name;
}

TEST(CsvParse, CleanAndDecodeSteps) {
    EXPECT_EQ(GoogleSheetToCSV::CleanReturnInCsvTexts("plain,text\n"), "plain,text\n");
    // Inside quotes a comma turns into "<c>" and a line break into "<br>", and the enclosing
    // quotes go. The commas and breaks that remain are real separators, so the text can then be
    // split without looking at quotes.
    EXPECT_EQ(GoogleSheetToCSV::CleanReturnInCsvTexts("\"a,b\nc\",d\ne"), "a<c>b<br>c,d\ne");
    // Quotes are taken in pairs here, and each pair becomes one apostrophe: four quotes give two.
    EXPECT_EQ(GoogleSheetToCSV::CleanReturnInCsvTexts("\"\"\"\""), "''");
    // Two leading quotes and one trailing quote are stripped, so the two ends need not balance.
    // Then the backslash goes and the marks turn back into a line break and a comma.
    EXPECT_EQ(GoogleSheetToCSV::DecodeSpecialCharsFromCSV("\"\"a\\b<br>c<c>\""), "ab\nc,");
    // A value made only of quotes is used up by the stripping and must end as empty text.
    EXPECT_EQ(GoogleSheetToCSV::DecodeSpecialCharsFromCSV("\"\""), "");
}

// The splitting expressions the scanners stand for, applied as a regular-expression split is: the
// pieces between matches, the last (possibly empty) piece included.
std::vector<std::string> RegexSplit(const std::string& text, const std::regex& expression) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    // A default-constructed iterator marks the end of the matches. Match positions count from the
    // start of the whole text, not from the previous match, so they can be used with substr
    // directly.
    for (auto it = std::sregex_iterator(text.begin(), text.end(), expression); it != std::sregex_iterator();
         ++it) {
        // The piece is what lies between the end of the last match and the start of this one. Two
        // adjacent separators therefore give an empty piece.
        pieces.push_back(text.substr(start, static_cast<std::size_t>(it->position()) - start));
        start = static_cast<std::size_t>(it->position() + it->length());
    }
    // Added without a check for emptiness: "a," gives "a" and "", and a text without a match comes
    // back as a single piece.
    pieces.push_back(text.substr(start));
    return pieces;
}

// Copies the views into owned strings so that they compare with the pieces from RegexSplit. The
// text behind the views must still be alive at the call.
std::vector<std::string> Strings(const std::vector<std::string_view>& views) {
    return std::vector<std::string>(views.begin(), views.end());
}

TEST(CsvParse, ScannersSplitExactlyAsTheExpressions) {
    // The expressions come from the class's own constants, so changing one of them without its
    // scanner makes this comparison fail.
    const std::regex fieldSplit(std::string(GoogleSheetToCSV::SPLIT_RE));
    const std::regex lineSplit(std::string(GoogleSheetToCSV::LINE_SPLIT_RE));
    // The seed is fixed and the values are reduced with a plain remainder instead of a library
    // distribution, so a failing input comes up again on the next run.
    std::mt19937 random(12345);
    // Quotes and commas appear twice to make them more frequent: two in seven characters each,
    // which gives many quoted commas and unbalanced quotes.
    const std::string fieldAlphabet = "a,\"\" ,b";
    // LF is listed twice next to one CR, so runs such as CR LF, LF CR and LF LF come up often.
    const std::string lineAlphabet = "a\r\n\n,";
    for (int round = 0; round < 2000; ++round) {
        std::string line;
        std::string text;
        // Lengths run from 0 to 39, so empty input is among the cases.
        const int length = static_cast<int>(random() % 40);
        for (int i = 0; i < length; ++i) {
            line += fieldAlphabet[random() % fieldAlphabet.size()];
            text += lineAlphabet[random() % lineAlphabet.size()];
        }
        // Both sides are temporary copies, and the first difference ends the test with the
        // offending line in the message.
        ASSERT_EQ(Strings(GoogleSheetToCSV::SplitFields(line)), RegexSplit(line, fieldSplit)) << line;
        ASSERT_EQ(Strings(GoogleSheetToCSV::SplitLines(text)), RegexSplit(text, lineSplit));
    }
}

// The decoding steps done one after another over the whole text, as the parser's contract states them.
std::string DecodeStepByStep(std::string value) {
    // Quotes are stripped before backslashes are dropped, so the order shows: in \"a the backslash
    // shields the quote, and the result is "a with its quote kept.
    while (!value.empty() && value.front() == '"')
        value.erase(0, 1);
    while (!value.empty() && value.back() == '"')
        value.pop_back();
    // Backslashes must go before the marks are looked for, because removing one can complete a
    // mark: "<b\r>", with a literal backslash, becomes "<br>" and then a line break.
    std::erase(value, '\\');
    // The first pair spells out its type so that the braced second one is taken as the same type.
    // After a replacement the search goes on behind the inserted text.
    for (auto [from, to] : {std::pair<std::string, std::string>{"<br>", "\n"}, {"<c>", ","}})
        for (std::size_t at = 0; (at = value.find(from, at)) != std::string::npos; at += to.size())
            value.replace(at, from.size(), to);
    return value;
}

TEST(CsvParse, DecodingInOnePassMatchesTheStepsInOrder) {
    std::mt19937 random(99);
    // The letters are those of the two marks plus a backslash, a quote and one neutral character,
    // so short random strings often hold whole, broken or nearly complete marks.
    const std::string alphabet = "<br>c\\\"x";
    for (int round = 0; round < 5000; ++round) {
        std::string value;
        // The length is drawn once, when the loop starts, and lies between 0 and 15.
        for (int i = static_cast<int>(random() % 16); i > 0; --i)
            value += alphabet[random() % alphabet.size()];
        ASSERT_EQ(GoogleSheetToCSV::DecodeSpecialCharsFromCSV(value), DecodeStepByStep(value)) << value;
    }
}

// ---- download ---------------------------------------------------------------------------------------

struct SheetServer : ::testing::Test {
    httplib::Server server;
    std::thread thread;
    int port = 0;
    // Holds "format|gid" of the latest request that reached the handler, which fills it on the
    // server's thread. A missing parameter leaves its half empty.
    std::string lastQuery;

    void SetUp() override {
        Engine::Log::SetConsoleEnabled(false);
        // The group in the route captures the document id, which the handler reads as matches[1].
        // The id "missing" selects the 404 answer.
        server.Get(R"(/spreadsheets/d/([^/]+)/export)",
                   [this](const httplib::Request& request, httplib::Response& response) {
                       // Recorded before the status is chosen, so a request answered with 404
                       // leaves its query here too.
                       lastQuery = request.get_param_value("format") + "|" + request.get_param_value("gid");
                       if (request.matches[1] == "missing") {
                           response.status = 404;
                           return;
                       }
                       // The body ends in a line break, so the parsed table ends with a row of one
                       // empty cell. The quoted comma checks that the parser runs on downloaded
                       // text.
                       response.set_content("name,score\n\"Ann, the first\",10\nBob,7\n", "text/csv");
                   });
        // The system picks a free port. Binding comes before the thread starts, so the port is
        // already known when the base address is built from it.
        port = server.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port, 0);
        // Listening blocks until the server is stopped, hence a thread of its own.
        thread = std::thread([this] { server.listen_after_bind(); });
        // stop() is ignored until the server runs, so TearDown could otherwise wait forever.
        while (!server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Document ids given by the tests now lead to the loopback server, even when they were
        // taken from a docs.google.com address.
        Engine::Settings::Set(GoogleSheetToCSV::kDocumentBaseSetting,
                              "http://127.0.0.1:" + std::to_string(port) + "/spreadsheets/d/");
    }
    void TearDown() override {
        // The thread leaves its listening call only after the stop, so joining first would never
        // return.
        server.stop();
        thread.join();
        Engine::Settings::Clear();
        Engine::Log::SetConsoleEnabled(true);
    }
};

TEST_F(SheetServer, DownloadParsesTheSheetOrReportsTheFailureOnce) {
    Engine::HeadlessHost host;
    GoogleSheetToCSV* sheets = nullptr;
    // The component is created while the scene loads and belongs to its game object. The pointer
    // kept here is valid only as long as that object lives.
    host.LoadScene([&] { sheets = &Engine::CreateObject("Sheets").AddComponent<GoogleSheetToCSV>(); });

    std::vector<Table> completed;
    std::vector<std::string> errors;
    auto onComplete = [&](const Table& table) { completed.push_back(table); };
    auto onError = [&](const std::string& message) { errors.push_back(message); };

    // The sheet id comes out of the address fragment, and "true" skips the "name,score" line,
    // which is why the expected table starts with Ann.
    sheets->DownLoadCsv("https://docs.google.com/spreadsheets/d/DOC/edit#gid=4", true, onComplete, onError);
    // Waiting for either callback lets a failed download end the wait at once, and the size check
    // below then reports it.
    ASSERT_TRUE(host.RunUntil([&] { return !completed.empty() || !errors.empty(); }, 100000));
    ASSERT_EQ(completed.size(), 1u);
    EXPECT_EQ(completed[0], (Table{{"Ann, the first", "10"}, {"Bob", "7"}, {""}}));
    EXPECT_EQ(lastQuery, "csv|4");

    // This overload takes the document id itself instead of an address, with no sheet id.
    sheets->DownLoadCsv("missing", std::nullopt, false, onComplete, onError);
    ASSERT_TRUE(host.RunUntil([&] { return !errors.empty(); }, 100000));
    // Extra frames give a second report time to appear, so the count of one error below means
    // something.
    host.RunFrames(5);
    EXPECT_EQ(completed.size(), 1u);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("Error downloading: ", 0), 0u) << errors[0];
    EXPECT_NE(errors[0].find("404"), std::string::npos) << errors[0];

    // The developer test logs the ids, then every cell.
    Engine::Settings::Set(GoogleSheetToCSV::kTestDocumentSetting,
                          "https://docs.google.com/spreadsheets/d/TESTDOC/edit#gid=2");
    // Emptied first so that the search below cannot find messages from the earlier downloads.
    Engine::Log::ClearRing();
    sheets->TestDownloadFromUrl();
    auto logged = [](const std::string& message) {
        for (const Engine::LogEntry& entry : Engine::Log::Ring())
            if (entry.message == message)
                return true;
        return false;
    };
    // "7" is the last cell with text in the served sheet. Once it is logged, the ids and the
    // earlier cells must be there already.
    ASSERT_TRUE(host.RunUntil([&] { return logged("7"); }, 100000));
    EXPECT_TRUE(logged("Doc Id: TESTDOC"));
    EXPECT_TRUE(logged("Sheet Id: 2"));
    EXPECT_TRUE(logged("Ann, the first"));
    EXPECT_EQ(lastQuery, "csv|2");

    // An address without a document id is an error, reported at once and requested from nowhere.
    lastQuery.clear();
    errors.clear();
    for (const std::string address : {"https://docs.google.com/spreadsheets/d//edit#gid=4", "not an address"})
        sheets->DownLoadCsv(address, false, onComplete, onError);
    // With an empty id and no address to quote, the message ends without the colon and address of
    // the other two.
    sheets->DownLoadCsv("", std::string_view("3"), false, onComplete, onError);
    // Had a request been sent after all, these frames would give it time to reach the handler and
    // fill lastQuery.
    host.RunFrames(20);
    EXPECT_EQ(lastQuery, "");
    EXPECT_EQ(
        errors,
        (std::vector<std::string>{
            "The sheet address names no document: https://docs.google.com/spreadsheets/d//edit#gid=4",
            "The sheet address names no document: not an address", "The sheet address names no document"}));
    // Still one: neither the developer test nor the rejected addresses went through the completion
    // callback of this test.
    EXPECT_EQ(completed.size(), 1u);

    // No callbacks at all is fine too.
    sheets->DownLoadCsv("DOC", std::string_view("1"), false, nullptr, nullptr);
    host.RunFrames(5);
}

TEST_F(SheetServer, DestroyingTheDownloaderEndsItsDownloadSilently) {
    Engine::HeadlessHost host;
    GoogleSheetToCSV* sheets = nullptr;
    host.LoadScene([&] { sheets = &Engine::CreateObject("Sheets").AddComponent<GoogleSheetToCSV>(); });
    int calls = 0;
    sheets->DownLoadCsv(
        "DOC", std::nullopt, false, [&](const Table&) { ++calls; }, [&](const std::string&) { ++calls; });
    // The object goes before any frame has run, while the download is still pending. From here on
    // the pointer is dangling and must not be used.
    host.GetWorld().DestroyImmediate(sheets->GetGameObject());
    host.RunFrames(50);
    // Both callbacks count into the same variable, so zero means that the end of the download was
    // reported neither as success nor as failure.
    EXPECT_EQ(calls, 0);
}

}  // namespace
