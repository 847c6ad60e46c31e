# SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
# SPDX-License-Identifier: GPL-3.0-or-later
#
# CPack runs this after it has installed a package's files into its staging
# folder and before it packs them (CPACK_PRE_BUILD_SCRIPTS):
#   - ELF files lose the sections .comment (the compilers' names and versions)
#     and .note, as Debian's dh_strip takes them out; the build id stays;
#   - folders and programs are 0755, other files 0644, whatever the build's
#     umask;
#   - with SOURCE_DATE_EPOCH set (scripts/package sets it to the time of the
#     last commit), no file is newer than that time, so the archive's and the
#     installer's file times do not depend on when the build ran.
find_program(kt_strip NAMES strip)
find_program(kt_touch NAMES touch)
set(kt_staging "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
if(NOT IS_DIRECTORY "${kt_staging}")
  message(FATAL_ERROR "cpack-staging.cmake: no staging folder '${kt_staging}'")
endif()
file(GLOB_RECURSE kt_files LIST_DIRECTORIES true "${kt_staging}/*")
list(APPEND kt_files "${kt_staging}")
if(CPACK_GENERATOR STREQUAL "DEB")
  foreach(file IN LISTS kt_files)
    if(IS_SYMLINK "${file}" OR IS_DIRECTORY "${file}")
      continue()
    endif()
    file(READ "${file}" magic LIMIT 4 HEX)
    if(magic STREQUAL "7f454c46")
      execute_process(COMMAND ${kt_strip} --remove-section=.comment --remove-section=.note "${file}"
        RESULT_VARIABLE rc)
      if(NOT rc EQUAL 0)
        message(FATAL_ERROR "cpack-staging.cmake: strip failed on ${file}")
      endif()
    endif()
  endforeach()
endif()
# Modes: 0755 for folders and programs, 0644 for the rest, whatever the umask
# of the build was.
foreach(file IN LISTS kt_files)
  if(IS_SYMLINK "${file}")
    continue()
  endif()
  set(executable FALSE)
  if(NOT IS_DIRECTORY "${file}")
    execute_process(COMMAND test -x "${file}" RESULT_VARIABLE rc)
    if(rc EQUAL 0)
      set(executable TRUE)
    endif()
  endif()
  if(IS_DIRECTORY "${file}" OR executable)
    file(CHMOD "${file}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
      WORLD_READ WORLD_EXECUTE)
  else()
    file(CHMOD "${file}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endif()
endforeach()
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  if(NOT "$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
    message(FATAL_ERROR "SOURCE_DATE_EPOCH is '$ENV{SOURCE_DATE_EPOCH}', not a number of seconds")
  endif()
  foreach(file IN LISTS kt_files)
    file(TIMESTAMP "${file}" mtime "%s" UTC)
    if(mtime GREATER "$ENV{SOURCE_DATE_EPOCH}")
      execute_process(COMMAND ${kt_touch} -h -d "@$ENV{SOURCE_DATE_EPOCH}" "${file}" RESULT_VARIABLE rc)
      if(NOT rc EQUAL 0)
        message(FATAL_ERROR "cpack-staging.cmake: cannot set the time of ${file}")
      endif()
    endif()
  endforeach()
endif()
