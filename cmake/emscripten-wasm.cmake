# The core for the page: WebAssembly with Debian's Emscripten, threads included (pthreads on
# Web Workers; the page is cross-origin isolated for them). Emscripten's own platform file sets
# the compilers; libjpeg-turbo and giflib come from scripts/web-deps.sh, which builds them from
# Debian's source packages into a folder outside the repository: $ORVELO_WEB_DEPS, by default
# ~/.cache/orvelo-web.
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

if(DEFINED ENV{ORVELO_WEB_DEPS} AND NOT "$ENV{ORVELO_WEB_DEPS}" STREQUAL "")
  set(ORVELO_WEB_DEPS "$ENV{ORVELO_WEB_DEPS}")
else()
  set(ORVELO_WEB_DEPS "$ENV{HOME}/.cache/orvelo-web")
endif()
list(APPEND CMAKE_FIND_ROOT_PATH "${ORVELO_WEB_DEPS}/prefix")

# Every object shares the one memory of the threads; the libraries were built the same way.
set(CMAKE_C_FLAGS_INIT "-pthread")
set(CMAKE_CXX_FLAGS_INIT "-pthread")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-pthread")
