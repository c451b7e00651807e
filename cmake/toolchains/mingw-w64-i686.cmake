# 32-bit Windows with Debian's mingw-w64; run under 32-bit wine (wine32 from the i386
# architecture, and a kernel that runs 32-bit programs).
set(CIRROLIFT_MINGW_TRIPLE i686-w64-mingw32)
set(CIRROLIFT_MINGW_CPU X86)
set(CIRROLIFT_MINGW_WINE /usr/lib/wine/wine)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
