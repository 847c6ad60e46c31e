# SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
# SPDX-License-Identifier: GPL-3.0-or-later
#
# The layers as an allow-list: for each folder of the tree, the folders whose
# headers it may include and how much of Qt it may use. Reads every #include
# line of the tree's C and C++ sources and every CMake file's include paths,
# and fails on anything the list does not allow. Run by CTest (include_layers;
# cmake/tests/planted-lines.cmake plants refused lines in a copy of the tree):
#   cmake -DROOT=<source folder> -DQT_HEADERS=<Qt's include folder> -P check-layers.cmake
#
# How an include is read:
#   "x/y.h"   the file beside the including file if there is one (as the
#             compiler looks first), else the tree's x/y.h; a name that is
#             neither is refused.
#   "y.h"     a bare include: a file in the including file's own folder, or a
#             generated header (kt5200_version.h; the file's own .moc). Any
#             other is refused, whatever include folder might find it.
#   <x/y.h>   one of ours when the tree has x/y.h, checked as above; else a
#             system or Qt header.
# A Qt header is a name in one of the installed Qt's module folders (<QString>,
# <qstring.h>, <QtCore>, <QtCore/QString>), or any <Qt.../...>. A Widgets
# header is one of the Widgets modules' (QtWidgets, Qt*Widgets, QtPrintSupport)
# that no other module has: <QtWidgets>, <QWidget>, <QApplication>,
# <qwidget.h>, <QtWidgets/QWidget> all are; <qaction.h>, which Qt Gui has
# too, is not.

cmake_minimum_required(VERSION 3.25)

if(NOT ROOT OR NOT QT_HEADERS)
  message(FATAL_ERROR "usage: cmake -DROOT=<source folder> -DQT_HEADERS=<Qt's include folder> -P check-layers.cmake")
endif()
if(NOT IS_DIRECTORY ${QT_HEADERS}/QtCore OR NOT IS_DIRECTORY ${QT_HEADERS}/QtWidgets)
  message(FATAL_ERROR "${QT_HEADERS} holds no QtCore and QtWidgets folders: the check needs Qt's list of headers")
endif()

# ---------------------------------------------------------------------------
# The allow-list.
#   kt_rule(<folder> <Qt> [<folder it may include>...])
# <Qt> is none (no Qt header), qt (Qt without Widgets) or widgets. A folder
# always includes its own files. Its posix/ and windows/ sub-folders, which
# hold one system's bodies, follow its rule. Two entries are not folders:
#   libaccess:layout  the controller library's contract, the headers of the
#                     libaccess_layout target (libaccess/CMakeLists.txt):
#                     function types, export names, byte layouts, the
#                     controller's facts; everything else in libaccess/ is
#                     the binder
#   kt_version        the generated version header (cmake/KtVersion.cmake)
# What the list itself must keep (checked below, before any file is read):
# every folder it names has a rule; production code (any folder but tests/
# and testing/) never includes tests/ or testing/; a folder includes no folder
# that uses more of Qt than it may itself.

set(kt_folders "")
macro(kt_rule folder qt)
  string(MAKE_C_IDENTIFIER "${folder}" kt_id)
  list(APPEND kt_folders ${folder})
  set(kt_qt_${kt_id} ${qt})
  set(kt_may_${kt_id} ${ARGN})
endmacro()

# The controller library's interface and binder.
kt_rule(libaccess:layout   none)
kt_rule(libaccess          none    libaccess:layout)
# The stand-in library: its wire codec (also cardsim's), its public C header
# (panelcore/Panelcore.h), its inner parts.
kt_rule(panelcore/wire     none    libaccess:layout)
kt_rule(panelcore          none    libaccess:layout)
kt_rule(panelcore/src      none    panelcore panelcore/wire libaccess:layout)
# The card simulator.
kt_rule(cardsim/core       none    panelcore/wire libaccess:layout)
kt_rule(cardsim            none    cardsim/core kt_version)
# The platform layer.
kt_rule(platform/core      none)
kt_rule(platform           widgets platform/core)
# The tools: the widget-free parts (core/, pictures/), then the windows.
kt_rule(setcard/core       none    libaccess libaccess:layout platform/core)
kt_rule(setcard/pictures   qt      setcard/core libaccess libaccess:layout platform/core)
kt_rule(setcard            widgets setcard/core setcard/pictures libaccess libaccess:layout platform platform/core kt_version)
kt_rule(timecast/core      none    libaccess libaccess:layout platform/core)
kt_rule(timecast           widgets timecast/core libaccess libaccess:layout platform platform/core kt_version)
kt_rule(signbeacon/core    qt      libaccess:layout platform/core)
kt_rule(signbeacon         widgets signbeacon/core libaccess:layout platform platform/core kt_version)
# kt5200: the tools' widget-free parts, never a window.
kt_rule(cli                qt      libaccess libaccess:layout panelcore/wire platform/core
                                   setcard/core setcard/pictures timecast/core signbeacon/core kt_version)

