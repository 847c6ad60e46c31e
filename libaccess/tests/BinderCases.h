// The fixture libraries and which program's bind each must pass: one table for
// the POSIX and the Windows binder tests.
#pragma once

#include <ostream>
#include <string>

namespace libaccess_test {

struct BindCase {
  const char* variant;  // folder under fixtures/, built from fixture_library.c
  bool setcardBinds;
  bool timecastBinds;
};

inline void PrintTo(const BindCase& c, std::ostream* os) { *os << c.variant; }

inline const BindCase kBindCases[] = {
    {"all", true, true},
    {"no-getdata100", false, true},  // an extension name: Setcard's second stage refuses it
    {"no-setautopower", true, false},
    {"no-sendpicture", false, true},
    {"no-servertablefindnext", true, true},  // neither program resolves the server table
    {"lower-case", false, false},
    {"decorated", false, false},
    {"server-table-only", false, false},
#ifdef _WIN32
    {"stdcall-decorated", false, false},  // "PX_ComInitial@0": no .def file
#endif
};

// gtest parameter names: the variant with '-' as '_'.
inline std::string caseName(const BindCase& c) {
  std::string n = c.variant;
  for (char& ch : n)
    if (ch == '-') ch = '_';
  return n;
}

}  // namespace libaccess_test
