// Language identifier of the system default locale, as four upper-case
// hexadecimal digits ("0804" for Chinese (PRC)); empty when none is known.
#pragma once

#include <string>

namespace platform {

// Windows: GetLocaleInfoA(LOCALE_SYSTEM_DEFAULT, LOCALE_ILANGUAGE).
// Linux: from the process locale (LC_ALL, then LC_MESSAGES, then LANG):
// zh_CN and zh_SG 0804, zh_TW 0404, zh_HK 0C04, zh_MO 1404, others by language.
std::string systemLanguageId();

// The mapping used on Linux, for a locale name such as "zh_CN.UTF-8".
std::string languageIdForLocale(const std::string& localeName);

}  // namespace platform
