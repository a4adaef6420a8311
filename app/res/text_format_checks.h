#pragma once
// Checks the tests make on the program's texts: the printf conversions a text holds,
// and what it shows when formatted with sample values.

#include <cstdio>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

namespace res::test {

// The printf conversions of a text, in order ("%%" included).
inline std::vector<std::string> Placeholders(const std::string& text) {
  static const std::regex conversion("%[-+ #0]*[0-9*]*(\\.[0-9*]*)?(hh|h|ll|l|L|z|j|t)?[a-zA-Z%]");
  std::vector<std::string> out;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), conversion); it != std::sregex_iterator(); ++it)
    out.push_back(it->str());
  return out;
}

// The text formatted with a sample value for each conversion; a conversion a sample
// cannot be given for safely reads "<bad %..>".
inline std::string FormatSample(const std::string& text) {
  std::string out;
  std::size_t at = 0;
  static const std::regex conversion("%[-+ #0]*[0-9*]*(\\.[0-9*]*)?(hh|h|ll|l|L|z|j|t)?[a-zA-Z%]");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), conversion); it != std::sregex_iterator(); ++it) {
    out += text.substr(at, static_cast<std::size_t>(it->position()) - at);
    at = static_cast<std::size_t>(it->position() + it->length());
    const std::string c = it->str();
    char buffer[256] = {};
    const char kind = c.back();
    const bool longInt = c.find('l') != std::string::npos && c.find("ll") == std::string::npos;
    if (c.find('*') != std::string::npos || c.find('L') != std::string::npos || c.find("ll") != std::string::npos) {
      out += "<bad " + c + ">";
    } else if (kind == '%') {
      out += '%';
    } else if (std::strchr("di", kind)) {
      longInt ? std::snprintf(buffer, sizeof buffer, c.c_str(), 42L) : std::snprintf(buffer, sizeof buffer, c.c_str(), 42);
      out += buffer;
    } else if (std::strchr("uxXoc", kind)) {
      longInt ? std::snprintf(buffer, sizeof buffer, c.c_str(), 42UL) : std::snprintf(buffer, sizeof buffer, c.c_str(), 42U);
      out += buffer;
    } else if (std::strchr("fFgGeE", kind)) {
      std::snprintf(buffer, sizeof buffer, c.c_str(), 12.5);
      out += buffer;
    } else if (kind == 's' && !longInt) {
      std::snprintf(buffer, sizeof buffer, c.c_str(), "abc");
      out += buffer;
    } else {
      out += "<bad " + c + ">";
    }
  }
  return out + text.substr(at);
}

// What a text formatted with sample values must not show.
inline std::string FormattingFault(const std::string& text) {
  const std::string shown = FormatSample(text);
  if (shown.find("<bad ") != std::string::npos) return "a conversion without a sample: " + shown;
  if (shown.find("(null)") != std::string::npos) return "(null): " + shown;
  static const std::regex notANumber("(^|[^A-Za-z])(nan|inf|infinity)([^A-Za-z]|$)", std::regex::icase);
  if (std::regex_search(shown, notANumber)) return "nan or inf: " + shown;
  return {};
}

}  // namespace res::test
