# The distribution's hardening for what the package ships, in the optimised native
# build: the flags that dpkg-buildflags gives with hardening=+all: fortified C library
# calls, stack protection, format checks, and a read-only relocation table bound at
# start-up (BIND_NOW). The sanitised and fuzz builds have their own instrumentation;
# the tests' own sources and the DOS executable keep their flags.
function(harden target)
  if(UTIL_SANITIZE OR UTIL_FUZZ OR NOT CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
    return()
  endif()
  target_compile_options(${target} PRIVATE -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2
    -fstack-protector-strong -fstack-clash-protection -Wformat -Werror=format-security
    -fcf-protection)
  target_link_options(${target} PRIVATE -Wl,-z,relro -Wl,-z,now)
endfunction()
