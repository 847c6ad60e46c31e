# SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Shared build settings and test registration for all modules.

set(KT_WARNING_FLAGS -Wall -Wextra -Wpedantic -Wno-unused-parameter)
if(KT_WERROR)
  list(APPEND KT_WARNING_FLAGS -Werror)
endif()
if(KT_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # GCC's flow analysis gives false "may be used uninitialized" reports inside
  # the standard library (std::regex, std::function) once sanitizers instrument it.
  list(APPEND KT_WARNING_FLAGS -Wno-maybe-uninitialized)
endif()

if(KT_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()

# Hardening: on Linux, the flags Debian builds its packages with (what
# `DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags` gives on amd64):
# fortified libc calls, stack protector, format checks, position-independent
# executables, read-only relocations bound at start (relro, BIND_NOW); and
# stack clash protection and control-flow protection, which Debian 13 adds. The
# Windows programs and Panelcore.dll get ASLR and DEP (--dynamicbase,
# --nxcompat; --high-entropy-va only means something to a 64-bit image).
# Not in the sanitizer and fuzz builds, whose runtimes do these checks their own way.
include(CMakeDependentOption)
cmake_dependent_option(KT_HARDEN "Build with the platform's hardening flags" ON "NOT KT_SANITIZE;NOT KT_FUZZ" OFF)
# Reproducible: the binaries hold no build path (the source and build folders
# map to "." and "build") and no time of the build, so two builds of one
# commit in different folders give the same bytes (scripts/package
# --check-reproducible). Debuggers then find the sources relative to the
# source folder.
option(KT_REPRODUCIBLE "Keep build paths and build times out of the binaries" ON)

if(KT_HARDEN)
  if(WIN32)
    add_link_options(LINKER:--dynamicbase LINKER:--nxcompat)
    if(CMAKE_SIZEOF_VOID_P EQUAL 8)
      add_link_options(LINKER:--high-entropy-va)
    endif()
  else()
    add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security -Wdate-time
      $<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>)
    # What Debian's next release adds to them: stack clash protection, and on
    # x86 the control-flow marks for processors that enforce them (they take
    # effect once every object of a program has them; Debian 12's C start
    # files do not, so hardening-check reports no control-flow protection yet).
    add_compile_options(-fstack-clash-protection)
    if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|i.86)$")
      add_compile_options(-fcf-protection)
    endif()
    add_link_options(LINKER:-z,relro LINKER:-z,now)
    # -pie on every executable (CMAKE_POSITION_INDEPENDENT_CODE gives -fPIE).
    include(CheckPIESupported)
    check_pie_supported()
  endif()
endif()
if(KT_REPRODUCIBLE)
  # The last matching map wins: the build folder, when it lies in the source
  # folder, maps to "build".
  add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}=. -ffile-prefix-map=${CMAKE_BINARY_DIR}=build)
  if(WIN32)
    add_link_options(LINKER:--no-insert-timestamp)
  endif()
endif()

# Target names of a module: <module>_core is its part without Qt (also built
# for Windows without the Qt kit); <module>_lib its windows; <module>_testing its
# test doubles and helpers, linked only by tests and benchmarks; other parts are
# named for what they hold (setcard_pictures, signbeacon_records).

# kt_module_include(<target> <module>): the target's public include path, which
# holds its own module folder and nothing else, so that its headers are
# "<module>/...". A source reaches another module's headers only by linking
# that module. (The folder is a link in the build tree to the module's folder.)
function(kt_module_include target module)
  set(root ${CMAKE_BINARY_DIR}/include/${module})
  if(NOT IS_SYMLINK ${root}/${module})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${module} ${root}/${module} SYMBOLIC)
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()

# kt_header_folder(<target> [SYSTEM] <folder>...): an include path to headers
# that are no module's: generated ones (the version header) and copies of
# other projects' headers (SYSTEM: their warnings are not ours). A folder of
# the source tree is refused, so that our own headers come only through
# kt_module_include. These two functions are the only places that set include
# paths (include_layers checks the CMake files).
function(kt_header_folder target)
  cmake_parse_arguments(ARG "SYSTEM" "" "" ${ARGN})
  foreach(folder ${ARG_UNPARSED_ARGUMENTS})
    cmake_path(IS_PREFIX CMAKE_SOURCE_DIR "${folder}" NORMALIZE in_source)
    cmake_path(IS_PREFIX CMAKE_BINARY_DIR "${folder}" NORMALIZE in_build)
    if(in_source AND NOT in_build)
      message(FATAL_ERROR "kt_header_folder(${target}): ${folder} lies in the source tree; "
                          "a module's headers come through kt_module_include")
    endif()
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    set(scope INTERFACE)
  else()
    set(scope PUBLIC)
  endif()
  if(ARG_SYSTEM)
    target_include_directories(${target} SYSTEM ${scope} ${ARG_UNPARSED_ARGUMENTS})
  else()
    target_include_directories(${target} ${scope} ${ARG_UNPARSED_ARGUMENTS})
  endif()
