# 32-bit Windows cross build with Debian's mingw-w64 i686 compiler in its POSIX
# thread model (std::thread and std::mutex over winpthreads).
#   cmake --preset win32        (or -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw32.cmake)
# Everything is linked statically (libgcc, libstdc++, winpthreads), so a program
# or Panelcore.dll needs no DLL beside it but the system's own. Tests run under
# Wine through CMAKE_CROSSCOMPILING_EMULATOR (set up in KtWin32Project.cmake).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(KT_MINGW_TRIPLET i686-w64-mingw32)
set(CMAKE_C_COMPILER ${KT_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KT_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${KT_MINGW_TRIPLET}-windres)
set(CMAKE_AR ${KT_MINGW_TRIPLET}-gcc-ar-posix CACHE FILEPATH "archiver")
set(CMAKE_RANLIB ${KT_MINGW_TRIPLET}-gcc-ranlib-posix CACHE FILEPATH "ranlib")

set(CMAKE_FIND_ROOT_PATH /usr/${KT_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# No C++ runtime DLL beside the programs: static libgcc, libstdc++ and winpthreads.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# Windows headers: the oldest system the programs support is Windows 7.
set(CMAKE_C_FLAGS_INIT "-D_WIN32_WINNT=0x0601 -DWINVER=0x0601")
set(CMAKE_CXX_FLAGS_INIT "-D_WIN32_WINNT=0x0601 -DWINVER=0x0601")

# After project(): GoogleTest from Debian's sources for the target, and Wine.
set(CMAKE_PROJECT_KT5200Tools_INCLUDE ${CMAKE_CURRENT_LIST_DIR}/KtWin32Project.cmake)
