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
    PROPERTIES LABELS ${ARG_LABEL} TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT "${KT_TEST_ENV}")
endfunction()

# kt_add_qtest(<target> LABEL <unit|gui|e2e> [TIMEOUT s]): a Qt Test binary as one CTest test.
function(kt_add_qtest target)
  cmake_parse_arguments(ARG "" "LABEL;TIMEOUT" "" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  add_test(NAME ${target} COMMAND ${target})
  set_tests_properties(${target} PROPERTIES LABELS ${ARG_LABEL} TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "${KT_TEST_ENV}")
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
