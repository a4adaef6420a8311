// The conditions by which a switch picks its child, against the child librsvg picks.
#include "plugins/svg/import/svg_conditions.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "shared/xml/xml_reader.h"

namespace {

using SvgCondition = std::pair<std::string, std::string>;  // attribute, value

// The value goes into the markup unescaped, so it must hold no quote, ampersand or less-than sign.
// EXPECT_TRUE does not stop the function, hence the check for a root before it is dereferenced.
bool ConditionHolds(const SvgCondition& c, const std::vector<std::string>& languages) {
  CXmlReader reader;
  EXPECT_TRUE(reader.ReadText("<line " + c.first + "=\"" + c.second + "\"/>"));
  return reader.FirstRoot() && SvgConditionsHold(*reader.FirstRoot(), languages);
}

// For each condition, 1 when librsvg draws the first child of a switch whose first
// child carries it, 0 when it draws the second, under the process's locale; empty
// when librsvg is not installed.
std::vector<int> RsvgSwitchChoices(const std::vector<SvgCondition>& conditions) {
  // The process id keeps test processes that run at once from sharing a file. Calls within one
  // process reuse the name, which works because each call removes the file before it returns.
  const auto path = std::filesystem::temp_directory_path() / ("svg-switch-" + std::to_string(::getpid()) + ".svg");
  {
    // The inner scope closes the stream, so the whole file is on disk before the script opens it.
    std::ofstream out(path);
    out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"" << 10 * conditions.size() + 10
        << "\" stroke=\"black\" stroke-width=\"2\">\n";
    for (size_t i = 0; i < conditions.size(); ++i) {
      // Condition i is drawn at y = 10i + 5, and the height leaves 10 spare units. For 20
      // conditions the height is 210 and the script samples 5, 15, up to 195, which is 20 rows.
      const size_t y = 10 * i + 5;
      // The line at x 0 to 10 carries the condition. The one at x 20 to 30 carries none, so it is
      // the fallback when the first is refused.
      out << "<switch><line " << conditions[i].first << "=\"" << conditions[i].second << "\" x1=\"0\" y1=\"" << y
          << "\" x2=\"10\" y2=\"" << y << "\"/><line x1=\"20\" y1=\"" << y << "\" x2=\"30\" y2=\"" << y
          << "\"/></switch>\n";
    }
    out << "</svg>\n";
  }
  // The script reads the alpha channel of the two pixel rows that the stroke of width 2 covers
  // around each y. It prints -1 when neither line shows, a value that matches neither expected
  // answer. The Python text uses single quotes only, since the shell argument is wrapped in double
  // ones.
  const std::string script =
      "/usr/bin/python3 -c \"import sys, gi, numpy\n"
      "gi.require_version('Rsvg', '2.0')\n"
      "from gi.repository import Rsvg\n"
      "h = Rsvg.Handle.new_from_file(sys.argv[1])\n"
      "p = h.get_pixbuf()\n"
      "w, r, c = p.get_width(), p.get_rowstride(), p.get_n_channels()\n"
      "a = numpy.frombuffer(p.get_pixels(), numpy.uint8)[:r * p.get_height()]\n"
      "a = a.reshape(p.get_height(), r)[:, :w * c].reshape(p.get_height(), w, c)[:, :, 3]\n"
      "for y in range(5, p.get_height() - 5, 10):\n"
      "  print(1 if a[y - 1:y + 1, 0:10].any() else 0 if a[y - 1:y + 1, 20:30].any() else -1)\" " +
      path.string() + " 2>/dev/null";
  std::vector<int> out;
  // A missing interpreter or module prints no number and leaves the list empty, while its error
  // text is discarded.
  if (FILE* p = popen(script.c_str(), "r")) {
    int v;
    while (std::fscanf(p, "%d", &v) == 1) out.push_back(v);
    pclose(p);
  }
  std::filesystem::remove(path);
  // A partial answer could not be matched to its conditions by index, so callers get either one
  // number per condition or none.
  if (out.size() != conditions.size()) out.clear();
  return out;
}

// Sets the locale's variables for one scope and puts the old values back.
class ConditionLocale {
 public:
  // A null argument unsets its variable. All four are always written, because a LANGUAGE inherited
  // from the tester's shell would otherwise win over the value under test. Child processes started
  // in this scope inherit the settings too.
  ConditionLocale(const char* language, const char* all, const char* messages, const char* lang) {
    Set("LANGUAGE", language);
    Set("LC_ALL", all);
    Set("LC_MESSAGES", messages);
    Set("LANG", lang);
  }
  // Restores in reverse order, so that the oldest value would win if a name had been saved more
  // than once.
  ~ConditionLocale() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->had)
        ::setenv(it->name, it->value.c_str(), 1);
      else
        ::unsetenv(it->name);
    }
  }

 private:
  struct Saved {
    const char* name;
    // Tells a variable that was unset from one that was set to the empty text, so each is put back
    // as it was.
    bool had;
    std::string value;
  };
  void Set(const char* name, const char* value) {
    const char* old = std::getenv(name);
    // The old value is copied before setenv or unsetenv runs, since either may invalidate the
    // pointer getenv returned.
    saved_.push_back({name, old != nullptr, old ? old : ""});
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  std::vector<Saved> saved_;
};

