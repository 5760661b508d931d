# Cross-compiles the Windows module and its tools with mingw-w64 (posix thread
# model) and runs the cross-built test programs under Wine.
#   cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-posix.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KOR_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KOR_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KOR_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${KOR_MINGW_PREFIX}-windres)
set(CMAKE_OBJDUMP ${KOR_MINGW_PREFIX}-objdump)

set(CMAKE_FIND_ROOT_PATH /usr/${KOR_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# ctest and gtest discovery run the .exe files through Wine, by way of a
# script that starts a program again when Wine failed to start it at all. The
# caller sets WINEPREFIX and friends (scripts/test-windows.sh does).
find_program(KOR_WINE wine REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tests/windows/wine_start.sh ${KOR_WINE})

# Programs link the C++ runtime and winpthreads in, so under Wine (and on a
# user's machine) they need only system DLLs beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
