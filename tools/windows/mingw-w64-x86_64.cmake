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
# exist only there (winpthread is linked into each program, below).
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

# The C and C++ runtimes and winpthread go into each program: beside it lie
# only SDL's DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "-static-libgcc -static-libstdc++ -Wl,-Bstatic,--whole-archive -lwinpthread -Wl,--no-whole-archive,-Bdynamic")
