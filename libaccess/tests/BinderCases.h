// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The fixture libraries and which program's bind each must pass: one table for
// the POSIX and the Windows binder tests.
#pragma once

#include <cstring>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>

#include "libaccess/Binder.h"
#include "setcard/core/ControllerNames.h"
#include "timecast/core/ControllerNames.h"

namespace libaccess_test {

// The programs that bind at run time, each with the name tables it owns
// (kt5200's server table with our own exports as optional names).
enum class Program { Setcard, Timecast, ServerTable };
inline libaccess::NameTables namesOf(Program program) {
  switch (program) {
    case Program::Setcard:
      return setcard::controllerNames();
    case Program::Timecast:
      return timecast::controllerNames();
    default:
      return libaccess::serverTableNames();
  }
}
inline const char* nameOf(Program program) {
  return program == Program::Setcard ? "Setcard" : program == Program::Timecast ? "Timecast" : "ServerTable";
}
inline const Program kPrograms[] = {Program::Setcard, Program::Timecast, Program::ServerTable};

struct BindCase {
  const char* variant;  // folder under fixtures/, built from fixture_library.c
  bool setcardBinds;
  bool timecastBinds;
  bool serverTableBinds;
  bool binds(Program program) const {
    return program == Program::Setcard ? setcardBinds : program == Program::Timecast ? timecastBinds : serverTableBinds;
  }
};

inline void PrintTo(const BindCase& c, std::ostream* os) { *os << c.variant; }

inline const BindCase kBindCases[] = {
    {"all", true, true, true},
    {"no-getdata100", false, true, true},  // an extension name: Setcard's second stage refuses it
    {"no-setautopower", true, false, true},
    {"no-sendpicture", false, true, true},
    {"no-servertablefindnext", true, true, false},  // neither window program resolves the server table
    {"lower-case", false, false, false},
    {"decorated", false, false, false},
    {"server-table-only", false, false, true},
#ifdef _WIN32
    {"stdcall-decorated", false, false, false},  // "PX_ComInitial@0": no .def file
#endif
};

// gtest parameter names: the variant with '-' as '_'.
inline std::string caseName(const BindCase& c) {
  std::string n = c.variant;
  for (char& ch : n)
    if (ch == '-') ch = '_';
  return n;
}

// What each platform's test supplies about its fixture libraries.
struct FixtureAccess {
  std::string (*folder)(const std::string& variant);                       // the folder holding the variant's library
  std::string (*path)(const std::string& variant);                         // the library file itself
  bool (*isLoaded)(const std::string& path);                               // loaded in this process now?
  void* (*exported)(libaccess::DynamicLibrary::Handle, const char* name);  // the system's own lookup
};

inline bool tableIsEmpty(const libaccess::EntryTable& table) {
  static const libaccess::EntryTable empty{};
  return std::memcmp(&table, &empty, sizeof table) == 0;
}

// The checks below each run in a process of their own (a bound library stays
// loaded until its process ends) and return the failures found, empty when all held.

// One program's bind over one fixture. unloadLog: the file that the fixture's
// unload hook ($FIXTURE_UNLOAD_LOG) appends its variant name to.
inline std::string checkBind(const FixtureAccess& fx, Program program, const std::string& variant, bool expected,
                             const std::string& unloadLog) {
  std::ostringstream f;
  libaccess::LibraryBinder binder(namesOf(program), fx.folder(variant));
  const bool bound = binder.BindControllerLibrary();
  if (bound != expected) f << " bind returned " << bound;
  if (bound) {
    if (!binder.handle()) f << " bound with a null handle";
    const libaccess::NameTables names = namesOf(program);
    const libaccess::NameEntry& first = names.base.entries[0];
    if (libaccess::slotAddress(binder.entries(), first) != fx.exported(binder.handle(), first.name))
      f << " " << first.name << " slot is not the library's address";
    // An optional name takes the library's address, or stays empty where the
    // library has none (as no fixture has our own exports).
    for (std::size_t i = 0; i < names.optional.count; ++i) {
      const libaccess::NameEntry& optional = names.optional.entries[i];
      if (libaccess::slotAddress(binder.entries(), optional) != fx.exported(binder.handle(), optional.name))
        f << " optional " << optional.name << " slot is not what the library has";
    }
    if (!fx.isLoaded(fx.path(variant))) f << " bound library is not loaded";
  } else {
    if (binder.handle()) f << " refused bind left a handle";
    if (!tableIsEmpty(binder.entries())) f << " refused bind left callable entries";
    if (fx.isLoaded(fx.path(variant))) f << " refused library is still loaded";
    std::ifstream log(unloadLog);
    std::string line;
    std::getline(log, line);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    if (line != variant) f << " no unload recorded (got '" << line << "')";
  }
  return f.str();
}

// Setcard's first stage alone accepts a library that lacks an extension name.
inline std::string checkFirstStageAlone(const FixtureAccess& fx) {
  std::ostringstream f;
  libaccess::LibraryBinder binder(namesOf(Program::Setcard), fx.folder("no-getdata100"));
  if (!binder.LoadControllerLibrary()) f << " first stage failed";
  if (!binder.entries().PX_ComInitial) f << " first stage left PX_ComInitial empty";
  if (binder.entries().PX_GetSysConfig) f << " first stage resolved an extension name";
  if (!binder.handle()) f << " first stage left no handle";
  return f.str();
}

// A second bind resolves the same addresses with the same handle.
inline std::string checkRepeatedBind(const FixtureAccess& fx) {
  std::ostringstream f;
  libaccess::LibraryBinder binder(namesOf(Program::Setcard), fx.folder("all"));
  if (!binder.BindControllerLibrary()) f << " first bind failed";
  const libaccess::EntryTable first = binder.entries();
  const void* firstHandle = binder.handle();
  if (!binder.BindControllerLibrary()) f << " second bind failed";
  if (std::memcmp(&first, &binder.entries(), sizeof first) != 0) f << " addresses differ";
  if (binder.handle() != firstHandle) f << " handle differs";
  return f.str();
}

// Every slot of both programs' tables holds the address of its own name.
inline std::string checkEverySlot(const FixtureAccess& fx) {
  std::ostringstream f;
  libaccess::LibraryBinder setcard(namesOf(Program::Setcard), fx.folder("all"));
  libaccess::LibraryBinder timecast(namesOf(Program::Timecast), fx.folder("all"));
  if (!setcard.BindControllerLibrary() || !timecast.BindControllerLibrary()) return " bind failed";
  struct Check {
    const libaccess::LibraryBinder& binder;
    libaccess::NameTable table;
  };
  for (const Check& c :
       {Check{setcard, namesOf(Program::Setcard).base}, Check{setcard, namesOf(Program::Setcard).extension},
        Check{timecast, namesOf(Program::Timecast).base}})
    for (std::size_t i = 0; i < c.table.count; ++i)
      if (libaccess::slotAddress(c.binder.entries(), c.table.entries[i]) !=
          fx.exported(c.binder.handle(), c.table.entries[i].name))
        f << " " << c.table.entries[i].name;
  return f.str();
}

}  // namespace libaccess_test
