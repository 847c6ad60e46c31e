# SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
# SPDX-License-Identifier: GPL-3.0-or-later
#
# What the layers' checks need from the configuration (the allow-list itself
# is cmake/check-layers.cmake, run by CTest as include_layers):
#   kt_qt_header_folder(<var>)  the folder with Qt's module folders (QtCore/,
#                               QtWidgets/ ...), whose lists of headers the
#                               include check reads
#   kt_refuse_widgets(<folder>) fails the configuration when a target of
#                               kt5200 links Qt Widgets

# The Qt this build uses, else (a Windows build without the Qt kit) the build
# machine's, whose headers have the same names. NOTFOUND when there is none:
# the check then fails and says why.
function(kt_qt_header_folder out)
  set(folder NOTFOUND)
  if(TARGET Qt6::Widgets)
    get_target_property(paths Qt6::Widgets INTERFACE_INCLUDE_DIRECTORIES)
    foreach(path ${paths})
      get_filename_component(parent "${path}" DIRECTORY)
      if(path MATCHES "/QtWidgets$" AND IS_DIRECTORY ${parent}/QtCore)
        set(folder ${parent})
        break()
      endif()
    endforeach()
  endif()
  if(NOT folder)
    file(GLOB candidates LIST_DIRECTORIES true /usr/include/*/qt6 /usr/include/qt6)
    foreach(candidate ${candidates})
      if(IS_DIRECTORY ${candidate}/QtWidgets AND IS_DIRECTORY ${candidate}/QtCore)
        set(folder ${candidate})
        break()
      endif()
    endforeach()
  endif()
  set(${out} ${folder} PARENT_SCOPE)
endfunction()

# kt_widgets_path(<target> <var>): how <target> reaches Qt Widgets, as
# "a -> b -> Qt6::Widgets", or empty. It follows everything the target and
# the targets it reaches link, in every configuration and on both sides of a
# generator expression (a name inside one counts), and the Widgets libraries
# named as files or flags.
function(kt_widgets_path target out)
  set(queue ${target})
  set(seen ${target})
  string(MAKE_C_IDENTIFIER "${target}" id)
  set(kt_from_${id} "")
  set(found "")
  while(queue)
    list(POP_FRONT queue current)
    get_target_property(aliased ${current} ALIASED_TARGET)
    if(aliased)
      set(items ${aliased})
    else()
      set(items "")
      foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
        get_target_property(linked ${current} ${property})
        if(linked)
          list(APPEND items ${linked})
        endif()
      endforeach()
    endif()
    string(REGEX MATCHALL "[A-Za-z0-9_.+-]+(::[A-Za-z0-9_.+-]+)*" names "${items}")
    foreach(name ${names})
      if(name IN_LIST seen)
        continue()
      endif()
      list(APPEND seen ${name})
      string(MAKE_C_IDENTIFIER "${name}" id)
      set(kt_from_${id} ${current})
      if(name MATCHES "^Qt[0-9]*::([A-Za-z]*Widgets|PrintSupport)" OR
         (NOT TARGET ${name} AND name MATCHES "Qt[0-9]*([A-Za-z]*Widgets|PrintSupport)"))
        set(found ${name})
        break()
      endif()
      if(TARGET ${name})
        list(APPEND queue ${name})
      endif()
    endforeach()
    if(found)
      break()
    endif()
  endwhile()
  set(path "")
  set(step "${found}")
  while(step)
    list(PREPEND path ${step})
    string(MAKE_C_IDENTIFIER "${step}" id)
    set(step "${kt_from_${id}}")
  endwhile()
  list(JOIN path " -> " path)
  set(${out} "${path}" PARENT_SCOPE)
endfunction()

# kt_refuse_widgets(<folder>): kt5200 is a command-line program that a server
# without a desktop runs; none of its targets (cli_*, kt5200*) in <folder> and
# the folders below it may link Qt Widgets. Called once every target exists.
function(kt_refuse_widgets folder)
  set(folders ${folder})
  set(refused "")
  while(folders)
    list(POP_FRONT folders current)
    get_property(below DIRECTORY ${current} PROPERTY SUBDIRECTORIES)
    list(APPEND folders ${below})
    get_property(targets DIRECTORY ${current} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
      if(target MATCHES "^(cli_|kt5200)")
        kt_widgets_path(${target} path)
        if(path)
          list(APPEND refused "${path}")
        endif()
      endif()
    endforeach()
  endwhile()
  if(refused)
    list(JOIN refused "\n  " text)
    message(FATAL_ERROR "kt5200 links no Qt Widgets, but:\n  ${text}")
  endif()
endfunction()