endfunction()

# kt_warnings(<target>): our own warning policy for a target of ours.
function(kt_warnings target)
  target_compile_options(${target} PRIVATE ${KT_WARNING_FLAGS})
endfunction()

# Environment every test starts with; tests that start programs also make their
# own temporary XDG_RUNTIME_DIR, XDG_CONFIG_HOME and PANELCORE_PORTS.
set(KT_TEST_ENV
  "QT_QPA_PLATFORM=offscreen"
  "ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1"
  "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1"
  "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/cmake/lsan.supp:print_suppressions=0")
if(KT_WIN32_TEST_FONTS)
  list(APPEND KT_TEST_ENV "QT_QPA_FONTDIR=Z:${KT_WIN32_TEST_FONTS}")
endif()

# kt_uses_wine_prefix(<test>...): in the Windows build, the tests need the
# fixture that keeps the shared Wine prefix's resident process up around them
# (cmake/KtWin32Project.cmake); every test there is registered through it.
# Elsewhere it does nothing.
set(KT_WINE_PREFIX_FIXTURE "")
if(WIN32)
  set(KT_WINE_PREFIX_FIXTURE FIXTURES_REQUIRED wine_prefix)
endif()
function(kt_uses_wine_prefix)
  if(WIN32)
    set_tests_properties(${ARGN} PROPERTIES ${KT_WINE_PREFIX_FIXTURE})
    set_property(GLOBAL APPEND PROPERTY KT_WINE_PREFIX_TESTS ${ARGN})
  endif()
endfunction()

# kt_add_gtest(<target> LABEL <unit|gui|e2e> [TIMEOUT s]): one CTest test per GoogleTest case.
function(kt_add_gtest target)
  cmake_parse_arguments(ARG "" "LABEL;TIMEOUT" "" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 60)
  endif()
  include(GoogleTest)
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${ARG_LABEL} TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT "${KT_TEST_ENV}" ${KT_WINE_PREFIX_FIXTURE})
endfunction()

# kt_add_qtest(<target> LABEL <unit|gui|e2e> [TIMEOUT s]): a Qt Test binary as one CTest test.
function(kt_add_qtest target)
  cmake_parse_arguments(ARG "" "LABEL;TIMEOUT" "" ${ARGN})
  if(WIN32)
    # The static kit links only the default platform plugin (windows); the
    # tests run on the offscreen one under Wine.
    qt_import_plugins(${target} INCLUDE Qt6::QOffscreenIntegrationPlugin)
  endif()
  kt_add_qtest_run(${target} NAME ${target} LABEL ${ARG_LABEL} TIMEOUT ${ARG_TIMEOUT})
endfunction()

