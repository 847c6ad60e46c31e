// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The binder over real DLLs on Windows (run under Wine here): the same table of
// fixture libraries as on POSIX, and where a bind by bare name looks for
// Panelcore.dll. A bound library stays loaded until its process ends, so every
// case that binds runs in a child process of this program ("--child" below).
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "libaccess/Binder.h"
#include "libaccess/tests/BinderCases.h"
#include "testsupport/Folders.h"

namespace {

using libaccess::DynamicLibrary;
using libaccess::LibraryBinder;
using libaccess_test::BindCase;
using libaccess_test::Program;

constexpr const char* kDllName = "Panelcore.dll";

std::string selfPath() {
  char path[MAX_PATH];
  const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  return n > 0 && n < MAX_PATH ? std::string(path, n) : std::string();
}

std::string fixtureFolder(const std::string& variant) {
  return DynamicLibrary::executableFolder() + "\\fixtures\\" + variant;
}
std::string fixturePath(const std::string& variant) { return fixtureFolder(variant) + "\\" + kDllName; }

bool isLoaded(const std::string& path) { return GetModuleHandleA(path.c_str()) != nullptr; }

std::wstring fromAnsi(const std::string& text) {
  std::wstring out(text.size(), L'\0');
  const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(),
                                    static_cast<int>(out.size()));
  out.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return out;
}

std::string toUtf8(const std::wstring& text) {
  std::string out(text.size() * 3, '\0');
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(),
                                    static_cast<int>(out.size()), nullptr, nullptr);
  out.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return out;
}

// The module's path in UTF-8 (whatever the ANSI code page can hold).
std::string modulePath(DynamicLibrary::Handle handle) {
  wchar_t path[MAX_PATH];
  const DWORD n = GetModuleFileNameW(static_cast<HMODULE>(handle), path, MAX_PATH);
  return n > 0 && n < MAX_PATH ? toUtf8(std::wstring(path, n)) : std::string();
}

bool samePath(const std::string& a, const std::string& b) { return lstrcmpiA(a.c_str(), b.c_str()) == 0; }

void* exported(DynamicLibrary::Handle handle, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
}

const libaccess_test::FixtureAccess kFixtures{fixtureFolder, fixturePath, isLoaded, exported};

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

using testsupport::TempFolder;

// ---- Child side ---------------------------------------------------------------

Program programNamed(const std::string& name) {
  for (Program program : libaccess_test::kPrograms)
    if (name == libaccess_test::nameOf(program)) return program;
  return Program::Setcard;
}

// Binds one program over one fixture and checks what the bind left behind.
std::string childBind(const std::vector<std::string>& args) {
  if (args.size() != 3) return " bad arguments";
  const Program program = programNamed(args[0]);
  const std::string variant = args[1];
  const bool expected = args[2] == "binds";
  TempFolder logFolder;
  const std::string logName = logFolder.file("unload.log");
  SetEnvironmentVariableA("FIXTURE_UNLOAD_LOG", logName.c_str());

  const std::string result = libaccess_test::checkBind(kFixtures, program, variant, expected, logName);
  SetEnvironmentVariableA("FIXTURE_UNLOAD_LOG", nullptr);
  return result;
}

std::string childFirstStage(const std::vector<std::string>&) { return libaccess_test::checkFirstStageAlone(kFixtures); }

std::string childRepeatedBind(const std::vector<std::string>&) { return libaccess_test::checkRepeatedBind(kFixtures); }

std::string childEverySlot(const std::vector<std::string>&) { return libaccess_test::checkEverySlot(kFixtures); }

// The production bind (no search folder). Reports "refused", or "bound " and
// the path of the module it loaded.
std::string childSearch(const std::vector<std::string>&) {
  LibraryBinder binder(libaccess_test::namesOf(Program::Timecast));
  if (!binder.BindControllerLibrary()) return "refused";
  return "bound " + modulePath(binder.handle());
}

