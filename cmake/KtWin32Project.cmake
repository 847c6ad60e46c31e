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
