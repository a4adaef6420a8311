#pragma once
// The language judge the tests share: what counts as Chinese, which English words a
// Chinese text may hold, and which characters of a traditional text are simplified
// (OpenCC's own simplified-to-traditional conversion). The program test judges what the
// windows show with it; the table tests judge every text of every table with it, so texts
// the windows show only in some state or in messages are judged too.

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/editing/split_block_rules.h"
#include "app/executor/executor_texts.h"
#include "app/lines/reel_texts.h"
#include "app/process/process_dialog_rules.h"
#include "app/process/process_texts.h"
#include "app/process/production_texts.h"
#include "app/res/dialog_texts.h"
#include "app/res/script_judge_test_support.h"
#include "app/res/string_ids.h"
#include "app/res/string_table.h"
#include "app/settings/settings_texts.h"
#include "app/vision/locator_texts.h"

namespace shell::test {

// Words kept as they are in the Chinese interfaces, each with its reason.
inline const std::map<QString, const char*>& KeptWords() {
  static const std::map<QString, const char*> words = {
      // Units.
      {"mm", "unit"}, {"um", "unit"}, {"us", "unit"}, {"ms", "unit"}, {"ns", "unit"}, {"min", "unit"},
      {"Hz", "unit"}, {"KHz", "unit"}, {"kHz", "unit"}, {"MHz", "unit"}, {"nm", "unit"}, {"cm", "unit"},
      {"mW", "unit"}, {"kW", "unit"}, {"mJ", "unit"}, {"uJ", "unit"}, {"mA", "unit"}, {"deg", "unit"},
      {"rpm", "unit"}, {"pcs", "unit"}, {"dpi", "unit"}, {"px", "unit"}, {"kg", "unit"}, {"Pa", "unit"},
      {"kPa", "unit"}, {"MPa", "unit"}, {"mil", "unit"}, {"inch", "unit"}, {"pulse", "unit"},
      {"s", "unit"}, {"m", "unit"}, {"h", "unit"}, {"bit", "unit"},
      {"Shift", "a key's name in a menu item's shortcut"},
      // Names of files, formats and products the program shows in every language.
      {"Mark", "the fiducial layer's name in every language"},
      {"Gerber", "file format"}, {"Excel", "file format"}, {"cvn", "file extension"}, {"txt", "file extension"},
      {"ini", "file extension"}, {"csv", "file extension"}, {"dxf", "file extension"}, {"gbr", "file extension"},
      {"Sky", "the scanner's sky-writing mode, named so in every language"},
      {"khz", "unit"},
      {"Corvane", "the program's name"},
      {"Vistrel", "the vision library's name in the version text"},
      {"Varnel", "the controller library's name in the version text"},
      {"Mes", "the factory's manufacturing execution system, named so in every language"},
      {"Guoao", "a laser maker's name in the laser-type list"},
      {"Telent", "the network laser's name in the laser-type list"},
      {"Galaxy", "a camera's name in the camera-type list"},
      {"Basler", "a camera maker's name in the camera-type list"},
      {"Acquisition", "a camera library's name in the camera-type list"},
  };
  return words;
}

using res::script_test::IsChinese;

inline bool HasChinese(const QString& text) { return res::script_test::HasChinese(text.toStdString()); }

// The English words of a Chinese text: letter runs of two or more with a small letter
// that are no unit or kept name. Ids stay: capitals, names run together with digits or
// underscores ("Amp1", "Temp_Layer") or with inner capitals ("HeadHeight"); so do paths.
inline QStringList EnglishWords(const QString& text) {
  QStringList words;
  // A slash between words hides none of them ("保存 / Save" is two languages); unit runs
  // such as "mm/s" stay units, and a file path's parts are names.
  static const QRegularExpression path("[A-Za-z]:\\\\\\S*|(?<!\\S)/\\S+");
  // A conversion is no word: "%dk" shows a number and its unit.
  static const QRegularExpression conversion("%[-+ #0]*[0-9*]*(\\.[0-9*]*)?(hh|h|ll|l|L|z|j|t)?[a-zA-Z%]");
  QString plain = text;
  plain.remove(path);
  plain.remove(conversion);
  static const QRegularExpression word("[A-Za-z0-9_]+");
  static const QRegularExpression inner("^.[a-z]*[A-Z]");
  for (auto it = word.globalMatch(plain); it.hasNext();) {
    const QString w = it.next().captured();
    if (w.contains(QRegularExpression("[0-9_]")) || inner.match(w).hasMatch()) continue;
    if (w.size() < 2 || w == w.toUpper()) continue;  // a letter or capitals: an id
    if (KeptWords().count(w) || KeptWords().count(w.toLower())) continue;
    words << w;
  }
  return words;
}

// Simplified-to-traditional conversion with OpenCC's own s2t configuration.
class CS2T {
 public:
  bool Ok() const { return m_s2t.Ok(); }
  // The characters of the text the conversion changes, variants kept by the
  // traditional script left out.
  QString Simplified(const QString& text) const {
    return QString::fromStdString(res::script_test::ChangedCharacters(m_s2t, text.toStdString()));
  }

