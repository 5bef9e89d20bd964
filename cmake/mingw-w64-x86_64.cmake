# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (-posix thread model), with the C and
# C++ runtimes linked statically so that the programs need no DLL beside them.
#
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DPELMORA_WIN_SYSROOT=<sysroot> ...
#
# PELMORA_WIN_SYSROOT is the folder that scripts/setup-windows.sh fills with the cross-built
# libraries (default: build-windows/sysroot beside this folder).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(PELMORA_MINGW_TRIPLE x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${PELMORA_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PELMORA_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${PELMORA_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${PELMORA_MINGW_TRIPLE}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${PELMORA_MINGW_TRIPLE}-gcc-ranlib-posix CACHE FILEPATH "")

if(NOT PELMORA_WIN_SYSROOT)
  if(DEFINED ENV{PELMORA_WIN_SYSROOT})
    set(PELMORA_WIN_SYSROOT "$ENV{PELMORA_WIN_SYSROOT}")
  else()
    get_filename_component(PELMORA_WIN_SYSROOT "${CMAKE_CURRENT_LIST_DIR}/../build-windows/sysroot" ABSOLUTE)
  endif()
endif()
# Passed on to try_compile projects, which read the toolchain file again.
set(ENV{PELMORA_WIN_SYSROOT} "${PELMORA_WIN_SYSROOT}")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES PELMORA_WIN_SYSROOT)

set(CMAKE_FIND_ROOT_PATH "${PELMORA_WIN_SYSROOT}" /usr/${PELMORA_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")

# Programs built here run on this machine through wine (test discovery and ctest).
find_program(PELMORA_WINE NAMES wine NO_CMAKE_FIND_ROOT_PATH)
if(PELMORA_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${PELMORA_WINE}")
endif()
