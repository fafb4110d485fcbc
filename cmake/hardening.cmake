# The distribution's hardening for the optimised native build, the flags that
# dpkg-buildflags gives with hardening=+all: fortified C library calls, stack
# protection, format checks, and a read-only relocation table bound at start-up
# (BIND_NOW). The sanitised and fuzz builds have their own instrumentation; the DOS
# executable replaces these options with its own.
if(NOT UTIL_SANITIZE AND NOT UTIL_FUZZ AND CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
  add_compile_options(-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2 -fstack-protector-strong
                      -fstack-clash-protection -Wformat -Werror=format-security -fcf-protection)
  add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()
