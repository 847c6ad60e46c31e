// The binder over real shared libraries that export different sets of names.
#include "libaccess/Binder.h"
#include "libaccess/tests/BinderCases.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace {

using libaccess::LibraryBinder;
using libaccess::Program;
using libaccess_test::BindCase;

std::string fixtureFolder(const std::string& variant) { return std::string(KT_FIXTURE_DIR) + "/" + variant; }
std::string fixturePath(const std::string& variant) { return fixtureFolder(variant) + "/libPanelcore.so"; }

bool isLoaded(const std::string& path) {
  void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (h) dlclose(h);
  return h != nullptr;
}

bool tableIsEmpty(const libaccess::EntryTable& table) {
  static const libaccess::EntryTable empty{};
  return std::memcmp(&table, &empty, sizeof table) == 0;
}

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
  for (Program program : {Program::Setcard, Program::Timecast}) {
    const bool expected = program == Program::Setcard ? c.setcardBinds : c.timecastBinds;
    const char* who = program == Program::Setcard ? "Setcard" : "Timecast";
    const std::string failures = inChild([&] {
      std::ostringstream f;
      char logName[] = "/tmp/kt-unload-XXXXXX";
      const int fd = mkstemp(logName);
      close(fd);
      setenv("FIXTURE_UNLOAD_LOG", logName, 1);

      LibraryBinder binder(program, fixtureFolder(c.variant));
      const bool bound = binder.BindControllerLibrary();
      if (bound != expected) f << " bind returned " << bound;
      if (bound) {
        if (!binder.handle()) f << " bound with a null handle";
        if (reinterpret_cast<void*>(binder.entries().PX_ComInitial) != dlsym(binder.handle(), "PX_ComInitial"))
          f << " PX_ComInitial slot is not the library's address";
        if (!isLoaded(fixturePath(c.variant))) f << " bound library is not loaded";
      } else {
        if (binder.handle()) f << " refused bind left a handle";
        if (!tableIsEmpty(binder.entries())) f << " refused bind left callable entries";
        if (isLoaded(fixturePath(c.variant))) f << " refused library is still loaded";
        std::ifstream log(logName);
        std::string line;
        std::getline(log, line);
        if (line != c.variant) f << " no unload recorded (got '" << line << "')";
      }
      unlink(logName);
      return f.str();
    });
    EXPECT_EQ(failures, "") << who << " over " << c.variant;
  }
}

INSTANTIATE_TEST_SUITE_P(Variants, BindOverFixtures, ::testing::ValuesIn(libaccess_test::kBindCases),
                         [](const auto& info) { return libaccess_test::caseName(info.param); });

TEST(Binder, NoLibraryInTheFolderFailsWithAnEmptyTable) {
  char dir[] = "/tmp/kt-empty-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  for (Program program : {Program::Setcard, Program::Timecast}) {
    LibraryBinder binder(program, dir);
    EXPECT_FALSE(binder.BindControllerLibrary());
    EXPECT_EQ(binder.handle(), nullptr);
    EXPECT_TRUE(tableIsEmpty(binder.entries()));
  }
  rmdir(dir);
}

TEST(Binder, SetcardFirstStageAloneAcceptsALibraryWithoutAnExtensionName) {
  // The refusal of the same library by the full bind, and its unload, is a row
  // of the table above.
  const std::string failures = inChild([] {
    std::ostringstream f;
    LibraryBinder binder(Program::Setcard, fixtureFolder("no-getdata100"));
    if (!binder.LoadControllerLibrary()) f << " first stage failed";
    if (!binder.entries().PX_ComInitial) f << " first stage left PX_ComInitial empty";
    if (binder.entries().PX_GetSysConfig) f << " first stage resolved an extension name";
    if (!binder.handle()) f << " first stage left no handle";
    return f.str();
  });
  EXPECT_EQ(failures, "");
}

TEST(Binder, RepeatedBindResolvesTheSameAddresses) {
  const std::string failures = inChild([] {
    std::ostringstream f;
    LibraryBinder binder(Program::Setcard, fixtureFolder("all"));
    if (!binder.BindControllerLibrary()) f << " first bind failed";
    const libaccess::EntryTable first = binder.entries();
    const void* firstHandle = binder.handle();
    if (!binder.BindControllerLibrary()) f << " second bind failed";
    if (std::memcmp(&first, &binder.entries(), sizeof first) != 0) f << " addresses differ";
    if (binder.handle() != firstHandle) f << " handle differs";
    return f.str();
  });
  EXPECT_EQ(failures, "");
}

TEST(Binder, EveryResolvedSlotHoldsTheAddressOfItsOwnName) {
  const std::string failures = inChild([] {
    std::ostringstream f;
    LibraryBinder setcard(Program::Setcard, fixtureFolder("all"));
    LibraryBinder timecast(Program::Timecast, fixtureFolder("all"));
    if (!setcard.BindControllerLibrary() || !timecast.BindControllerLibrary()) return std::string(" bind failed");
    struct Check {
      const LibraryBinder& binder;
      libaccess::NameTable table;
    };
    for (const Check& c : {Check{setcard, libaccess::setcardBaseTable()}, Check{setcard, libaccess::setcardExtensionTable()},
                           Check{timecast, libaccess::timecastTable()}})
      for (std::size_t i = 0; i < c.table.count; ++i)
        if (libaccess::slotAddress(c.binder.entries(), c.table.entries[i]) != dlsym(c.binder.handle(), c.table.entries[i].name))
          f << " " << c.table.entries[i].name;
    return f.str();
  });
  EXPECT_EQ(failures, "");
}

TEST(Binder, NameTablesHaveTheirSizes) {
  EXPECT_EQ(libaccess::setcardBaseTable().count, 26u);
  EXPECT_EQ(libaccess::setcardExtensionTable().count, 8u);
  EXPECT_EQ(libaccess::timecastTable().count, 29u);
  EXPECT_STREQ(libaccess::setcardBaseTable().entries[15].name, "PX_SendPicture");
  EXPECT_STREQ(libaccess::timecastTable().entries[9].name, "PX_SetAutoPower");
  EXPECT_STREQ(libaccess::timecastTable().entries[17].name, "PX_SendQRGFPic");
  EXPECT_STREQ(libaccess::setcardExtensionTable().entries[7].name, "PX_GetData100");
}

TEST(Binder, LibraryOnlyInTheCurrentDirectoryIsNotLoaded) {
  const std::string failures = inChild([] {
    std::ostringstream f;
    char dir[] = "/tmp/kt-cwd-XXXXXX";
    if (!mkdtemp(dir)) return std::string(" mkdtemp failed");
    // A library under a name that exists nowhere but in the current directory.
    const std::string planted = std::string(dir) + "/libPanelcorePlanted.so";
    std::ifstream src(fixturePath("all"), std::ios::binary);
    std::ofstream dst(planted, std::ios::binary);
    dst << src.rdbuf();
    dst.close();
    if (chdir(dir) != 0) return std::string(" chdir failed");
    unsetenv("LD_LIBRARY_PATH");
    void* h = libaccess::DynamicLibrary::loadByName("libPanelcorePlanted.so");
    if (h) f << " loaded the library from the current directory";
    if (libaccess::DynamicLibrary::loadFromFolder(".", "libPanelcorePlanted.so")) f << " accepted a relative folder";
    if (libaccess::DynamicLibrary::loadByName("./libPanelcorePlanted.so")) f << " accepted a relative path";
    unlink(planted.c_str());
    rmdir(dir);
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
