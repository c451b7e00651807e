# Shared part of the mingw-w64 toolchain files: Debian's -posix thread-model compilers (std::thread
# and std::mutex need them), the runtime linked statically so the programs run without any
# mingw DLL beside them, and wine to run what is built (test discovery and ctest).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${CIRROLIFT_MINGW_CPU})

set(CMAKE_C_COMPILER ${CIRROLIFT_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${CIRROLIFT_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${CIRROLIFT_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${CIRROLIFT_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CIRROLIFT_MINGW_WINE})
endif()

# googletest from Debian's libgtest-dev sources, built with this same toolchain.
if(NOT DEFINED CIRROLIFT_GTEST_SOURCE_DIR)
  set(CIRROLIFT_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "googletest sources to build")
endif()
