#pragma once
// Percent-encoding of address parts, done by libcurl.

#include <string>
#include <string_view>

namespace Engine {

/// `text` with every byte outside letters, digits and "-._~" written as "%XX" (upper-case hex).
std::string UrlEscape(std::string_view text);
/// `text` with every "%XX" escape turned into its byte; a "%" not followed by two hex digits stays.
std::string UrlUnescape(std::string_view text);

}  // namespace Engine
