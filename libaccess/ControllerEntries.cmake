# SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
# SPDX-License-Identifier: GPL-3.0-or-later
#
# The entries of the controller library's C interface for the build, read from
# the lists in libaccess/ControllerApi.h (the one place they are declared):
#   kt_controller_entries(<list> <names-var> [<bytes-var>])
# <list> is one of the header's lists (PX_BOUND_ENTRIES, PX_SERVER_TABLE_ENTRIES,
# PX_EXTRA_ENTRIES) or a list made of them (PX_ALL_ENTRIES). <names-var> gets
# the export names in list order, <bytes-var> the bytes of each one's arguments
# on 32-bit Windows (4 a parameter: every parameter is a 32-bit integer or a
# pointer), as a __stdcall decoration counts them. A list the header lacks, or
# an entry not of the form X(name, (parameters)), stops the configuration.
function(kt_controller_entries list names_var)
  set(api ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/ControllerApi.h)
  file(READ ${api} text)
  # A changed list configures again, so what is made from it follows.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${api})
  # Each #define on one line: the lists continue their lines with a backslash.
  string(REGEX REPLACE "\\\\[ \t]*\r?\n" " " text "${text}")
  string(REGEX MATCH "\n#define ${list}\\(X\\)[^\n]*" definition "${text}")
  if(NOT definition)
    message(FATAL_ERROR "${api} defines no list ${list}(X)")
  endif()
  string(REGEX REPLACE "^\n#define ${list}\\(X\\)" "" body "${definition}")
  set(names "")
  set(bytes "")
  # The body, item by item: another list, or an entry.
  string(REGEX MATCHALL "PX_[A-Z_]+\\(X\\)|X\\([^()]*\\([^()]*\\)[ \t]*\\)|[^ \t]+" items "${body}")
  foreach(item ${items})
    if(item MATCHES "^(PX_[A-Z_]+)\\(X\\)$")
      kt_controller_entries(${CMAKE_MATCH_1} inner_names inner_bytes)
      list(APPEND names ${inner_names})
      list(APPEND bytes ${inner_bytes})
    elseif(item MATCHES "^X\\((PX_[A-Za-z0-9_]+),[ \t]*\\(([^()]*)\\)[ \t]*\\)$")
      list(APPEND names ${CMAKE_MATCH_1})
      string(STRIP "${CMAKE_MATCH_2}" parameters)
      if(parameters STREQUAL "void")
        list(APPEND bytes 0)
      else()
        string(REGEX MATCHALL "," commas "${parameters}")
        list(LENGTH commas count)
        math(EXPR count "(${count} + 1) * 4")
        list(APPEND bytes ${count})
      endif()
    else()
      message(FATAL_ERROR "${list} in ${api}: '${item}' is not X(name, (parameters))")
    endif()
  endforeach()
  set(${names_var} ${names} PARENT_SCOPE)
  if(ARGC GREATER 2)
    set(${ARGV2} ${bytes} PARENT_SCOPE)
  endif()
endfunction()