# Test helpers (testing/) and tests (tests/). Tests may use other modules'
# helpers (never another tool's); the binder's and the library's tests bind
# with the tools' name tables (setcard/core, timecast/core).
# testsupport is the test-support module every test and helper may use (no Qt, nothing
# of ours below it); it counts as test code.
kt_rule(testsupport        none)
kt_rule(testsupport/tests  none    testsupport)
kt_rule(libaccess/testing  none    libaccess libaccess:layout testsupport)
kt_rule(libaccess/tests    none    libaccess libaccess:layout libaccess/testing setcard/core timecast/core testsupport)
kt_rule(panelcore/tests    none    panelcore panelcore/src panelcore/wire libaccess libaccess:layout
                                   cardsim/testing setcard/core timecast/core testsupport)
kt_rule(cardsim/testing    none    panelcore/wire libaccess:layout testsupport)
kt_rule(cardsim/tests      none    cardsim/core cardsim/testing panelcore/wire libaccess:layout testsupport)
kt_rule(platform/testing   widgets platform platform/core testsupport)
kt_rule(platform/tests     widgets platform platform/core platform/testing testsupport)
kt_rule(setcard/tests      widgets setcard setcard/core setcard/pictures libaccess libaccess:layout libaccess/testing
                                   platform platform/core platform/testing cardsim/testing testsupport)
kt_rule(timecast/testing   widgets timecast timecast/core platform platform/core testsupport)
kt_rule(timecast/tests     widgets timecast timecast/core timecast/testing libaccess libaccess:layout libaccess/testing
                                   platform platform/core platform/testing cardsim/testing testsupport)
kt_rule(signbeacon/testing widgets signbeacon signbeacon/core libaccess:layout platform platform/core platform/testing
                                   testsupport)
kt_rule(signbeacon/tests   widgets signbeacon signbeacon/core signbeacon/testing libaccess:layout
                                   platform platform/core platform/testing cardsim/testing testsupport)
kt_rule(cli/tests          qt      cli libaccess libaccess:layout panelcore/wire platform/core setcard/core
                                   setcard/pictures timecast/core signbeacon/core cardsim/testing testsupport)

# Above everything: the fuzz targets drive production code; the benchmarks
# also use the test helpers (and, until it has a home among them, panelcore's
# TestSupport.h).
set(kt_production "")
set(kt_helpers "")
foreach(folder ${kt_folders})
  if(folder MATCHES "(/testing|^testsupport)$")
    list(APPEND kt_helpers ${folder})
  elseif(NOT folder MATCHES "/tests$")
    list(APPEND kt_production ${folder})
  endif()
endforeach()
kt_rule(fuzz               widgets ${kt_production})
kt_rule(bench              widgets ${kt_production} ${kt_helpers} panelcore/tests)
kt_rule(kt_version         none)

# Lines the list refuses that stay until the code they need has a place of
# its own: <file>|<include> for a C++ include, <file>|<word on the line> for
# an include path in a CMake file. A listed line that is gone fails the check,
# so that the list shrinks with the tree. (-DKT_PENDING=<row> adds a row: the
# check's own test shows with it that a row whose line is gone is refused.)
set(kt_pending ${KT_PENDING})

# The generated headers a bare include may name, and the entry they stand for.
set(kt_generated_kt5200_version.h kt_version)

# ---------------------------------------------------------------------------
# The list's own consistency.

set(kt_levels none qt widgets)
function(kt_level folder out)
  string(MAKE_C_IDENTIFIER "${folder}" id)
  list(FIND kt_levels "${kt_qt_${id}}" level)
  set(${out} ${level} PARENT_SCOPE)