 private:
  res::script_test::COpenCC m_s2t{"s2t.json"};
};


// The text-id tables each part of the program keeps.
struct TAreaTable {
  const char* name;
  std::vector<int> ids;
  std::function<std::string(int id, int language)> text;
};

inline std::vector<TAreaTable> AreaTables() {
  return {
      {"executor", ExecutorTextIds(), [](int id, int language) { return ExecutorText(id, language); }},
      {"process", process_text::Ids(), [](int id, int language) { return process_text::Text(id, language); }},
      {"production", production_text::Ids(), [](int id, int language) { return production_text::Text(id, language); }},
      {"reel", reel_text::Ids(), [](int id, int language) { return reel_text::Text(id, language); }},
      {"settings", settings::TextIds(), [](int id, int language) { return settings::Text(id, language); }},
      {"locator", locator_text::Ids(), [](int id, int language) { return locator_text::Text(id, language); }},
      {"block split", SplitMessageIds(), [](int id, int language) { return SplitMessageFormat(id, language); }},
  };
}

// A text as a window shows it: no mnemonic, no shortcut after a tab, no spaces around.
inline QString ShownForm(QString text) {
  text.remove('&');
  const int tab = text.indexOf('\t');
  if (tab >= 0) text.truncate(tab);
  return text.trimmed();
}

// The English texts of every table whose entry reads otherwise in Chinese, as a window
// shows them: a Chinese interface showing one shows the English interface's text. A text
// some entry gives in Chinese too ("AOI") or one without a word ("X:") is no such sign.
inline const std::set<QString>& EnglishOnlyTexts() {
  static const std::set<QString> texts = [] {
    std::set<QString> english, chinese;
    const auto add = [&](const std::string& simplified, const std::string& traditional, const std::string& en) {
      const QString s = ShownForm(QString::fromStdString(simplified)), t = ShownForm(QString::fromStdString(traditional));
      chinese.insert(s);
      chinese.insert(t);
      const QString e = ShownForm(QString::fromStdString(en));
      static const QRegularExpression word("[A-Za-z]{2}");
      if (e.contains(word) && e != s && e != t) english.insert(e);
    };
    for (int id : res::StringTableIds()) add(res::LoadText(id, 1), res::LoadText(id, 2), res::LoadText(id, 0));
    std::size_t count = 0;
    const res::TDialogText* dialog = res::DialogTexts(&count);
    for (std::size_t i = 0; i < count; ++i) add(dialog[i].simplified, dialog[i].traditional, dialog[i].english);
    for (const TAreaTable& table : AreaTables())
      for (int id : table.ids) add(table.text(id, 1), table.text(id, 2), table.text(id, 0));
    for (int id = 1000; id < 3000; ++id)
      if (*process_panel::ControlLabel(id, 1))
        add(process_panel::ControlLabel(id, 1), process_panel::ControlLabel(id, 2), process_panel::ControlLabel(id, 0));
    std::set<QString> out;
    for (const QString& e : english)
      if (!chinese.count(e)) out.insert(e);
    return out;
  }();
  return texts;
}

// What is wrong with the language of one table entry's three texts: Chinese in the
// English text, English words in a Chinese text, simplified characters in the
// traditional text. An empty English text is not judged (tables of Chinese texts only).
inline std::vector<std::string> LanguageFaults(const CS2T& s2t, const QString& simplified, const QString& traditional,
                                               const QString& english) {
  std::vector<std::string> faults;
  if (HasChinese(english)) faults.push_back("Chinese in the English text: " + english.toStdString());
  for (const auto& [language, text] : {std::pair{"simplified", &simplified}, std::pair{"traditional", &traditional}}) {
    const QStringList words = EnglishWords(*text);
    if (!words.isEmpty())
      faults.push_back(std::string("English word(s) ") + words.join(' ').toStdString() + " in the " + language +
                       " text: " + text->toStdString());
  }
  // Mainland words the conversion leaves alone, which a Taiwan operator reads otherwise.
  static const std::pair<const char*, const char*> mainland[] = {{"添加", "新增"}, {"添  加", "新  增"}, {"高階設定", "進階設定"}};
  for (const auto& [word, taiwan] : mainland)
    if (traditional.contains(QString::fromUtf8(word)))
      faults.push_back(std::string("mainland ") + word + " (" + taiwan + ") in the traditional text: " + traditional.toStdString());
  const QString changed = s2t.Simplified(traditional);
  if (!changed.isEmpty())
    faults.push_back("simplified " + changed.toStdString() + " in the traditional text: " + traditional.toStdString());
  return faults;
}

}  // namespace shell::test
