/*
 * Runs country lookups against an HTTP server on the local machine and checks the region table,
 * the region worked out from a country code and the GDPR answer. A test chooses a body and a
 * status, the lookup asks the server at the URL in the settings, and the world is stepped until
 * the callback reports success or failure; then the getters are read. The region comes from the
 * first table entry that holds the code, so the order of the table matters. A good answer replaces
 * the whole record, while a failed one leaves it as it was.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "persistence/JsonSerializerModule.h"
#include "platform/core/Application.h"
#include "platform/core/Log.h"
#include "platform/core/Settings.h"
#include "services/location/UserLocationIP.h"
#include "tests/support/LoopbackServer.h"

using Qarn::UserLocationIP;
using TestNet::StepUntil;

namespace {

// Splits on any run of whitespace, so extra blanks never produce empty words.
std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    // The long code lists below are joined from several string literals. Each piece ends in a
    // blank, without which the last code of one line and the first of the next would become one
    // word.
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// Each test gets a fresh world, server and UserLocationIP, but the log, the settings and the role
// are global, so they are set up and put back around it.
class UserLocationTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Log::SetConsoleEnabled(false);
        Engine::Log::ClearRing();
        Engine::Application::SetRole(Engine::Role::Device);
        // The handler captures the fixture and reads the body and status when a request arrives,
        // so one route serves every lookup with a different answer.
        m_Server.Http().Get(UserLocationIP::REQUEST_PATH,
                            [this](const httplib::Request&, httplib::Response& res) {
                                res.status = m_Status;
                                res.set_content(m_Body, "application/json");
                            });
        m_Server.Start();
        // The address points at the local server before UserLocationIP is created.
        Engine::Settings::Set("ip_lookup.url", m_Server.Url(UserLocationIP::REQUEST_PATH));
        // A short limit, so that a lookup that gets no answer fails within the test's patience.
        Engine::Settings::Set("http.timeout_s", "2");
        // The component lives on an object in the world; this pointer only refers to it.
        m_Host = &Engine::CreateObject("Services").AddComponent<TestNet::Owner>();
        m_Location = std::make_unique<UserLocationIP>(*m_Host, m_Json);
    }
    void TearDown() override {
        // The lookup object goes first, while the host component, the JSON module and the settings
        // it was set up with still exist.
        m_Location.reset();
        Engine::Settings::Clear();
        Engine::Application::SetRole(Engine::Role::Device);
    }

    // One lookup answered with `body`; the callback's result.
    bool Lookup(const std::string& body, int status = 200) {
        // Both must be set before the request, because the server reads them while it answers.
        m_Body = body;
        m_Status = status;
        // A list instead of a flag, so that a callback that fires twice is noticed.
        std::vector<bool> results;
        m_Location->RequestInfo([&](bool ok) { results.push_back(ok); });
        EXPECT_TRUE(StepUntil(m_World, [&] { return !results.empty(); }));
        EXPECT_EQ(results.size(), 1u);
        // The check for empty protects front() when no callback came before the stepping gave up.
        return !results.empty() && results.front();
    }
    // Builds the smallest answer with a country code: "DE" gives {"countryCode":"DE"} and the
    // region "gdpr". The code goes in without escaping, so it must not contain quotes. EXPECT is
    // used because ASSERT cannot return from a function that has a result.
    std::string RegionOf(const std::string& code) {
        EXPECT_TRUE(Lookup("{\"countryCode\":\"" + code + "\"}"));
        return m_Location->GetRegion();
    }

    // Declared first and so destroyed last, after the server and the lookup object that work with
    // it.
    Engine::HeadlessHost m_World;
    TestNet::LoopbackServer m_Server;
    Qarn::JsonSerializerModule m_Json;
    TestNet::Owner* m_Host = nullptr;
    std::unique_ptr<UserLocationIP> m_Location;
    std::string m_Body;
    int m_Status = 200;
};

}  // namespace

// Checks the order of regions as well as their contents, since a code listed in two regions
// belongs to the earlier one.
TEST_F(UserLocationTest, RegionTableHoldsExactlyTheEightRegionsInOrder) {
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"gdpr", "ch ee cz at ie gr nl pt lv lt lu es it ro pl be fr bg dk hr de hu fi cy sk mt si se gb"},
        {"europe",
         "va ch ad ee is am al cz ge at ie gi gr nl pt no lv lt lu es it ro pl be fr bg dk hr de hu ba fi by "
         "fo mc "
         "cy mk sk mt si sm se gb"},
        {"oceania", "ck pw tv na ki mh nu to nz au vu sb ws fj fm"},
        {"africa",
         "gw zm ci eh gq eg cg cf ao ga et gn gm zw cv gh rw tz cm na ne ng tn lr ls tg td er ly bf dj sl bi "
         "bj za "
         "bw dz sz mg ma ke ml km st mu mw so sn mr sc ug sd mz"},
        {"asia",
         "mn cn af am vn ge in az id ru la tw tr lk tm tj pg th np pk ph bd ua bn jp bt hk kg uz mm sg mo kh "
         "kr mv "
         "kz my"},
        {"north america",
         "gt ag vg ai vi ca gd aw cr cu pr ni tt gp pa do dm bb ht jm hn bs bz sx sv us mq ms ky mx"},
        {"south america", "gd py co ve cl sr bo ec gf ar gy br pe uy fk"},
        {"middle east", "om lb iq ye ir bh sy qa jo kw il ae sa"},
    };
    // A second check on the lists above: a code missing from both the table and the expected text
    // would still show up as a wrong count.
    const std::size_t counts[] = {29, 43, 15, 53, 37, 30, 15, 13};
    const UserLocationIP::RegionTable& table = m_Location->RegionDB();
    // Has to stop the test on a mismatch, because the loop indexes the table by the expected
    // positions.
    ASSERT_EQ(table.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(table[i].first, expected[i].first);
        std::vector<std::string> codes;
        for (const auto& [code, name] : table[i].second) {
            codes.push_back(code);
            EXPECT_FALSE(name.empty()) << code;
            // Names are kept in lower case; this looks for the capitals A to Z only.
            for (char c : name)
                EXPECT_FALSE(c >= 'A' && c <= 'Z') << name;
        }
        // Compares whole sequences, so a code that is missing, added or out of place fails.
        EXPECT_EQ(codes, Words(expected[i].second)) << expected[i].first;
        EXPECT_EQ(codes.size(), counts[i]) << expected[i].first;
    }
}

TEST_F(UserLocationTest, RegionTableNamesTheIrregularCountriesExactly) {
    // The region is part of the key because the same code can carry different names: "na" is nauru
    // in oceania but namibia in africa, and "gd" is grenada or south georgia.
    struct Case {
        const char* region;
        const char* code;
        const char* name;
    } const cases[] = {
        {"europe", "va", "vatican city"},
        {"europe", "ba", "bosnia/herzegovina"},
        {"europe", "fo", "faeroe islands"},
        {"europe", "mk", "macedonia"},
        {"africa", "ci", "ivory coast"},
        {"africa", "cg", "congo"},
        {"africa", "cv", "cape verde"},
        {"africa", "sz", "swaziland"},
        {"africa", "st", "sao tome and principe"},
        {"asia", "mm", "burma (myanmar)"},
        {"asia", "kr", "korea"},
        {"asia", "mo", "macau"},
        {"asia", "hk", "hong kong"},
        {"asia", "tw", "taiwan"},
        {"north america", "vg", "british virgin islands (uk)"},
        {"north america", "ai", "anguilla (uk)"},
        {"north america", "vi", "virgin island"},
        {"north america", "aw", "aruba (netherlands)"},
        {"north america", "pr", "puerto rico (us)"},
        {"north america", "gp", "guadeloupe (france)"},
        {"north america", "bs", "bahamas, the"},
        {"north america", "sx", "saint kitts and nevis"},
        {"north america", "mq", "martinique (france)"},
        {"north america", "ms", "monsterrat (uk)"},
        {"north america", "ky", "cayman islands (uk)"},
        {"south america", "gf", "french guiana"},
        {"south america", "fk", "falkland islands"},
        {"gdpr", "ch", "switzerland"},
        {"gdpr", "gb", "united kingdom"},
        {"oceania", "nz", "new zealand"},
        {"oceania", "na", "nauru"},
        {"africa", "na", "namibia"},
        {"europe", "am", "armenia"},
        {"asia", "am", "armenia"},
        {"europe", "ge", "georgia"},
        {"asia", "ge", "georgia"},
        {"north america", "gd", "grenada"},
        {"south america", "gd", "south georgia"},
    };
    for (const Case& c : cases) {
        // Stays empty when the region or code is absent, which then fails the comparison.
        std::string found;
        for (const auto& [region, countries] : m_Location->RegionDB())
            if (region == c.region)
                for (const auto& [code, name] : countries)
                    if (code == c.code)
                        found = name;
        EXPECT_EQ(found, c.name) << c.region << " " << c.code;
    }
    // Every GDPR country is also European, under the same name.
    const auto& gdpr = m_Location->RegionDB()[0].second;
    // Positions 0 and 1 are "gdpr" and "europe", as the table order test requires.
    const auto& europe = m_Location->RegionDB()[1].second;
    // Looks for the whole pair, so a country spelled differently in the two regions fails even if
    // the code is there.
    for (const auto& country : gdpr)
        EXPECT_NE(std::find(europe.begin(), europe.end(), country), europe.end()) << country.first;
}

TEST_F(UserLocationTest, OverlappingCodesGoToTheFirstRegion) {
    // Codes match in any letter case. DE is in both gdpr and europe, AM and GE in europe and asia,
    // NA in oceania and africa, GD in both Americas; the earlier region wins each time. XK, KN and
    // the empty code are in no list and give an empty region.
    struct Case {
        const char* code;
        const char* region;
    } const cases[] = {
        {"DE", "gdpr"},   {"de", "gdpr"},   {"Ch", "gdpr"},    {"GB", "gdpr"},          {"NO", "europe"},
        {"AM", "europe"}, {"GE", "europe"}, {"NA", "oceania"}, {"GD", "north america"}, {"UA", "asia"},
        {"RU", "asia"},   {"PG", "asia"},   {"TR", "asia"},    {"BR", "south america"}, {"AE", "middle east"},
        {"XK", ""},       {"KN", ""},       {"", ""},
    };
    // All cases go through the same object, so the empty region for XK, right after "middle east"
    // for AE, also shows that an old region does not linger.
    for (const Case& c : cases)
        EXPECT_EQ(RegionOf(c.code), c.region) << c.code;
}

TEST_F(UserLocationTest, BeforeAnyAnswerNothingIsKnown) {
    EXPECT_FALSE(m_Location->IsHasInfo());
    EXPECT_EQ(m_Location->GetCountryCode(), "");
    EXPECT_EQ(m_Location->GetRegion(), "");
    EXPECT_FALSE(m_Location->IsRegionGDPR());
    // In this role IsRegionGDPR answers true even though no country is known; on a device the same
    // state gives false.
    Engine::Application::SetRole(Engine::Role::DevelopmentHost);
    EXPECT_TRUE(m_Location->IsRegionGDPR());
}

TEST_F(UserLocationTest, GoodAnswerFillsTheRecord) {
    ASSERT_TRUE(Lookup(R"({"ipAddress":"203.0.113.7","countryCode":"DE","countryName":"Germany",)"
                       R"("region":"BE","city":"Berlin"})"));
    EXPECT_TRUE(m_Location->IsHasInfo());
    EXPECT_EQ(m_Location->GetAddressInfo(), "203.0.113.7");
    EXPECT_EQ(m_Location->GetCountryCode(), "DE");
    EXPECT_EQ(m_Location->GetCountryName(), "Germany");
    // Comes from the country code. The "region" member of the answer, here "BE", has no effect on
    // it.
    EXPECT_EQ(m_Location->GetRegion(), "gdpr");
    EXPECT_TRUE(m_Location->IsRegionGDPR());
    // An answer without a country code still counts as information.
    ASSERT_TRUE(Lookup(R"({"ipAddress":"198.51.100.1"})"));
    EXPECT_TRUE(m_Location->IsHasInfo());
    // The second answer replaces the record as a whole, so nothing of the earlier "DE" is left.
    EXPECT_EQ(m_Location->GetCountryCode(), "");
    EXPECT_EQ(m_Location->GetRegion(), "");
    EXPECT_FALSE(m_Location->IsRegionGDPR());
}

TEST_F(UserLocationTest, FailedLookupsKeepTheEarlierAnswer) {
    // Norway lies in "europe" and not in "gdpr", so a failed answer carrying "DE" would be visible
    // in both the code and the region if it were taken over.
    ASSERT_TRUE(Lookup(R"({"countryCode":"NO","countryName":"Norway"})"));
    // Two kinds of failure: an answer with status 200 that cannot be used is logged as its raw
    // body, and an HTTP error is logged by its status, whatever the body holds. "null" is valid
    // JSON but no record, and a number is refused as a country code.
    struct Case {
        const char* body;
        int status;
        const char* logged;  // the last line logged
    } const cases[] = {
        {"not json at all", 200, "not json at all"},
        {"null", 200, "null"},
        {"", 200, ""},
        {R"({"countryCode":5})", 200, R"({"countryCode":5})"},
        {R"({"countryCode":"DE"})", 404, "Error get location info: HTTP error 404"},
        {R"({"countryCode":"DE"})", 503, "Error get location info: HTTP error 503"},
    };
    for (const Case& c : cases) {
        // Empties the ring so that the single line expected below belongs to this lookup.
        Engine::Log::ClearRing();
        EXPECT_FALSE(Lookup(c.body, c.status)) << c.body;
        // Must stop the test when nothing was logged, since back() on an empty ring is undefined.
        ASSERT_FALSE(Engine::Log::Ring().empty());
        EXPECT_EQ(Engine::Log::Ring().back().message, c.logged);
        EXPECT_EQ(Engine::Log::Ring().size(), 1u) << c.body;
        EXPECT_EQ(m_Location->GetCountryCode(), "NO");
        EXPECT_EQ(m_Location->GetRegion(), "europe");
        EXPECT_TRUE(m_Location->IsHasInfo());
    }
}

TEST_F(UserLocationTest, UnreachableServiceAndOversizedAnswerFail) {
    Engine::Settings::Set("ip_lookup.url", TestNet::ClosedUrl(UserLocationIP::REQUEST_PATH));
    // A separate object with no earlier answer, so a failure has to leave it without information.
    UserLocationIP unreachable(*m_Host, m_Json);
    std::vector<bool> results;
    unreachable.RequestInfo([&](bool ok) { results.push_back(ok); });
    ASSERT_TRUE(StepUntil(m_World, [&] { return !results.empty(); }));
    EXPECT_EQ(results, std::vector<bool>{false});
    EXPECT_FALSE(unreachable.IsHasInfo());

    // The answer sent next is well-formed JSON of 233 bytes, far over this limit of 64.
    Engine::Settings::Set("http.max_body_bytes", "64");
    EXPECT_FALSE(Lookup("{\"countryCode\":\"DE\",\"padding\":\"" + std::string(200, 'x') + "\"}"));
    EXPECT_FALSE(m_Location->IsHasInfo());
}