TEST(SvgConditions, TheUserLanguagesAreThoseOfTheLocale) {
  struct Case {
    const char *language, *all, *messages, *lang;
    std::vector<std::string> languages;
  };
  // The cases fix the precedence: LANGUAGE beats LANG, LC_ALL beats LC_MESSAGES, and only LANGUAGE
  // is used here with several entries. An empty LANG and the C locale both give no language.
  const Case cases[] = {
      {nullptr, nullptr, nullptr, "C", {}},
      {nullptr, nullptr, nullptr, "", {}},
      {nullptr, nullptr, nullptr, "en_US.UTF-8", {"en"}},
      {"fr:en_GB", nullptr, nullptr, "C", {"fr", "en"}},
      {"de", nullptr, nullptr, "en_US.UTF-8", {"de"}},
      {nullptr, nullptr, "zh_TW.UTF-8", "C", {"zh"}},
      {nullptr, "en_GB.UTF-8", "zh_TW.UTF-8", "C", {"en"}},
      {nullptr, nullptr, nullptr, "sr_RS@latin", {"sr"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.language ? c.language : "-") + " " + (c.all ? c.all : "-") + " " +
                 (c.messages ? c.messages : "-") + " " + (c.lang ? c.lang : "-"));
    // Lives for one pass of the loop, so each case starts from the process's own environment.
    ConditionLocale locale(c.language, c.all, c.messages, c.lang);
    EXPECT_EQ(SvgUserLanguages(), c.languages);
  }
}

// Well formed by BCP 47 or not, as librsvg tells them apart: a list with one tag that
// is not well formed holds for no language.
TEST(SvgConditions, LanguageTagsAsLibrsvgReadsThem) {
  struct Case {
    const char* tag;
    bool wellFormed;
  };
  const Case cases[] = {
      {"en", true},         {"EN-us", true},    {"zh-Hans", true},   {"zh-Hant-TW", true},    {"en-123", true},
      {"de-DE-1996", true}, {"en-a-bbb", true}, {"en-US-x-a", true}, {"x-foo", true},         {"i-klingon", true},
      {"sgn-BE-FR", true},  {"qaa", true},      {"abcd", true},      {"abcdefgh", true},      {"zh-min-nan", true},
      {"", false},          {"e", false},       {"en_US", false},    {"en-", false},          {"en--US", false},
      {"*", false},         {"fr en", false},   {"1en", false},      {"abcdefghi", false},    {"en-abcdefghi", false},
      {"en-a", false},      {"en-a-b", false},  {"en-x", false},     {"en-US-u-ca-x", false}, {"e1", false},
  };
  std::vector<SvgCondition> lists;
  for (const Case& c : cases) {
    EXPECT_EQ(SvgLanguageTagWellFormed(c.tag), c.wellFormed) << c.tag;
    // The leading "en" is spoken, so the list holds exactly when the second tag is well formed.
    // The empty tag becomes "en,", which fails for its empty last entry.
    lists.push_back({"systemLanguage", std::string("en,") + c.tag});
  }
  // This is for librsvg, which takes its languages from the process's locale. ConditionHolds is
  // handed its list directly and does not depend on it.
  ConditionLocale locale("en_US", nullptr, nullptr, "C");
  for (size_t i = 0; i < lists.size(); ++i)
    EXPECT_EQ(ConditionHolds(lists[i], {"en"}), cases[i].wellFormed) << lists[i].second;
  const std::vector<int> rsvg = RsvgSwitchChoices(lists);
  // The skip comes after the checks of our own functions, so those still run and can fail where
  // librsvg is absent.
  if (rsvg.empty()) GTEST_SKIP() << "librsvg (gir1.2-rsvg-2.0) or numpy not installed";
  for (size_t i = 0; i < lists.size(); ++i) EXPECT_EQ(rsvg[i], cases[i].wellFormed ? 1 : 0) << lists[i].second;
}

