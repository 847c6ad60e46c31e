// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The binder over real shared libraries that export different sets of names.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "libaccess/Binder.h"
#include "libaccess/tests/BinderCases.h"
#include "testsupport/Environment.h"

namespace {

using libaccess::LibraryBinder;
using libaccess_test::BindCase;
using libaccess_test::Program;

std::string fixtureFolder(const std::string& variant) { return std::string(KT_FIXTURE_DIR) + "/" + variant; }
std::string fixturePath(const std::string& variant) { return fixtureFolder(variant) + "/libPanelcore.so"; }

bool isLoaded(const std::string& path) {
  void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (h) dlclose(h);
  return h != nullptr;
}

void* exported(libaccess::DynamicLibrary::Handle handle, const char* name) { return dlsym(handle, name); }

const libaccess_test::FixtureAccess kFixtures{fixtureFolder, fixturePath, isLoaded, exported};

// Runs body in a child process, so that libraries which a successful bind keeps
// loaded for good do not leak into the next case. Returns the failures the
// child reported (empty when all its checks held).
std::string inChild(const std::function<std::string()>& body) {
  int fds[2];
  if (pipe(fds) != 0) return "pipe failed";
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    const std::string failures = body();
    (void)!write(fds[1], failures.data(), failures.size());
    close(fds[1]);
    _exit(0);
  }
  close(fds[1]);
  std::string out;
  char buf[512];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) out += " child did not exit cleanly";
  return out;
}

class BindOverFixtures : public ::testing::TestWithParam<BindCase> {};

TEST_P(BindOverFixtures, BindsOnlyWhenEveryNameOfTheProgramsTablesIsExported) {
  const BindCase c = GetParam();
  for (Program program : libaccess_test::kPrograms) {
    const bool expected = c.binds(program);
    const char* who = libaccess_test::nameOf(program);
    const std::string failures = inChild([&] {
      char logName[] = "/tmp/kt-unload-XXXXXX";
      const int fd = mkstemp(logName);
      close(fd);
      setenv("FIXTURE_UNLOAD_LOG", logName, 1);
      const std::string result = libaccess_test::checkBind(kFixtures, program, c.variant, expected, logName);
      unlink(logName);
      return result;
    });
    EXPECT_EQ(failures, "") << who << " over " << c.variant;
  }
}

INSTANTIATE_TEST_SUITE_P(Variants, BindOverFixtures, ::testing::ValuesIn(libaccess_test::kBindCases),
                         [](const auto& info) { return libaccess_test::caseName(info.param); });

TEST(Binder, NoLibraryInTheFolderFailsWithAnEmptyTable) {
  const testsupport::TempFolder dir("kt-empty");
  for (Program program : libaccess_test::kPrograms) {
    LibraryBinder binder(libaccess_test::namesOf(program), dir.path());
    EXPECT_FALSE(binder.BindControllerLibrary());
    EXPECT_EQ(binder.handle(), nullptr);
    EXPECT_TRUE(libaccess_test::tableIsEmpty(binder.entries()));
  }
}

TEST(Binder, SetcardFirstStageAloneAcceptsALibraryWithoutAnExtensionName) {
  // The refusal of the same library by the full bind, and its unload, is a row
  // of the table above.
  EXPECT_EQ(inChild([] { return libaccess_test::checkFirstStageAlone(kFixtures); }), "");
}

TEST(Binder, RepeatedBindResolvesTheSameAddresses) {
  EXPECT_EQ(inChild([] { return libaccess_test::checkRepeatedBind(kFixtures); }), "");
}

TEST(Binder, EveryResolvedSlotHoldsTheAddressOfItsOwnName) {
  EXPECT_EQ(inChild([] { return libaccess_test::checkEverySlot(kFixtures); }), "");
}

TEST(Binder, NameTablesHaveTheirSizes) {
  EXPECT_EQ(setcard::controllerNames().base.count, 26u);
  EXPECT_EQ(setcard::controllerNames().extension.count, 8u);
  EXPECT_EQ(timecast::controllerNames().base.count, 29u);
  EXPECT_STREQ(setcard::controllerNames().base.entries[15].name, "PX_SendPicture");
  EXPECT_STREQ(timecast::controllerNames().base.entries[9].name, "PX_SetAutoPower");
  EXPECT_STREQ(timecast::controllerNames().base.entries[17].name, "PX_SendQRGFPic");
  EXPECT_STREQ(setcard::controllerNames().extension.entries[7].name, "PX_GetData100");
}

TEST(Binder, LibraryOnlyInTheCurrentDirectoryIsNotLoaded) {
  const std::string failures = inChild([] {
    std::ostringstream f;
    const testsupport::TempFolder dir("kt-cwd");
    // A library under a name that exists nowhere but in the current directory.
    const std::string planted = dir.file("libPanelcorePlanted.so");
    std::ifstream src(fixturePath("all"), std::ios::binary);
    std::ofstream dst(planted, std::ios::binary);
    dst << src.rdbuf();
    dst.close();
    const testsupport::ScopedWorkingFolder there(dir.path());
    unsetenv("LD_LIBRARY_PATH");
    void* h = libaccess::DynamicLibrary::loadByName("libPanelcorePlanted.so");
    if (h) f << " loaded the library from the current directory";
    if (libaccess::DynamicLibrary::loadFromFolder(".", "libPanelcorePlanted.so")) f << " accepted a relative folder";
    if (libaccess::DynamicLibrary::loadByName("./libPanelcorePlanted.so")) f << " accepted a relative path";
    return f.str();
  });
  EXPECT_EQ(failures, "");
}

TEST(Binder, ExecutableFolderIsAbsolute) {
  const std::string folder = libaccess::DynamicLibrary::executableFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.front(), '/');
  EXPECT_EQ(access((folder + "/libaccess_tests").c_str(), X_OK), 0);
}

}  // namespace
