// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "LanguageId.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace platform {

std::string languageIdForLocale(const std::string& localeName) {
  // Strip encoding and modifier: "zh_CN.UTF-8@x" -> "zh_CN"; the modifier
  // still tells the script where one language has two ("sr_RS@latin").
  std::string name = localeName.substr(0, localeName.find_first_of(".@"));
  const size_t at = localeName.find('@');
  const std::string modifier = at == std::string::npos ? std::string() : localeName.substr(at + 1);
  for (char& c : name)
    if (c == '-') c = '_';
  const std::string language = name.substr(0, name.find('_'));
  const std::string territory = name.find('_') == std::string::npos ? std::string() : name.substr(name.find('_') + 1);
  struct Entry {
    const char* language;
    const char* territory;  // empty: any territory
    const char* modifier;   // empty: any modifier
    const char* id;
  };
  // The first entry that fits wins: territories and scripts before the language alone.
  static const Entry kTable[] = {
      {"zh", "CN", "", "0804"},       {"zh", "SG", "", "1004"},      {"zh", "TW", "", "0404"},
      {"zh", "HK", "", "0C04"},       {"zh", "MO", "", "1404"},      {"zh", "", "", "0804"},
      {"en", "US", "", "0409"},       {"en", "GB", "", "0809"},      {"en", "", "", "0409"},
      {"pt", "PT", "", "0816"},       {"pt", "", "", "0416"},        {"es", "", "", "0C0A"},
      {"sr", "RS", "latin", "241A"},  {"sr", "RS", "", "281A"},      {"sr", "ME", "latin", "2C1A"},
      {"sr", "ME", "", "301A"},       {"sr", "BA", "latin", "181A"}, {"sr", "BA", "", "1C1A"},
      {"sr", "", "latin", "081A"},    {"sr", "", "", "0C1A"},        {"bs", "", "cyrillic", "201A"},
      {"bs", "", "", "141A"},         {"hr", "BA", "", "101A"},      {"hr", "", "", "041A"},
      {"az", "", "cyrillic", "082C"}, {"az", "", "", "042C"},        {"uz", "", "cyrillic", "0843"},
      {"uz", "", "", "0443"},         {"ar", "", "", "0401"},        {"bg", "", "", "0402"},
      {"ca", "", "", "0403"},         {"cs", "", "", "0405"},        {"da", "", "", "0406"},
      {"de", "", "", "0407"},         {"el", "", "", "0408"},        {"fi", "", "", "040B"},
      {"fr", "", "", "040C"},         {"he", "", "", "040D"},        {"hu", "", "", "040E"},
      {"is", "", "", "040F"},         {"it", "", "", "0410"},        {"ja", "", "", "0411"},
      {"ko", "", "", "0412"},         {"nl", "", "", "0413"},        {"nb", "", "", "0414"},
      {"no", "", "", "0414"},         {"nn", "", "", "0814"},        {"pl", "", "", "0415"},
      {"ro", "", "", "0418"},         {"ru", "", "", "0419"},        {"sk", "", "", "041B"},
      {"sq", "", "", "041C"},         {"sv", "", "", "041D"},        {"th", "", "", "041E"},
      {"tr", "", "", "041F"},         {"ur", "", "", "0420"},        {"id", "", "", "0421"},
      {"uk", "", "", "0422"},         {"be", "", "", "0423"},        {"sl", "", "", "0424"},
      {"et", "", "", "0425"},         {"lv", "", "", "0426"},        {"lt", "", "", "0427"},
      {"tg", "", "", "0428"},         {"fa", "", "", "0429"},        {"vi", "", "", "042A"},
      {"hy", "", "", "042B"},         {"eu", "", "", "042D"},        {"mk", "", "", "042F"},
      {"af", "", "", "0436"},         {"ka", "", "", "0437"},        {"hi", "", "", "0439"},
      {"kk", "", "", "043F"},         {"ky", "", "", "0440"},        {"tk", "", "", "0442"},
      {"tt", "", "", "0444"},         {"mn", "", "", "0450"},        {"gl", "", "", "0456"},
      {"ba", "", "", "046D"},         {"ug", "", "", "0480"},
  };
  for (const Entry& e : kTable)
    if (language == e.language && (!*e.territory || territory == e.territory) &&
        (!*e.modifier || modifier == e.modifier))
      return e.id;
  if (name == "C" || name == "POSIX") return "0409";
  return {};
}

int ansiCodePageForLanguageId(const std::string& languageId) {
  if (languageId.size() != 4 || !std::all_of(languageId.begin(), languageId.end(),
                                             [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
    return 1252;
  const unsigned long id = std::strtoul(languageId.c_str(), nullptr, 16);
  switch (id) {  // where the script, not the language, picks it
    case 0x0404:
    case 0x0C04:
    case 0x1404:
      return 950;
    case 0x0C1A:  // Serbian (Cyrillic) in its countries
    case 0x1C1A:
    case 0x281A:
    case 0x301A:
    case 0x201A:  // Bosnian (Cyrillic)
    case 0x082C:  // Azerbaijani (Cyrillic)
    case 0x0843:  // Uzbek (Cyrillic)
      return 1251;
    default:
      break;
  }
  switch (id & 0x3FF) {  // the primary language
    case 0x04:
      return 936;
    case 0x11:
      return 932;
    case 0x12:
      return 949;
    case 0x1E:
      return 874;
    case 0x05:  // Czech
    case 0x0E:  // Hungarian
    case 0x15:  // Polish
    case 0x18:  // Romanian
    case 0x1A:  // Croatian, Serbian and Bosnian (Latin)
    case 0x1B:  // Slovak
    case 0x1C:  // Albanian
    case 0x24:  // Slovenian
    case 0x42:  // Turkmen
      return 1250;
    case 0x02:  // Bulgarian
    case 0x19:  // Russian
    case 0x22:  // Ukrainian
    case 0x23:  // Belarusian
    case 0x28:  // Tajik
    case 0x2F:  // Macedonian
    case 0x3F:  // Kazakh
    case 0x40:  // Kyrgyz
    case 0x44:  // Tatar
    case 0x50:  // Mongolian
    case 0x6D:  // Bashkir
      return 1251;
    case 0x08:
      return 1253;
    case 0x1F:  // Turkish
    case 0x2C:  // Azerbaijani (Latin)
    case 0x43:  // Uzbek (Latin)
      return 1254;
    case 0x0D:
      return 1255;
    case 0x01:  // Arabic
    case 0x20:  // Urdu
    case 0x29:  // Persian
    case 0x80:  // Uyghur
      return 1256;
    case 0x25:  // Estonian
    case 0x26:  // Latvian
    case 0x27:  // Lithuanian
      return 1257;
    case 0x2A:
      return 1258;
    default:
      return 1252;
  }
}

}  // namespace platform
