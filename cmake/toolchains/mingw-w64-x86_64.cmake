# 64-bit Windows with Debian's mingw-w64; run under 64-bit wine.
set(CIRROLIFT_MINGW_TRIPLE x86_64-w64-mingw32)
set(CIRROLIFT_MINGW_CPU AMD64)
set(CIRROLIFT_MINGW_WINE /usr/lib/wine/wine64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
