/*
 * Wraps libcurl's escaping in std::string calls that throw on failure.
 */
#include "platform/net/UrlEscape.h"

#include <curl/curl.h>

#include <climits>
#include <memory>
#include <new>
#include <stdexcept>

namespace Engine {

namespace {
// Text handed out by libcurl must go back through curl_free, not delete.
struct CurlFree {
    void operator()(char* text) const { curl_free(text); }
};
using CurlText = std::unique_ptr<char, CurlFree>;

// libcurl takes lengths as int, so a longer text is refused rather than cut by the cast.
int Length(std::string_view text) {
    if (text.size() > static_cast<std::size_t>(INT_MAX))
        throw std::length_error("UrlEscape: text too long");
    return static_cast<int>(text.size());
}
}  // namespace

std::string UrlEscape(std::string_view text) {
    // A length of 0 makes libcurl call strlen, which a string_view need not survive.
    if (text.empty())
        return {};
    CurlText escaped(curl_easy_escape(nullptr, text.data(), Length(text)));
    if (!escaped)
        throw std::bad_alloc();
    return escaped.get();
}

std::string UrlUnescape(std::string_view text) {
    if (text.empty())
        return {};
    int length = 0;
    CurlText unescaped(curl_easy_unescape(nullptr, text.data(), Length(text), &length));
    if (!unescaped)
        throw std::bad_alloc();
    // Built with the length because "%00" decodes to a zero byte inside the text.
    return std::string(unescaped.get(), static_cast<std::size_t>(length));
}

}  // namespace Engine
