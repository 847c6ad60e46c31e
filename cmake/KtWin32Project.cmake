# SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Included right after project() in the Windows cross build (see
# toolchain-mingw32.cmake): GoogleTest built from Debian's sources for the
# target, and Wine as the emulator through which CTest runs the test programs.
include_guard(GLOBAL)

# GoogleTest: Debian's googletest package ships the sources; no download.
set(KT_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources built for the target")
if(NOT EXISTS ${KT_GOOGLETEST_SOURCE_DIR}/CMakeLists.txt)
  message(FATAL_ERROR "No GoogleTest sources in ${KT_GOOGLETEST_SOURCE_DIR}: run scripts/setup-deps --windows")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
include(FetchContent)
# OVERRIDE_FIND_PACKAGE: the top-level find_package(GTest) takes these targets
# (GTest::gtest, GTest::gtest_main) instead of looking for installed ones.
FetchContent_Declare(GTest SOURCE_DIR ${KT_GOOGLETEST_SOURCE_DIR} SYSTEM OVERRIDE_FIND_PACKAGE)
FetchContent_MakeAvailable(GTest)

# The static Qt kit of scripts/qt-kit (which names its folder), once it has been
# built: the programs and their window tests are built only with it.
execute_process(COMMAND ${CMAKE_SOURCE_DIR}/scripts/qt-kit --path
  OUTPUT_VARIABLE KT_QT_KIT OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE kt_kit_rc)
if(kt_kit_rc EQUAL 0 AND EXISTS "${KT_QT_KIT}/kt-kit.done")
  set(KT_HAVE_QT_KIT ON)
  # The kit is a search root of its own (the find-root modes are ONLY), and the
  # host's Qt gives moc, rcc and uic of the same version.
  list(APPEND CMAKE_FIND_ROOT_PATH ${KT_QT_KIT})
  list(APPEND CMAKE_PREFIX_PATH ${KT_QT_KIT})
  set(QT_HOST_PATH /usr)
  execute_process(COMMAND dpkg-architecture -qDEB_BUILD_MULTIARCH
    OUTPUT_VARIABLE kt_build_multiarch OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(QT_HOST_PATH_CMAKE_DIR /usr/lib/${kt_build_multiarch}/cmake)
  message(STATUS "Qt kit for Windows: ${KT_QT_KIT}")
  # The offscreen platform plugin of the window tests reads fonts from one
  # folder: Wine's own (Tahoma) and Noto CJK for the Chinese captions.
  set(KT_WIN32_TEST_FONTS ${CMAKE_BINARY_DIR}/test-fonts)
  file(MAKE_DIRECTORY ${KT_WIN32_TEST_FONTS})
  file(GLOB kt_fonts /usr/share/wine/fonts/*.ttf /usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc)
  foreach(font ${kt_fonts})
    get_filename_component(name ${font} NAME)
    file(CREATE_LINK ${font} ${KT_WIN32_TEST_FONTS}/${name} SYMBOLIC)
  endforeach()
else()
  set(KT_HAVE_QT_KIT OFF)
  message(WARNING "No Qt kit for Windows at ${KT_QT_KIT}: the three programs are not built. "
    "scripts/setup-deps --windows builds it.")
endif()

# Wine with its own prefix in the build folder.
find_program(KT_WINE wine)
if(NOT KT_WINE)
  message(FATAL_ERROR "Wine is needed to run the Windows tests: run scripts/setup-deps --windows")
endif()
set(KT_WINE_RUN ${CMAKE_CURRENT_LIST_DIR}/wine-run)
set(KT_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
set(CMAKE_CROSSCOMPILING_EMULATOR ${KT_WINE_RUN} ${KT_WINEPREFIX})
if(NOT EXISTS ${KT_WINEPREFIX}/system.reg)
  message(STATUS "Creating the Wine prefix ${KT_WINEPREFIX}")
  execute_process(COMMAND ${KT_WINE_RUN} ${KT_WINEPREFIX} --init RESULT_VARIABLE kt_wine_rc)
  if(NOT kt_wine_rc EQUAL 0)
    message(FATAL_ERROR "Could not create the Wine prefix ${KT_WINEPREFIX}")
  endif()
endif()

# The shared prefix's resident process (cmake/wine-run) is started by a
# fixture before the first test that runs a Windows program there and ended
# after the last, so that Wine's services neither start nor stop inside a test
# and none of them holds a test's output pipe. Every test of this build
# requires the fixture (kt_uses_wine_prefix); `ctest -R` of one brings it along.
function(kt_add_wine_prefix_fixture)
  add_test(NAME wine_prefix.ResidentProcessStarts COMMAND ${KT_WINE_RUN} ${KT_WINEPREFIX} --start --shared)
  add_test(NAME wine_prefix.EndsWithEveryWindowsProcess COMMAND ${KT_WINE_RUN} ${KT_WINEPREFIX} --stop --shared)
  set_tests_properties(wine_prefix.ResidentProcessStarts PROPERTIES FIXTURES_SETUP wine_prefix TIMEOUT 120)
  set_tests_properties(wine_prefix.EndsWithEveryWindowsProcess PROPERTIES FIXTURES_CLEANUP wine_prefix TIMEOUT 120)
  # A test that ends "its" prefix with the shared one's name would end every
  # other test's programs: wine-run refuses that (status 2) while it is shared.
  add_test(NAME wine_prefix.RefusesAPlainStopWhileShared
    COMMAND sh -c "\"$1\" \"$2\" --stop; test $? -eq 2 && \"$1\" \"$2\" cmd /c exit" sh ${KT_WINE_RUN} ${KT_WINEPREFIX})
  set_tests_properties(wine_prefix.RefusesAPlainStopWhileShared PROPERTIES LABELS unit TIMEOUT 60
    FIXTURES_REQUIRED wine_prefix)
  set_property(GLOBAL APPEND PROPERTY KT_WINE_PREFIX_TESTS
    wine_prefix.ResidentProcessStarts wine_prefix.EndsWithEveryWindowsProcess wine_prefix.RefusesAPlainStopWhileShared)
endfunction()

# Once the whole tree has been read: a test added without kt_uses_wine_prefix
# could start Wine's services inside itself, so the configuration names it.
function(kt_check_wine_prefix_tests)
  get_property(marked GLOBAL PROPERTY KT_WINE_PREFIX_TESTS)
  set(pending ${CMAKE_SOURCE_DIR})
  set(unmarked "")
  while(pending)
    list(POP_FRONT pending dir)
    get_directory_property(subdirs DIRECTORY ${dir} SUBDIRECTORIES)
    list(APPEND pending ${subdirs})
    get_directory_property(tests DIRECTORY ${dir} TESTS)
    foreach(test IN LISTS tests)
      if(NOT test IN_LIST marked)
        list(APPEND unmarked ${test})
      endif()
    endforeach()
  endwhile()
  if(unmarked)
    message(FATAL_ERROR "Tests of the Windows build without kt_uses_wine_prefix(): ${unmarked}")
  endif()
endfunction()

# cardsim plays the cards of the end-to-end tests. It is a Linux program (it
# serves pseudo-terminals), built here for the build machine from the same
# sources, without Qt, and run beside Wine.
include(ExternalProject)
set(KT_HOST_DIR ${CMAKE_BINARY_DIR}/host)
set(KT_HOST_CARDSIM ${KT_HOST_DIR}/bin/cardsim)
ExternalProject_Add(host_cardsim
  SOURCE_DIR ${CMAKE_SOURCE_DIR}
  BINARY_DIR ${KT_HOST_DIR}
  CMAKE_ARGS -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKT_WITH_QT=OFF -DKT_BENCHMARKS=OFF
    -DCMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER}
  BUILD_COMMAND ${CMAKE_COMMAND} --build ${KT_HOST_DIR} --target cardsim
  BUILD_ALWAYS ON
  INSTALL_COMMAND "")

# kt_add_wine_e2e(<test> <script> <program>): an end-to-end test of a program
# under Wine on a private X display against cardsim.exe in the same prefix, as
# a rehearsal on Windows runs, with no Linux cardsim (the script sources
# scripts/lib/wine-session.sh). The test has a Wine prefix of its own, kept
# between runs, and leaves its screenshots and logs in e2e/<program>/.
function(kt_add_wine_e2e test script program)
  string(TOLOWER ${program} name)
  add_test(NAME ${test}
    COMMAND ${script} $<TARGET_FILE:cardsim> ${KT_WINE_RUN} ${CMAKE_BINARY_DIR}/wineprefix-e2e-${name}
      ${CMAKE_BINARY_DIR}/bin ${CMAKE_BINARY_DIR}/e2e/${name})
  set_tests_properties(${test} PROPERTIES LABELS e2e TIMEOUT 300 SKIP_RETURN_CODE 77)
  kt_uses_wine_prefix(${test})
endfunction()

# The demo's Windows run (scripts/demo --windows) as a test, checked as the
# Linux run is; added once the whole tree has been read.
function(kt_add_windows_demo_test)
  if(KT_WITH_QT)
    add_test(NAME demo_windows_runs_to_a_clean_summary
      COMMAND ${CMAKE_SOURCE_DIR}/dist/tests/demo-check ${CMAKE_SOURCE_DIR}/scripts/demo ${CMAKE_BINARY_DIR}/bin --windows)
    set_tests_properties(demo_windows_runs_to_a_clean_summary PROPERTIES LABELS "e2e;demo" TIMEOUT 300
      SKIP_RETURN_CODE 77)
    kt_uses_wine_prefix(demo_windows_runs_to_a_clean_summary)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL kt_add_windows_demo_test)
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL kt_add_wine_prefix_fixture)
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL kt_check_wine_prefix_tests)
