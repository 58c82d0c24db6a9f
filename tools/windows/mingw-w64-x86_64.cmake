# Cross-building the game for 64-bit Windows with Debian's mingw-w64, against
# the SDL 1.2 and SDL_image that tools/windows/deps.sh built into a prefix:
#
#   cmake -S . -B build/windows \
#         -DCMAKE_TOOLCHAIN_FILE=tools/windows/mingw-w64-x86_64.cmake \
#         -DJOGO_WINDOWS_PREFIX=<the prefix deps.sh printed>
#
# (make windows does both.)
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
# The POSIX thread model: std::mutex and std::thread, which GoogleTest needs,
# exist only there (winpthread, a DLL beside the programs, below).
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# CMake reads this file again for its own test builds, where only the
# environment carries the prefix over.
if(JOGO_WINDOWS_PREFIX)
  set(ENV{JOGO_WINDOWS_PREFIX} "${JOGO_WINDOWS_PREFIX}")
else()
  set(JOGO_WINDOWS_PREFIX "$ENV{JOGO_WINDOWS_PREFIX}")
endif()

set(CMAKE_FIND_ROOT_PATH "${JOGO_WINDOWS_PREFIX}" /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads the prefix's sdl.pc and SDL_image.pc, never the system's.
set(ENV{PKG_CONFIG_LIBDIR} "${JOGO_WINDOWS_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# The C and C++ runtimes go into each program. The thread library, which the
# C++ runtime needs, stays a DLL of its own beside SDL's (libwinpthread-1.dll):
# linked whole into the programs, it made each say it is "POSIX WinThreads"
# in its version resource and import what a game never calls (SetSystemTime,
# SuspendThread, SetThreadContext, OpenProcess), and linked in parts it still
# brings the latter three, which live beside what the runtime uses.
# Forced: a build folder configured before keeps the old flags otherwise.
set(CMAKE_EXE_LINKER_FLAGS "-static-libgcc -static-libstdc++" CACHE STRING
    "Flags for linking the programs" FORCE)