endfunction()

function(kt_is_test_code folder out)
  if(folder MATCHES "(/(tests|testing)|^testsupport)$")
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

foreach(folder ${kt_folders})
  string(MAKE_C_IDENTIFIER "${folder}" id)
  kt_level(${folder} level)
  if(level LESS 0)
    message(FATAL_ERROR "the rule of ${folder} gives Qt as \"${kt_qt_${id}}\", not none, qt or widgets")
  endif()
  kt_is_test_code(${folder} test_code)
  foreach(other ${kt_may_${id}})
    if(NOT other IN_LIST kt_folders)
      message(FATAL_ERROR "the rule of ${folder} names ${other}, which has no rule")
    endif()
    kt_is_test_code(${other} other_test_code)
    if(other_test_code AND NOT test_code AND NOT folder MATCHES "^(bench|fuzz)$")
      message(FATAL_ERROR "the rule of ${folder}, production code, names test code (${other})")
    endif()
    kt_level(${other} other_level)
    if(other_level GREATER level)
      message(FATAL_ERROR "the rule of ${folder} (Qt: ${kt_qt_${id}}) names ${other}, which uses more of Qt")
    endif()
  endforeach()
endforeach()

# ---------------------------------------------------------------------------
# What the tree has.

# The headers of libaccess_layout.
file(READ ${ROOT}/libaccess/CMakeLists.txt kt_text)
string(REGEX MATCHALL "(add_library|target_sources)\\([ \t\r\n]*libaccess_layout[ \t\r\n][^)]*\\)" kt_calls "${kt_text}")
string(REGEX MATCHALL "[A-Za-z0-9_./-]+\\.h" kt_names "${kt_calls}")
set(kt_layout_headers "")
foreach(name ${kt_names})
  list(APPEND kt_layout_headers libaccess/${name})
endforeach()
if(NOT kt_layout_headers)
  message(FATAL_ERROR "libaccess/CMakeLists.txt names no header of libaccess_layout")
endif()

# Qt's headers, by module folder. A name that a module without Widgets has
# too resolves there when Widgets is not on the include path, so it counts as
# plain Qt.
file(GLOB kt_qt_modules RELATIVE ${QT_HEADERS} ${QT_HEADERS}/Qt*)
set(kt_widgets_modules "")
set(kt_plain_modules "")
foreach(module ${kt_qt_modules})
  if(IS_DIRECTORY ${QT_HEADERS}/${module})
    if(module MATCHES "^Qt([A-Za-z]*Widgets|PrintSupport)$")
      list(APPEND kt_widgets_modules ${module})
      set(kt_qtmodule_${module} widgets)
    else()
      list(APPEND kt_plain_modules ${module})
      set(kt_qtmodule_${module} qt)
    endif()
  endif()
