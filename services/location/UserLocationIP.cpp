/*
 * Looks the device's country up over HTTP and derives the region from the stored answer on demand.
 * RequestInfo starts a coroutine on the host component; it waits for the web response, parses it
 * and, on success only, replaces m_Info and sets m_IsHasInfo before running the callback. The
 * getters read that same state, so they return empty texts until a first good answer has arrived.
 * Lookups use the module after their wait, which is why their handles are kept and stopped on
 * destruction.
 */
#include "services/location/UserLocationIP.h"

#include <algorithm>
#include <exception>

#include "persistence/IJsonService.h"
#include "platform/core/Application.h"
#include "platform/core/Log.h"
#include "platform/core/Settings.h"
#include "platform/net/WebRequest.h"

namespace Qarn {

namespace {

// The shipped lookup service; deployments point "ip_lookup.url" elsewhere.
constexpr const char* kShippedUrl = "https://geo.qarn.games/json/";

// ---- region table ----------------------------------------------------------------------------------
// Regions in lookup order; a code in two regions belongs to the first. Every GDPR country is listed in
// "europe" as well.
const UserLocationIP::RegionTable& BuiltInRegions() {
    // Built on the first call and then copied into each module. Codes must be written in lower
    // case, because GetRegion compares them exactly with a lower-cased code. The order matters:
    // with "europe" ahead of "gdpr", no code would ever yield "gdpr", and IsRegionGDPR would be
    // false outside the development host. As it stands "fr" gives "gdpr", "no" gives "europe", and
    // "ge", listed under both Europe and Asia, gives "europe".
    static const UserLocationIP::RegionTable regions = {
        {"gdpr", {{"ch", "switzerland"},   {"ee", "estonia"},   {"cz", "czech republic"}, {"at", "austria"},
                  {"ie", "ireland"},       {"gr", "greece"},    {"nl", "netherlands"},    {"pt", "portugal"},
                  {"lv", "latvia"},        {"lt", "lithuania"}, {"lu", "luxembourg"},     {"es", "spain"},
                  {"it", "italy"},         {"ro", "romania"},   {"pl", "poland"},         {"be", "belgium"},
                  {"fr", "france"},        {"bg", "bulgaria"},  {"dk", "denmark"},        {"hr", "croatia"},
                  {"de", "germany"},       {"hu", "hungary"},   {"fi", "finland"},        {"cy", "cyprus"},
                  {"sk", "slovakia"},      {"mt", "malta"},     {"si", "slovenia"},       {"se", "sweden"},
                  {"gb", "united kingdom"}}},
        {"europe",
         {{"va", "vatican city"},
          {"ch", "switzerland"},
          {"ad", "andorra"},
          {"ee", "estonia"},
          {"is", "iceland"},
          {"am", "armenia"},
          {"al", "albania"},
          {"cz", "czech republic"},
          {"ge", "georgia"},
          {"at", "austria"},
          {"ie", "ireland"},
          {"gi", "gibraltar"},
          {"gr", "greece"},
          {"nl", "netherlands"},
          {"pt", "portugal"},
          {"no", "norway"},
          {"lv", "latvia"},
          {"lt", "lithuania"},
          {"lu", "luxembourg"},
          {"es", "spain"},
          {"it", "italy"},
          {"ro", "romania"},
          {"pl", "poland"},
          {"be", "belgium"},
          {"fr", "france"},
          {"bg", "bulgaria"},
          {"dk", "denmark"},
          {"hr", "croatia"},
          {"de", "germany"},
          {"hu", "hungary"},
          {"ba", "bosnia/herzegovina"},
          {"fi", "finland"},
          {"by", "belarus"},
          {"fo", "faeroe islands"},
          {"mc", "monaco"},
          {"cy", "cyprus"},
          {"mk", "macedonia"},
          {"sk", "slovakia"},
          {"mt", "malta"},
          {"si", "slovenia"},
          {"sm", "san marino"},
          {"se", "sweden"},
          {"gb", "united kingdom"}}},
        {"oceania",
         {{"ck", "cook islands"},
          {"pw", "palau"},
          {"tv", "tuvalu"},
          {"na", "nauru"},
          {"ki", "kiribati"},
          {"mh", "marshall islands"},
          {"nu", "niue"},
          {"to", "tonga"},
          {"nz", "new zealand"},
          {"au", "australia"},
          {"vu", "vanuatu"},
          {"sb", "solomon islands"},
          {"ws", "samoa"},
          {"fj", "fiji"},
          {"fm", "micronesia"}}},
        {"africa",
         {{"gw", "guinea-bissau"},
          {"zm", "zambia"},
          {"ci", "ivory coast"},
          {"eh", "western sahara"},
          {"gq", "equatorial guinea"},
          {"eg", "egypt"},
          {"cg", "congo"},
          {"cf", "central african republic"},
          {"ao", "angola"},
          {"ga", "gabon"},
          {"et", "ethiopia"},
          {"gn", "guinea"},
          {"gm", "gambia"},
          {"zw", "zimbabwe"},
          {"cv", "cape verde"},
          {"gh", "ghana"},
          {"rw", "rwanda"},
          {"tz", "tanzania"},
          {"cm", "cameroon"},
          {"na", "namibia"},
          {"ne", "niger"},
          {"ng", "nigeria"},
          {"tn", "tunisia"},
          {"lr", "liberia"},
          {"ls", "lesotho"},
          {"tg", "togo"},
          {"td", "chad"},
          {"er", "eritrea"},
          {"ly", "libya"},
          {"bf", "burkina faso"},
          {"dj", "djibouti"},
          {"sl", "sierra leone"},
          {"bi", "burundi"},
          {"bj", "benin"},
          {"za", "south africa"},
          {"bw", "botswana"},
          {"dz", "algeria"},
          {"sz", "swaziland"},
          {"mg", "madagascar"},
          {"ma", "morocco"},
          {"ke", "kenya"},
          {"ml", "mali"},
          {"km", "comoros"},
          {"st", "sao tome and principe"},
          {"mu", "mauritius"},
          {"mw", "malawi"},
          {"so", "somalia"},
          {"sn", "senegal"},
          {"mr", "mauritania"},
          {"sc", "seychelles"},
          {"ug", "uganda"},
          {"sd", "sudan"},
          {"mz", "mozambique"}}},
        {"asia",
         {{"mn", "mongolia"},
          {"cn", "china"},
          {"af", "afghanistan"},
          {"am", "armenia"},
          {"vn", "vietnam"},
          {"ge", "georgia"},
          {"in", "india"},
          {"az", "azerbaijan"},
          {"id", "indonesia"},
          {"ru", "russia"},
          {"la", "laos"},
          {"tw", "taiwan"},
          {"tr", "turkey"},
          {"lk", "sri lanka"},
          {"tm", "turkmenistan"},
          {"tj", "tajikistan"},
          {"pg", "papua new guinea"},
          {"th", "thailand"},
          {"np", "nepal"},
          {"pk", "pakistan"},
          {"ph", "philippines"},
          {"bd", "bangladesh"},
          {"ua", "ukraine"},
          {"bn", "brunei"},
          {"jp", "japan"},
          {"bt", "bhutan"},
          {"hk", "hong kong"},
          {"kg", "kyrgyzstan"},
          {"uz", "uzbekistan"},
          {"mm", "burma (myanmar)"},
          {"sg", "singapore"},
          {"mo", "macau"},
          {"kh", "cambodia"},
          {"kr", "korea"},
          {"mv", "maldives"},
          {"kz", "kazakhstan"},
          {"my", "malaysia"}}},
        {"north america",
         {{"gt", "guatemala"},
          {"ag", "antigua and barbuda"},
          {"vg", "british virgin islands (uk)"},
          {"ai", "anguilla (uk)"},
          {"vi", "virgin island"},
          {"ca", "canada"},
          {"gd", "grenada"},
          {"aw", "aruba (netherlands)"},
          {"cr", "costa rica"},
          {"cu", "cuba"},
          {"pr", "puerto rico (us)"},
          {"ni", "nicaragua"},
          {"tt", "trinidad and tobago"},
          {"gp", "guadeloupe (france)"},
          {"pa", "panama"},
          {"do", "dominican republic"},
          {"dm", "dominica"},
          {"bb", "barbados"},
          {"ht", "haiti"},
          {"jm", "jamaica"},
          {"hn", "honduras"},
          {"bs", "bahamas, the"},
          {"bz", "belize"},
          {"sx", "saint kitts and nevis"},
          {"sv", "el salvador"},
          {"us", "united states"},
          {"mq", "martinique (france)"},
          {"ms", "monsterrat (uk)"},
          {"ky", "cayman islands (uk)"},
          {"mx", "mexico"}}},
        {"south america",
         {{"gd", "south georgia"},
          {"py", "paraguay"},
          {"co", "colombia"},
          {"ve", "venezuela"},
          {"cl", "chile"},
          {"sr", "suriname"},
          {"bo", "bolivia"},
          {"ec", "ecuador"},
          {"gf", "french guiana"},
          {"ar", "argentina"},
          {"gy", "guyana"},
          {"br", "brazil"},
          {"pe", "peru"},
          {"uy", "uruguay"},
          {"fk", "falkland islands"}}},
        {"middle east",
         {{"om", "oman"},
          {"lb", "lebanon"},
          {"iq", "iraq"},
          {"ye", "yemen"},
          {"ir", "iran"},
          {"bh", "bahrain"},
          {"sy", "syria"},
          {"qa", "qatar"},
          {"jo", "jordan"},
          {"kw", "kuwait"},
          {"il", "israel"},
          {"ae", "united arab emirates"},
          {"sa", "saudi arabia"}}},
    };
    return regions;
}

// Changes only A to Z, whatever the locale, and leaves other bytes alone: 'C' is 67, and 67 - 65 +
// 97 = 99 is 'c'. Taking the character as unsigned keeps bytes above 127 from turning negative.
std::string ToLowerAscii(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    return text;
}

}  // namespace

// The constructor reads this once into the constant REQUEST_INFO_URL, so a later change of the
// setting reaches only modules built after it.
std::string UserLocationIP::DefaultRequestUrl() {
    return Engine::Settings::GetString("ip_lookup.url", kShippedUrl);
}

// The host is held through a Ref, which can come up null, so RequestInfo and the destructor test
// it. The JSON service is a plain pointer and is used untested.
UserLocationIP::UserLocationIP(Engine::Component& taskRunner, IJsonService& jsoner)
    : REQUEST_INFO_URL(DefaultRequestUrl()),
      m_TaskRunner(&taskRunner),
      m_Jsoner(&jsoner),
      m_RegionDB(BuiltInRegions()) {}

UserLocationIP::~UserLocationIP() {
    // The lookups point at this module; the host may well outlive it.
    if (Engine::Component* host = m_TaskRunner.Get())
        for (const Engine::TaskHandle& lookup : m_Lookups)
            host->StopTask(lookup);
}

void UserLocationIP::RequestInfo(std::function<void(bool)> callback) {
    Engine::Component* host = m_TaskRunner.Get();
    if (!host) {
        // With no host the failure is reported inside this very call, so a caller must be ready
        // for its callback to run before RequestInfo returns.
        if (callback)
            callback(false);
        return;
    }
    // Drops the handles of ended lookups, so the list does not grow with every request; those
    // still running stay and carry on beside the new one.
    std::erase_if(m_Lookups, [](const Engine::TaskHandle& lookup) { return !lookup.IsRunning(); });
    m_Lookups.push_back(host->StartTask(IERequestInfo(std::move(callback))));
}

// The callback is taken by value so that it lives in the coroutine's own frame; a reference could
// dangle once RequestInfo has returned and the lookup is still waiting.
Engine::Task UserLocationIP::IERequestInfo(std::function<void(bool)> callback) {
    const Engine::WebResponse answer =
        co_await Engine::WebRequest::Get(*m_TaskRunner.Get(), REQUEST_INFO_URL);
    bool result = false;
    // A failed lookup leaves m_Info and m_IsHasInfo as they were. After one good answer, a later
    // failure hands false to its callback while the getters keep the older country and IsHasInfo
    // stays true.
    if (answer.IsError()) {
        Engine::Log::Warning("Error get location info: " + answer.error);
    } else {
        Engine::Log::Info(answer.body);
        // Parsed into a local first, so an exception halfway leaves the previous answer whole and
        // this optional empty.
        std::optional<CountryInfoIP> info;
        try {
            info = m_Jsoner->FromJson<CountryInfoIP>(answer.body);
        } catch (const std::exception&) {
            // An unreadable answer is a failed lookup like any other; the body is logged above.
        }
        if (info) {
            // The whole record is replaced, not merged field by field. An answer that parses with
            // an empty countryCode still counts as good, and GetRegion then returns the empty
            // text.
            m_Info = std::move(*info);
            m_IsHasInfo = true;
            result = true;
        }
    }
    // Runs last, so the callback can already read the new country through the getters.
    if (callback)
        callback(result);
}

// Scans the table anew on each call, so the result follows the latest good answer. "CH" becomes
// "ch" and is found under "gdpr" before its "europe" entry is reached; a code in no region, such
// as "zz", gives the empty text.
std::string UserLocationIP::GetRegion() const {
    // The state before the first good answer. No table entry has an empty code, so this only
    // spares a scan that would find nothing.
    if (m_Info.countryCode.empty())
        return {};
    const std::string code = ToLowerAscii(m_Info.countryCode);
    for (const auto& [region, countries] : m_RegionDB)
        for (const auto& country : countries)
            if (country.first == code)
                return region;
    return {};
}

// The development host answers true without looking at any lookup. Elsewhere false also covers a
// country that is not known yet or not in the table, so a caller who must tell "outside GDPR" from
// "no answer so far" has to ask IsHasInfo as well.
bool UserLocationIP::IsRegionGDPR() const {
    return Engine::Application::IsDevelopmentHost() || GetRegion() == "gdpr";
}

}  // namespace Qarn
