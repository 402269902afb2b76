# Cross-build for 64-bit Windows with mingw-w64. The -posix compiler: the -win32 one has no
# std::thread. Everything is linked statically, so orvelo-cli.exe runs without DLLs beside it.
# The libraries Debian has no mingw packages for (libjpeg-turbo, libpng, googletest, giflib,
# Google Benchmark) come from scripts/mingw-deps.sh, which builds them into a folder outside the
# repository: $ORVELO_MINGW_DEPS, by default ~/.cache/orvelo-mingw.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(_orvelo_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_orvelo_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_orvelo_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${_orvelo_triple}-windres)

if(DEFINED ENV{ORVELO_MINGW_DEPS} AND NOT "$ENV{ORVELO_MINGW_DEPS}" STREQUAL "")
  set(ORVELO_MINGW_DEPS "$ENV{ORVELO_MINGW_DEPS}")
else()
  set(ORVELO_MINGW_DEPS "$ENV{HOME}/.cache/orvelo-mingw")
endif()
set(CMAKE_FIND_ROOT_PATH "${ORVELO_MINGW_DEPS}/prefix" /usr/${_orvelo_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)

# The Windows x64 ABI keeps the stack 16-byte aligned, and gcc does not realign it for 32-byte
# vectors: an AVX2 value spilled with an aligned move would fault. The assembler turns every
# aligned vector move into its unaligned twin, which costs nothing on aligned data.
set(CMAKE_C_FLAGS_INIT "-Wa,-muse-unaligned-vector-move")
set(CMAKE_CXX_FLAGS_INIT "-Wa,-muse-unaligned-vector-move")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Programs the build runs (test discovery, ctest) run under Wine.
find_program(ORVELO_WINE NAMES wine wine64)
if(ORVELO_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${ORVELO_WINE}")
endif()