endforeach()
foreach(module ${kt_widgets_modules} ${kt_plain_modules})
  file(GLOB names LIST_DIRECTORIES false RELATIVE ${QT_HEADERS}/${module} ${QT_HEADERS}/${module}/*)
  foreach(name ${names})
    set(kt_qtname_${name} ${kt_qtmodule_${module}})
  endforeach()
endforeach()

# What Qt an angle include names: widgets, qt or nothing. (Macros, not
# functions: they run for every include, and a function's scope costs.)
macro(kt_qt_kind name out)
  set(${out} "")
  if("${name}" MATCHES "^([^/]+)/")
    set(kt_first ${CMAKE_MATCH_1})
    if(DEFINED kt_qtmodule_${kt_first})
      set(${out} ${kt_qtmodule_${kt_first}})
    elseif(kt_first MATCHES "^Qt[A-Z][A-Za-z]*Widgets$")
      set(${out} widgets)
    elseif(kt_first MATCHES "^Qt[A-Z]")
      set(${out} qt)
    endif()
  elseif(DEFINED kt_qtname_${name})
    set(${out} ${kt_qtname_${name}})
  endif()
endmacro()

# The entry of the list a file of the tree belongs to.
macro(kt_entry_of path out)
  if("${path}" IN_LIST kt_layout_headers)
    set(${out} libaccess:layout)
  else()
    get_filename_component(${out} "${path}" DIRECTORY)
    string(REGEX REPLACE "/(posix|windows)$" "" ${out} "${${out}}")
  endif()
endmacro()

# The folders at the top that hold the tree's files (not build folders).
file(GLOB kt_top LIST_DIRECTORIES true RELATIVE ${ROOT} ${ROOT}/*)
set(kt_top_folders "")
foreach(entry ${kt_top})
  if(IS_DIRECTORY ${ROOT}/${entry} AND NOT entry MATCHES "^(\\.|build)" AND NOT EXISTS ${ROOT}/${entry}/CMakeCache.txt)
    list(APPEND kt_top_folders ${entry})
  endif()
endforeach()

set(kt_failures "")
set(kt_pending_seen "")
function(kt_refuse file text why)
  list(APPEND kt_failures "${file}: ${text} -- ${why}")
  set(kt_failures "${kt_failures}" PARENT_SCOPE)
endfunction()

# ---------------------------------------------------------------------------
# The includes of the C and C++ sources.

set(kt_sources "")
foreach(folder ${kt_top_folders})
  file(GLOB_RECURSE found RELATIVE ${ROOT}
    ${ROOT}/${folder}/*.h ${ROOT}/${folder}/*.hpp ${ROOT}/${folder}/*.c ${ROOT}/${folder}/*.cc ${ROOT}/${folder}/*.cpp)
  list(APPEND kt_sources ${found})
endforeach()

foreach(source ${kt_sources})
  kt_entry_of(${source} entry)
  string(MAKE_C_IDENTIFIER "${entry}" id)
  if(NOT DEFINED kt_qt_${id})
    kt_refuse(${source} "(the file)" "no rule for the folder ${entry} in the allow-list (cmake/check-layers.cmake)")
    continue()
  endif()
  kt_level(${entry} level)
  kt_is_test_code(${entry} test_code)
  get_filename_component(folder ${source} DIRECTORY)
  get_filename_component(base ${source} NAME_WE)
  file(STRINGS ${ROOT}/${source} lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line ${lines})
    string(STRIP "${line}" line)
    if(line MATCHES "^#[ \t]*include[ \t]*<[a-z0-9_]+>")
      continue()  # the C++ library's own (no Qt header is spelt so)
    elseif(line MATCHES "^#[ \t]*include[ \t]*<([^>]+)>")
      set(kind angle)
    elseif(line MATCHES "^#[ \t]*include[ \t]*\"([^\"]+)\"")
      set(kind quoted)
    else()
      kt_refuse(${source} "${line}" "an include the check cannot read (a macro or include_next): name the header")
      continue()
    endif()
    set(name "${CMAKE_MATCH_1}")
    string(REGEX MATCH "^[^/]+" first "${name}")

    set(resolved "")
    set(other "")
    if(kind STREQUAL "quoted" AND EXISTS ${ROOT}/${folder}/${name} AND NOT IS_DIRECTORY ${ROOT}/${folder}/${name})
      get_filename_component(absolute ${ROOT}/${folder}/${name} ABSOLUTE)
      file(RELATIVE_PATH resolved ${ROOT} ${absolute})
      if(resolved MATCHES "^\\.\\./")
        kt_refuse(${source} "${line}" "a header outside the tree")
        continue()
      endif()
    elseif(NOT name MATCHES "/" AND kind STREQUAL "quoted")
      if(DEFINED kt_generated_${name})
        set(other ${kt_generated_${name}})
      elseif(name STREQUAL "${base}.moc" OR name STREQUAL "moc_${base}.cpp")
        if(level EQUAL 0)
          kt_refuse(${source} "${line}" "moc output in ${entry}, a folder without Qt")
        endif()
        continue()
      elseif("${source}|${name}" IN_LIST kt_pending)
        list(APPEND kt_pending_seen "${source}|${name}")
        continue()
      else()
        kt_refuse(${source} "${line}" "a bare include names a file of its own folder, and ${folder}/ has no ${name} (name another folder's header with its folder)")
        continue()
      endif()
    elseif(first IN_LIST kt_top_folders AND EXISTS ${ROOT}/${name} AND NOT IS_DIRECTORY ${ROOT}/${name})
      set(resolved ${name})
    elseif(kind STREQUAL "quoted")
      kt_refuse(${source} "${line}" "names no file of the tree (a quoted include is one of ours; others' headers go in <>)")
      continue()
    else()
      # A system or Qt header.
      kt_qt_kind("${name}" qt)
      if(qt AND level EQUAL 0)
        kt_refuse(${source} "${line}" "a Qt header in ${entry}, a folder without Qt")
      elseif(qt STREQUAL "widgets" AND level EQUAL 1)
        kt_refuse(${source} "${line}" "a Qt Widgets header in ${entry}, a folder with Qt but without Widgets")
      endif()
      continue()
    endif()

    if(resolved)
      kt_entry_of(${resolved} other)
    endif()
    if(other STREQUAL entry OR other IN_LIST kt_may_${id})
      continue()
    endif()
    kt_is_test_code("${other}" other_test_code)
    string(REPLACE ";" " " may "${kt_may_${id}}")
    if(other_test_code AND NOT test_code)
      kt_refuse(${source} "${line}" "production code includes test code, ${other} (${entry} may include: ${may})")
    else()
      kt_refuse(${source} "${line}" "${entry} may not include ${other} (${entry} may include: ${may})")
    endif()
  endforeach()
endforeach()

# ---------------------------------------------------------------------------
# Include paths in the CMake files: only kt_module_include (a module's own
# root) and kt_header_folder (generated and other projects' headers) in
# cmake/KtBuild.cmake set them. The patterns below are spelt so that this
# file does not match them itself.

set(kt_cmake_files "")
if(EXISTS ${ROOT}/CMakeLists.txt)
  list(APPEND kt_cmake_files CMakeLists.txt)
endif()
foreach(folder ${kt_top_folders})
  file(GLOB_RECURSE found RELATIVE ${ROOT} ${ROOT}/${folder}/CMakeLists.txt ${ROOT}/${folder}/*.cmake)
  list(APPEND kt_cmake_files ${found})
endforeach()

foreach(file ${kt_cmake_files})
  file(STRINGS ${ROOT}/${file} lines)
  set(function "")
  foreach(line ${lines})
    string(REGEX REPLACE "#.*" "" code "${line}")
    string(TOLOWER "${code}" code)
    if(code MATCHES "^[ \t]*function[ \t]*\\([ \t]*([a-z0-9_]+)")
      set(function ${CMAKE_MATCH_1})
    elseif(code MATCHES "^[ \t]*endfunction[ \t]*\\(")
      set(function "")
    endif()
    if(NOT code MATCHES "include_director[i]es|file_s[e]t")
      continue()
    endif()
    if(code MATCHES "^[ \t]*get_(target_)?property[ \t]*\\(")
      continue()  # reads one
    endif()
    if(file STREQUAL "cmake/KtBuild.cmake" AND function MATCHES "^kt_(module_include|header_folder)$")
      continue()
    endif()
    set(pending FALSE)
    foreach(row ${kt_pending})
      string(REPLACE "|" ";" row "${row}")
      list(GET row 0 row_file)
      list(GET row 1 row_word)
      if(file STREQUAL row_file AND code MATCHES "${row_word}")
        list(APPEND kt_pending_seen "${row_file}|${row_word}")
        set(pending TRUE)
      endif()
    endforeach()
    if(NOT pending)
      string(STRIP "${line}" line)
      kt_refuse(${file} "${line}" "an include path set outside kt_module_include and kt_header_folder (cmake/KtBuild.cmake)")
    endif()
  endforeach()
endforeach()

foreach(row ${kt_pending})
  if(NOT row IN_LIST kt_pending_seen)
    kt_refuse(cmake/check-layers.cmake "${row}" "this line is gone from the tree: take it off kt_pending")
  endif()
endforeach()

list(LENGTH kt_failures count)
if(count GREATER 0)
  foreach(failure ${kt_failures})
    message(NOTICE "${failure}")
  endforeach()
  message(FATAL_ERROR "${count} refusal(s) by the layers' allow-list (cmake/check-layers.cmake)")
endif()
list(LENGTH kt_sources sources)
list(LENGTH kt_cmake_files cmake_files)
message(STATUS "the ${sources} sources and ${cmake_files} CMake files of ${ROOT} keep to the layers' allow-list")