// The program's own folder as the binder names it (UTF-8), loaded from:
// "loaded <folder>" or "not loaded <folder>".
std::string childOwnFolder(const std::vector<std::string>&) {
  const std::string folder = DynamicLibrary::executableFolder();
  return (DynamicLibrary::loadFromFolder(folder, kDllName) ? "loaded " : "not loaded ") + folder;
}

// Run with the current directory holding a Panelcore.dll: no relative folder
// or path reaches it.
std::string childRelativePaths(const std::vector<std::string>& args) {
  if (args.size() != 1) return " bad arguments";
  std::ostringstream f;
  const std::string up = "..\\" + args[0];
  if (DynamicLibrary::loadFromFolder(".", kDllName)) f << " accepted the folder '.'";
  if (DynamicLibrary::loadFromFolder(up, kDllName)) f << " accepted the folder " << up;
  if (DynamicLibrary::loadByName(std::string(".\\") + kDllName)) f << " accepted .\\" << kDllName;
  if (DynamicLibrary::loadByName(up + "\\" + kDllName)) f << " accepted " << up << "\\" << kDllName;
  if (DynamicLibrary::loadByName(kDllName)) f << " loaded the bare name from the current directory";
  return f.str();
}

int childMain(const std::string& reportFile, const std::string& mode, const std::vector<std::string>& args) {
  struct Mode {
    const char* name;
    std::string (*run)(const std::vector<std::string>&);
  };
  static const Mode kModes[] = {{"bind", childBind},
                                {"first-stage", childFirstStage},
                                {"repeated-bind", childRepeatedBind},
                                {"every-slot", childEverySlot},
                                {"search", childSearch},
                                {"own-folder", childOwnFolder},
                                {"relative-paths", childRelativePaths}};
  std::string report = " unknown mode " + mode;
  for (const Mode& m : kModes)
    if (mode == m.name) report = m.run(args);
  std::ofstream out(reportFile, std::ios::binary | std::ios::trunc);
  out << report;
  return out ? 0 : 3;
}

// ---- Parent side --------------------------------------------------------------

struct ChildRun {
  std::string problem;  // empty when the child ran and exited with 0
  std::string report;
};

// Runs `exe --child REPORT args...` in the folder cwd (empty: this one's) and
// returns what it reported. The program and the folder may have names the
// ANSI code page cannot hold; the report file and the arguments are ASCII.
ChildRun runChild(const std::wstring& exe, const std::vector<std::string>& args, const std::wstring& cwd) {
  TempFolder out;
  const std::string reportFile = out.file("report.txt");
  std::string arguments = " --child \"" + reportFile + "\"";
  for (const std::string& a : args) arguments += " \"" + a + "\"";
  std::wstring command = L"\"" + exe + L"\"" + fromAnsi(arguments);
  std::vector<wchar_t> commandLine(command.begin(), command.end());
  commandLine.push_back(L'\0');

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      cwd.empty() ? nullptr : cwd.c_str(), &startup, &process))
    return {"CreateProcessW failed with " + std::to_string(GetLastError()), {}};
  ChildRun run;
  if (WaitForSingleObject(process.hProcess, 50000) != WAIT_OBJECT_0) {
    TerminateProcess(process.hProcess, 99);
    WaitForSingleObject(process.hProcess, 10000);
    run.problem = "child did not finish";
  }
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  if (run.problem.empty() && code != 0) run.problem = "child exited with " + std::to_string(code);
  run.report = readFile(reportFile);
  return run;
}

ChildRun runChild(const std::string& exe, const std::vector<std::string>& args, const std::string& cwd = {}) {
  return runChild(fromAnsi(exe), args, fromAnsi(cwd));
}

ChildRun runHere(const std::vector<std::string>& args) { return runChild(selfPath(), args); }

class BindOverFixtures : public ::testing::TestWithParam<BindCase> {};

