# SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
# SPDX-License-Identifier: GPL-3.0-or-later
#
# 32-bit Windows cross build with Debian's mingw-w64 i686 compiler in its POSIX
# thread model (std::thread and std::mutex over winpthreads; mingw32-compilers.cmake).
#   cmake --preset win32        (or -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw32.cmake)
# Everything is linked statically (libgcc, libstdc++, winpthreads), so a program
# or Panelcore.dll needs no DLL beside it but the system's own. Tests run under
# Wine through CMAKE_CROSSCOMPILING_EMULATOR (set up in KtWin32Project.cmake).
include(${CMAKE_CURRENT_LIST_DIR}/mingw32-compilers.cmake)

# No C++ runtime DLL beside the programs: static libgcc, libstdc++ and winpthreads.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# Windows headers: Windows 10, the oldest system Qt 6 (and so the programs) runs on.
set(CMAKE_C_FLAGS_INIT "-D_WIN32_WINNT=0x0A00 -DWINVER=0x0A00")
set(CMAKE_CXX_FLAGS_INIT "-D_WIN32_WINNT=0x0A00 -DWINVER=0x0A00")

# After project(): GoogleTest from Debian's sources for the target, the static
# Qt kit when scripts/qt-kit has built it, and Wine.
set(CMAKE_PROJECT_KT5200Tools_INCLUDE ${CMAKE_CURRENT_LIST_DIR}/KtWin32Project.cmake)
