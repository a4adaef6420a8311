#pragma once
// The language judge the tests share: what counts as Chinese, which English words a
// Chinese text may hold, and which characters of a traditional text are simplified
// (OpenCC's own simplified-to-traditional conversion). The program test judges what the
// windows show with it; the table tests judge every text of every table with it, so texts
// the windows show only in some state or in messages are judged too.

#include <opencc/opencc.h>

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
      {"Mes", "the factory's manufacturing execution system, named so in every language"},
      {"Guoao", "a laser maker's name in the laser-type list"},
      {"Telent", "the network laser's name in the laser-type list"},
      {"Galaxy", "a camera's name in the camera-type list"},
      {"Basler", "a camera maker's name in the camera-type list"},
      {"Acquisition", "a camera library's name in the camera-type list"},
  };
  return words;
}

// Traditional characters OpenCC's own standard writes in an older form: the operator's
// traditional script uses these (平台, 群組).
inline const std::set<char32_t>& TraditionalVariants() {
  static const std::set<char32_t> chars = {U'台', U'群', U'床', U'秘', U'污', U'粘', U'峰', U'線', U'裡', U'為'};
  return chars;
}

// A Chinese character (an ideograph; the full-width punctuation is no character).
inline bool IsChinese(char32_t c) { return (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF); }

inline bool HasChinese(const QString& text) {
  for (char32_t c : text.toStdU32String())
    if (IsChinese(c)) return true;
  return false;
}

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
  CS2T() : m_cc(opencc_open("s2t.json")) {}
  ~CS2T() {
    if (Ok()) opencc_close(m_cc);
  }
  CS2T(const CS2T&) = delete;
  CS2T& operator=(const CS2T&) = delete;
  bool Ok() const { return m_cc != reinterpret_cast<opencc_t>(-1); }
  // The characters of the text the conversion changes, variants kept by the
  // traditional script left out.
  QString Simplified(const QString& text) const {
    const QByteArray in = text.toUtf8();
    char* out = opencc_convert_utf8(m_cc, in.constData(), static_cast<size_t>(in.size()));
    if (!out) return {};
    const std::u32string converted = QString::fromUtf8(out).toStdU32String();
    opencc_convert_utf8_free(out);
    const std::u32string original = text.toStdU32String();
    if (converted == original) return {};
    if (converted.size() != original.size()) return text;
    QString changed;
    for (std::size_t i = 0; i < original.size(); ++i)
      if (original[i] != converted[i] && !TraditionalVariants().count(original[i]))
        changed += QString::fromStdU32String(std::u32string(1, original[i]));
    return changed;
  }

 private:
  opencc_t m_cc;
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