TEST_P(BindOverFixtures, BindsOnlyWhenEveryNameOfTheProgramsTablesIsExported) {
  const BindCase c = GetParam();
  ASSERT_EQ(GetFileAttributesA(fixturePath(c.variant).c_str()) != INVALID_FILE_ATTRIBUTES, true)
      << "missing fixture " << fixturePath(c.variant);
  for (Program program : libaccess_test::kPrograms) {
    const char* who = libaccess_test::nameOf(program);
    const bool expected = c.binds(program);
    const ChildRun run = runHere({"bind", who, c.variant, expected ? "binds" : "refuses"});
    EXPECT_EQ(run.problem, "") << who << " over " << c.variant;
    EXPECT_EQ(run.report, "") << who << " over " << c.variant;
  }
}

INSTANTIATE_TEST_SUITE_P(Variants, BindOverFixtures, ::testing::ValuesIn(libaccess_test::kBindCases),
                         [](const auto& info) { return libaccess_test::caseName(info.param); });

TEST(Binder, NoLibraryInTheFolderFailsWithAnEmptyTable) {
  TempFolder empty;
  for (Program program : libaccess_test::kPrograms) {
    LibraryBinder binder(libaccess_test::namesOf(program), empty.path());
    EXPECT_FALSE(binder.BindControllerLibrary());
    EXPECT_EQ(binder.handle(), nullptr);
    EXPECT_TRUE(libaccess_test::tableIsEmpty(binder.entries()));
  }
}

TEST(Binder, IsolatedCasesHoldInAProcessOfTheirOwn) {
  // Each mode binds for good, so each gets a fresh process. The refusal of
  // no-getdata100 by the full bind is a row of the table above.
  for (const char* mode : {"first-stage", "repeated-bind", "every-slot"}) {
    const ChildRun run = runHere({mode});
    EXPECT_EQ(run.problem, "") << mode;
    EXPECT_EQ(run.report, "") << mode;
  }
}

