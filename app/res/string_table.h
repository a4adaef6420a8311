#pragma once
// The operator program's string table: one text per string id in simplified Chinese,
// traditional Chinese and English, chosen by the interface language (PrefSys.ini
// Language: 1 simplified Chinese, 2 traditional Chinese, anything else English).
// A text missing in one language falls back to English, then to the id itself.

#include <string>

namespace res {

/// The interface language used by LoadText(id); 1, 2 or anything else (English).
void SetInterfaceLanguage(int language);
int InterfaceLanguage();
/// The calling thread's own interface language (a worker set up from the language
/// setting); 0 returns the thread to the program's language.
void SetThreadInterfaceLanguage(int language);

/// The system's default language, whatever the language setting: the locale the
/// environment names for messages (LC_ALL, else LC_MESSAGES, else LANG). Chinese of
/// Taiwan, Hong Kong or Macau, or in traditional script, is 2; other Chinese 1;
/// anything else (none named included) 3, English.
int SystemLanguage();

/// The text of a string id in the given language (UTF-8).
std::string LoadText(int id, int language);
/// The text of a string id in the interface language.
std::string LoadText(int id);

/// One of three texts by language, in the argument order simplified Chinese,
/// English, traditional Chinese (the order the program's callers use).
const char* SelectLangText(int language, const char* simplified, const char* english, const char* traditional);

}  // namespace res
