# Cross-compiles for 64-bit Windows with Debian's mingw-w64 (posix threads, so std::thread works).
set (CMAKE_SYSTEM_NAME Windows)
set (CMAKE_SYSTEM_PROCESSOR x86_64)

set (NIMBREL_MINGW_TRIPLE x86_64-w64-mingw32)

set (CMAKE_C_COMPILER ${NIMBREL_MINGW_TRIPLE}-gcc-posix)
set (CMAKE_CXX_COMPILER ${NIMBREL_MINGW_TRIPLE}-g++-posix)
set (CMAKE_RC_COMPILER ${NIMBREL_MINGW_TRIPLE}-windres)

# Libraries and headers come from the mingw sysroot; programs (juceaide) from the build machine.
set (CMAKE_FIND_ROOT_PATH /usr/${NIMBREL_MINGW_TRIPLE})
set (CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set (CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set (CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set (CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set (CMAKE_CROSSCOMPILING_EMULATOR wine)
