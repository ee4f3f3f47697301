# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-builds the Windows x64 programs with Debian's MinGW-w64 (posix threads, so
# std::thread and std::mutex work as on Linux). Used by scripts/windows/build.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(QUARNEL_MINGW_TRIPLE x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${QUARNEL_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUARNEL_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${QUARNEL_MINGW_TRIPLE}-windres)

# Libraries built for Windows by scripts/windows/build (hidapi, GoogleTest, later Qt) sit
# in one prefix, searched before MinGW's own.
set(CMAKE_FIND_ROOT_PATH /usr/${QUARNEL_MINGW_TRIPLE})
if(QUARNEL_WINDOWS_SYSROOT)
  list(PREPEND CMAKE_FIND_ROOT_PATH ${QUARNEL_WINDOWS_SYSROOT})
endif()
# Qt for MinGW has a prefix of its own (scripts/windows/qt.sh).
if(QUARNEL_WINDOWS_QT)
  list(PREPEND CMAKE_FIND_ROOT_PATH ${QUARNEL_WINDOWS_QT})
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QUARNEL_WINDOWS_SYSROOT QUARNEL_WINDOWS_QT)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Tests built for Windows run under Wine on the build machine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