// Each condition, and the switch child it lets librsvg draw, for a user who speaks
// English: features of a static renderer, no extension, a language spoken.
TEST(SvgConditions, ASwitchChoosesItsChildAsLibrsvgDoes) {
  // Feature names are compared whole and by case, so the prefix with "Shape" holds but with
  // "shape" fails.
  const std::string f = "http://www.w3.org/TR/SVG11/feature#";
  struct Case {
    SvgCondition condition;
    bool holds;
  };
  // Features are split at blanks only, so two joined by a comma form one unknown name and fail.
  // Languages are split at commas with blanks trimmed, so "fr, en" holds through its second tag.
  // "Text" fails because the list has only "BasicText".
  const Case cases[] = {
      {{"requiredFeatures", f + "Shape"}, true},
      {{"requiredFeatures", "  " + f + "Shape " + f + "Gradient  "}, true},
      {{"requiredFeatures", f + "SVG-static"}, true},
      {{"requiredFeatures", "org.w3c.svg.static"}, true},
      {{"requiredFeatures", ""}, true},
      {{"requiredFeatures", f + "Shape " + f + "Text"}, false},
      {{"requiredFeatures", f + "shape"}, false},
      {{"requiredFeatures", f + "Script"}, false},
      {{"requiredFeatures", f + "Shape," + f + "Gradient"}, false},
      {{"requiredFeatures", "http://www.w3.org/TR/SVG2/feature#Shape"}, false},
      {{"requiredExtensions", ""}, true},
      {{"requiredExtensions", "   "}, true},
      {{"requiredExtensions", "http://ns.adobe.com/AdobeIllustrator/10.0/"}, false},
      {{"systemLanguage", "en"}, true},
      {{"systemLanguage", "en-GB"}, true},
      {{"systemLanguage", " en"}, true},
      {{"systemLanguage", "fr, en"}, true},
      {{"systemLanguage", "fr"}, false},
      {{"systemLanguage", "en ,"}, false},
      {{"systemLanguage", ""}, false},
  };
  // Must stay in scope until RsvgSwitchChoices has run, so that librsvg sees the same English user
  // as the list passed below.
  ConditionLocale locale("en_US", nullptr, nullptr, "C");
  std::vector<SvgCondition> conditions;
  for (const Case& c : cases) {
    EXPECT_EQ(ConditionHolds(c.condition, {"en"}), c.holds) << c.condition.first << "=\"" << c.condition.second << "\"";
    conditions.push_back(c.condition);
  }
  // The answers come back in the order of the conditions, which is the order of the cases, so one
  // index serves all three lists.
  const std::vector<int> rsvg = RsvgSwitchChoices(conditions);
  if (rsvg.empty()) GTEST_SKIP() << "librsvg (gir1.2-rsvg-2.0) or numpy not installed";
  for (size_t i = 0; i < conditions.size(); ++i)
    EXPECT_EQ(rsvg[i], cases[i].holds ? 1 : 0) << conditions[i].first << "=\"" << conditions[i].second << "\"";
}

}  // namespace
