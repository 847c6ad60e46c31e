#include "LanguageId.h"

#include <cctype>
#include <cstdlib>

#ifdef _WIN32
#include <windows.h>
#endif

namespace platform {

std::string languageIdForLocale(const std::string& localeName) {
  // Strip encoding and modifier: "zh_CN.UTF-8@x" -> "zh_CN".
  std::string name = localeName.substr(0, localeName.find_first_of(".@"));
  for (char& c : name)
    if (c == '-') c = '_';
  const std::string language = name.substr(0, name.find('_'));
  const std::string territory = name.find('_') == std::string::npos ? std::string() : name.substr(name.find('_') + 1);
  struct Entry {
    const char* language;
    const char* territory;  // empty: any territory
    const char* id;
  };
  static const Entry kTable[] = {
      {"zh", "CN", "0804"}, {"zh", "SG", "1004"}, {"zh", "TW", "0404"}, {"zh", "HK", "0C04"},
      {"zh", "MO", "1404"}, {"zh", "", "0804"},   {"en", "US", "0409"}, {"en", "GB", "0809"},
      {"en", "", "0409"},   {"de", "", "0407"},   {"fr", "", "040C"},   {"ja", "", "0411"},
      {"ko", "", "0412"},   {"ru", "", "0419"},   {"es", "", "0C0A"},   {"it", "", "0410"},
  };
  for (const Entry& e : kTable)
    if (language == e.language && (!*e.territory || territory == e.territory)) return e.id;
  if (name == "C" || name == "POSIX") return "0409";
  return {};
}

std::string systemLanguageId() {
#ifdef _WIN32
  char text[5] = {0, 0, 0, 0, 0};
  GetLocaleInfoA(LOCALE_SYSTEM_DEFAULT, LOCALE_ILANGUAGE, text, 5);
  std::string id(text);
  for (char& c : id) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return id;
#else
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(var);
    if (value && *value) return languageIdForLocale(value);
  }
  return languageIdForLocale("C");
#endif
}

}  // namespace platform