TEST(Binder, DecoratedFixtureReallyExportsDecoratedNames) {
  // Guards the stdcall-decorated row: its refusal must come from the names,
  // not from a library that failed to load.
  HMODULE h = LoadLibraryExA(fixturePath("stdcall-decorated").c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  ASSERT_NE(h, nullptr);
  EXPECT_NE(GetProcAddress(h, "PX_ComInitial@0"), nullptr);
  EXPECT_EQ(GetProcAddress(h, "PX_ComInitial"), nullptr);
  FreeLibrary(h);
}

// Where the production bind (bare name "Panelcore.dll") finds the library: the
// program's own folder, never the current directory.
struct SearchCase {
  const char* name;
  bool besideProgram;
  bool inCurrentDirectory;
  bool binds;
};

class BindByBareName : public ::testing::TestWithParam<SearchCase> {};

TEST_P(BindByBareName, LoadsOnlyTheLibraryBesideTheProgram) {
  const SearchCase c = GetParam();
  TempFolder programFolder, currentFolder;
  const std::string program = programFolder.file("libaccess_tests.exe");
  ASSERT_TRUE(CopyFileA(selfPath().c_str(), program.c_str(), FALSE));
  if (c.besideProgram) {
    ASSERT_TRUE(CopyFileA(fixturePath("all").c_str(), programFolder.file(kDllName).c_str(), FALSE));
  }
  if (c.inCurrentDirectory) {
    ASSERT_TRUE(CopyFileA(fixturePath("all").c_str(), currentFolder.file(kDllName).c_str(), FALSE));
  }

  const ChildRun run = runChild(program, {"search"}, currentFolder.path());
  ASSERT_EQ(run.problem, "");
  if (!c.binds) {
    EXPECT_EQ(run.report, "refused");
  } else {
    const std::string prefix = "bound ";
    ASSERT_EQ(run.report.compare(0, prefix.size(), prefix), 0) << run.report;
    EXPECT_TRUE(samePath(run.report.substr(prefix.size()), programFolder.file(kDllName))) << run.report;
  }
}

INSTANTIATE_TEST_SUITE_P(Folders, BindByBareName,
                         ::testing::Values(SearchCase{"only_in_current_directory", false, true, false},
                                           SearchCase{"only_beside_program", true, false, true},
                                           SearchCase{"in_both", true, true, true},
                                           SearchCase{"in_neither", false, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A program in a folder whose name the ANSI code page cannot hold (the test
// runs on an English system): the library beside it binds, one only in a
// current folder whose name is as long is refused (read through the ANSI code
// page, both names are "??", the same folder), and the binder names the
// program's folder as it is and loads from it.
TEST(Binder, FolderNamesOutsideTheAnsiCodePageAreTheirOwn) {
  TempFolder root;
  const std::wstring base = fromAnsi(root.path());
  const std::wstring programFolder = base + L"\\\u65b0\u5efa", currentFolder = base + L"\\\u5176\u4ed6";
  ASSERT_TRUE(CreateDirectoryW(programFolder.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW(currentFolder.c_str(), nullptr));
  const std::wstring program = programFolder + L"\\libaccess_tests.exe";
  const std::wstring besideProgram = programFolder + L"\\Panelcore.dll";
  const std::wstring inCurrent = currentFolder + L"\\Panelcore.dll";
  ASSERT_TRUE(CopyFileW(fromAnsi(selfPath()).c_str(), program.c_str(), FALSE));
  ASSERT_TRUE(CopyFileW(fromAnsi(fixturePath("all")).c_str(), inCurrent.c_str(), FALSE));

  const ChildRun onlyCurrent = runChild(program, {"search"}, currentFolder);
  EXPECT_EQ(onlyCurrent.problem, "");
  EXPECT_EQ(onlyCurrent.report, "refused");

  ASSERT_TRUE(CopyFileW(fromAnsi(fixturePath("all")).c_str(), besideProgram.c_str(), FALSE));
  const ChildRun both = runChild(program, {"search"}, currentFolder);
  EXPECT_EQ(both.problem, "");
  EXPECT_EQ(both.report, "bound " + toUtf8(besideProgram));
  const ChildRun ownFolder = runChild(program, {"own-folder"}, currentFolder);
  EXPECT_EQ(ownFolder.problem, "");
  EXPECT_EQ(ownFolder.report, "loaded " + toUtf8(programFolder));

  for (const std::wstring& file : {program, besideProgram, inCurrent}) DeleteFileW(file.c_str());
  RemoveDirectoryW(programFolder.c_str());
  RemoveDirectoryW(currentFolder.c_str());
}

TEST(Binder, RelativeFolderOrPathIsRefused) {
  TempFolder programFolder, currentFolder;
  const std::string program = programFolder.file("libaccess_tests.exe");
  ASSERT_TRUE(CopyFileA(selfPath().c_str(), program.c_str(), FALSE));
  ASSERT_TRUE(CopyFileA(fixturePath("all").c_str(), currentFolder.file(kDllName).c_str(), FALSE));
  const std::string currentName = currentFolder.path().substr(currentFolder.path().find_last_of('\\') + 1);
  const ChildRun run = runChild(program, {"relative-paths", currentName}, currentFolder.path());
  EXPECT_EQ(run.problem, "");
  EXPECT_EQ(run.report, "");
}

TEST(Binder, ExecutableFolderIsAbsoluteAndHoldsTheProgram) {
  const std::string folder = DynamicLibrary::executableFolder();
  ASSERT_GE(folder.size(), 3u);
  EXPECT_EQ(folder.substr(1, 2), ":\\") << folder;
  EXPECT_TRUE(samePath(folder + "\\libaccess_tests.exe", selfPath())) << folder;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && std::strcmp(argv[1], "--child") == 0)
    return childMain(argv[2], argv[3], std::vector<std::string>(argv + 4, argv + argc));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