# kt_add_qtest_run(<target> NAME name LABEL label [TIMEOUT s] [ENV var=value...] [ARGS arg...]):
# a run of a Qt Test binary, with its own environment and arguments (test
# functions, function:tag); under Wine through cmake/wine-qtest.
function(kt_add_qtest_run target)
  cmake_parse_arguments(ARG "" "NAME;LABEL;TIMEOUT" "ENV;ARGS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  if(WIN32)
    add_test(NAME ${ARG_NAME}
      COMMAND ${CMAKE_SOURCE_DIR}/cmake/wine-qtest ${KT_WINEPREFIX} $<TARGET_FILE:${target}> ${ARG_ARGS})
  else()
    add_test(NAME ${ARG_NAME} COMMAND ${target} ${ARG_ARGS})
  endif()
  set(environment ${KT_TEST_ENV} ${ARG_ENV})
  set_tests_properties(${ARG_NAME} PROPERTIES LABELS ${ARG_LABEL} TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "${environment}")
  kt_uses_wine_prefix(${ARG_NAME})
endfunction()

# Fuzz build (clang): every library of ours is instrumented for coverage and
# checked by AddressSanitizer and UndefinedBehaviorSanitizer.
if(KT_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# kt_add_fuzzer(<name> SOURCES ... LIBS ...): a libFuzzer target with its seed
# corpus in fuzz/corpus/<name>, and a short CTest run over that corpus (label fuzz).
function(kt_add_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  kt_warnings(${name})
  add_dependencies(fuzz_all ${name})
  add_test(NAME ${name}_short
    COMMAND ${CMAKE_SOURCE_DIR}/fuzz/run-short $<TARGET_FILE:${name}> ${CMAKE_SOURCE_DIR}/fuzz/corpus/${name} 15)
  set_tests_properties(${name}_short PROPERTIES LABELS fuzz TIMEOUT 120 ENVIRONMENT "${KT_TEST_ENV}")
endfunction()

# kt_program(<target> DESCRIPTION text [ICON name] [CONSOLE] [DLLS name...]): what a program of
# the suite gets. On every system: the version header (cmake/KtVersion.cmake).
# As a Windows executable also: the GUI subsystem (unless CONSOLE), its icon
# (made from dist/icons/hicolor/*/apps/<name>.png), a version resource and a
# manifest (common controls 6, per-monitor DPI awareness), and a stripped
# image, with a test that checks them and that it imports only system DLLs and
# the DLLS named. A shared library (our Panelcore.dll) gets the version
# resource, whose description Explorer shows, and the stripped image and the
# test, without icon or manifest.
function(kt_program target)
  cmake_parse_arguments(ARG "CONSOLE" "DESCRIPTION;ICON" "DLLS" ${ARGN})
  # The version header (kt5200_version.h) of its --version and version resource.
  target_link_libraries(${target} PRIVATE kt_version)
  if(NOT WIN32)
    return()
  endif()
  get_target_property(type ${target} TYPE)
  set(KT_PROGRAM ${target})
  set(KT_DESCRIPTION "${ARG_DESCRIPTION}")
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}-resources)
  set(rc_depends ${KT_VERSION_HEADER})
  if(type STREQUAL "SHARED_LIBRARY")
    set(kind dll)
    set(KT_FILE_NAME ${target}.dll)
    set(KT_FILE_TYPE VFT_DLL)
  else()
    set(kind gui)
    if(ARG_CONSOLE)
      set(kind console)
    else()
      set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON)
    endif()
    set(KT_FILE_NAME ${target}.exe)
    set(KT_FILE_TYPE VFT_APP)
    set(KT_MANIFEST_FILE ${out}/${target}.manifest)
    configure_file(${CMAKE_SOURCE_DIR}/dist/windows/program.manifest.in ${KT_MANIFEST_FILE} @ONLY)
    list(APPEND rc_depends ${KT_MANIFEST_FILE})
    set(KT_MANIFEST_LINE "1 24 \"${KT_MANIFEST_FILE}\"")
  endif()
  if(ARG_ICON)
    find_program(KT_CONVERT convert REQUIRED)
    set(KT_ICON_FILE ${out}/${target}.ico)
    set(pngs)
    foreach(size 16 24 32 48 64 128 256)
      list(APPEND pngs ${CMAKE_SOURCE_DIR}/dist/icons/hicolor/${size}x${size}/apps/${ARG_ICON}.png)
    endforeach()
    add_custom_command(OUTPUT ${KT_ICON_FILE}
      COMMAND ${KT_CONVERT} ${pngs} ${KT_ICON_FILE}
      DEPENDS ${pngs}
      COMMENT "Icon of ${KT_FILE_NAME}")
    list(APPEND rc_depends ${KT_ICON_FILE})
    set(KT_ICON_LINE "1 ICON \"${KT_ICON_FILE}\"")
  endif()
  configure_file(${CMAKE_SOURCE_DIR}/dist/windows/program.rc.in ${out}/${target}.rc @ONLY)
  set_source_files_properties(${out}/${target}.rc PROPERTIES OBJECT_DEPENDS "${rc_depends}")
  target_sources(${target} PRIVATE ${out}/${target}.rc)
  target_link_options(${target} PRIVATE -s)
  # The built file as a user's machine sees it (DLLs: those it may import
  # besides the system's own).
  add_test(NAME ${target}.IsAStrippedWindowsProgramWithItsResources
    COMMAND sh ${CMAKE_SOURCE_DIR}/dist/windows/check-program $<TARGET_FILE:${target}> ${KT_WINEPREFIX} ${kind}
      "${ARG_DESCRIPTION}" ${ARG_DLLS})
  set_tests_properties(${target}.IsAStrippedWindowsProgramWithItsResources PROPERTIES LABELS unit TIMEOUT 60)
  kt_uses_wine_prefix(${target}.IsAStrippedWindowsProgramWithItsResources)
endfunction()
