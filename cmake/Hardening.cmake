# Debian's hardening flags, as `dpkg-buildflags` gives them with hardening=+all: checked string
# and memory calls (_FORTIFY_SOURCE), stack canaries, format strings that cannot be attacker
# controlled, a relocation table made read-only and bound at start-up (RELRO, BIND_NOW), and
# position-independent programs. The service faces the network; the uploader reads outside
# files and answers. scripts/check-package checks the installed programs for them.
#
# _FORTIFY_SOURCE works only with the optimiser on (glibc warns, -Werror fails), so Debug
# builds leave it out; the sanitizer and fuzz presets turn the whole set off, since their own
# checks replace these and the fortified calls would hide accesses from them.
option(CIRROLIFT_HARDENING "Build with Debian's hardening flags" ${cirrolift_hardening_default})

if(CIRROLIFT_HARDENING)
  include(CheckPIESupported)
  check_pie_supported(LANGUAGES C CXX)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security
                      $<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE>
                      $<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>)
  add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()
