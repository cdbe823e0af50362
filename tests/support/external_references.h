#pragma once
// What in an HTML page could make a browser fetch something from elsewhere, found in its text:
// an address with a scheme of the network (http:, https:, ftp:), a protocol-relative address
// ("//host/...") as the value of an attribute that loads or links (src, href, srcset, action,
// poster, data, xlink:href) or in a CSS url(), a <link> element, a script with a src, and a
// style sheet's @import. A page's data: addresses and inline scripts and styles are none of
// these. The browser tests' request log is the check of what a page really requests; this one
// runs without a browser.

#include <regex>
#include <string>
#include <vector>

namespace orvanto::test {

// Each finding as "what: the text found", in the order of the kinds above; empty for none.
inline std::vector<std::string> ExternalReferences(const std::string& page) {
  struct Kind {
    const char* what;
    std::regex pattern;
  };
  constexpr auto kFlags = std::regex::icase | std::regex::ECMAScript;
  static const Kind kKinds[] = {
      {"a network address", std::regex(R"((?:https?|ftp):)", kFlags)},
      {"a protocol-relative address",
       std::regex(R"(\b(?:src|href|srcset|action|poster|data)\s*=\s*["']?\s*//)", kFlags)},
      {"a protocol-relative url()", std::regex(R"(url\(\s*["']?\s*//)", kFlags)},
      {"a link element", std::regex(R"(<link\b)", kFlags)},
      {"a script from a file", std::regex(R"(<script\b[^>]*\bsrc\s*=)", kFlags)},
      {"an @import", std::regex(R"(@import\b)", kFlags)},
  };
  std::vector<std::string> found;
  for (const Kind& kind : kKinds) {
    for (std::sregex_iterator match(page.begin(), page.end(), kind.pattern), end; match != end;
         ++match) {
      found.push_back(std::string(kind.what) + ": " + match->str());
    }
  }
  return found;
}

}  // namespace orvanto::test
