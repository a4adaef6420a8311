#pragma once
// The conditions by which a switch element picks the child it draws:
// requiredFeatures, requiredExtensions and systemLanguage, read as librsvg reads them.

#include <string>
#include <string_view>
#include <vector>

class CXmlElement;

/// The languages of the user's locale, in lower case ("en" for en_US.UTF-8): those of
/// the first of LANGUAGE (a list split at ':'), LC_ALL, LC_MESSAGES and LANG that is
/// set. None for the C locale.
std::vector<std::string> SvgUserLanguages();

/// Whether a language tag is well formed by the rules of BCP 47 (RFC 5646).
bool SvgLanguageTagWellFormed(std::string_view tag);

/// Whether every condition the element gives holds: each required feature is one of
/// the SVG 1.1 features a static renderer has, no extension is required, and the
/// listed languages (each well formed) name one of `languages`.
bool SvgConditionsHold(const CXmlElement& e, const std::vector<std::string>& languages);
