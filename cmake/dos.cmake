# The DOS executable: the program's sources built a second time, for real-mode DOS on a
# 386, with the DOS side of the platform layer (src/platform/dos). On when the compiler
# takes the flags (g++ with the i386 C headers that -m16 pulls in).
include(CheckCXXSourceCompiles)

set(DOS_FLAGS -m16 -march=i386 -ffreestanding -fno-exceptions -fno-rtti -fno-pie
    -fno-pic -fno-threadsafe-statics -fno-asynchronous-unwind-tables -fno-stack-protector
    -fno-tree-loop-distribute-patterns -mpreferred-stack-boundary=2 -Os -ffunction-sections -fdata-sections)
list(JOIN DOS_FLAGS " " dos_flags_text)
set(CMAKE_REQUIRED_FLAGS "${dos_flags_text}")
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
# A failed probe is tried again at the next configuration: the headers may be installed
# since.
if(NOT UTIL_DOS_FLAGS_WORK)
  unset(UTIL_DOS_FLAGS_WORK CACHE)
endif()
check_cxx_source_compiles("#include <cstring>
int probe(const char* text) { return static_cast<int>(std::strlen(text)); }"
  UTIL_DOS_FLAGS_WORK)
unset(CMAKE_TRY_COMPILE_TARGET_TYPE)
unset(CMAKE_REQUIRED_FLAGS)

option(UTIL_DOS "Build the DOS executable (build/dos/UTIL7D40.EXE) when the compiler can" ON)
if(NOT UTIL_DOS OR NOT UTIL_DOS_FLAGS_WORK OR UTIL_SANITIZE)
  return()
endif()

find_program(OBJCOPY_PROGRAM objcopy REQUIRED)
file(GLOB DOS_PLATFORM_SOURCES CONFIGURE_DEPENDS src/platform/dos/*.cpp)
set(DOS_LINKER_SCRIPT ${CMAKE_SOURCE_DIR}/src/platform/dos/dos.ld)
set(DOS_DIR ${CMAKE_BINARY_DIR}/dos)

# The executable's ELF image; its loadable sections become the .EXE file.
add_executable(util7d40_dos_image ${PROGRAM_SOURCES} ${DOS_PLATFORM_SOURCES}
  src/platform/runtime_services.cpp app/dos/main.cpp)
target_include_directories(util7d40_dos_image PRIVATE ${CMAKE_SOURCE_DIR}/src)
set_target_properties(util7d40_dos_image PROPERTIES
  COMPILE_OPTIONS "${DOS_FLAGS};-Wall;-Wextra;-Werror"
  LINK_OPTIONS "-m16;-nostdlib;-static;-no-pie;-Wl,--gc-sections;-Wl,-T,${DOS_LINKER_SCRIPT}"
  LINK_DEPENDS ${DOS_LINKER_SCRIPT}
  RUNTIME_OUTPUT_DIRECTORY ${DOS_DIR})

# The memory the program needs beyond its image, at the least: the two screen buffers,
# the records handed to DOS and the driver, and the larger of the /nls search block and
# the copy buffer's last size (never both at once); each heap block has a 4-byte header.
set(DOS_LEAST_HEAP 12288)
add_custom_command(TARGET util7d40_dos_image POST_BUILD
  COMMAND ${OBJCOPY_PROGRAM} -O binary -j .header -j .text -j .rodata -j .data
          $<TARGET_FILE:util7d40_dos_image> ${DOS_DIR}/UTIL7D40.EXE
  COMMAND ${CMAKE_COMMAND} -DIMAGE=$<TARGET_FILE:util7d40_dos_image>
          -DEXE=${DOS_DIR}/UTIL7D40.EXE -DLEAST_HEAP=${DOS_LEAST_HEAP}
          -P ${CMAKE_SOURCE_DIR}/cmake/dos_size_check.cmake
  VERBATIM)
add_custom_target(util7d40_dos ALL DEPENDS util7d40_dos_image)

# ORV7D40.COM, the resident optical file system driver: its core (src/platform/dos_driver)
# and its DOS ways in and out (dos/), a .COM image from offset 100h.
file(GLOB DOS_DRIVER_SOURCES CONFIGURE_DEPENDS src/platform/dos_driver/*.cpp
     src/platform/dos_driver/dos/*.cpp)
set(DOS_DRIVER_LINKER_SCRIPT ${CMAKE_SOURCE_DIR}/src/platform/dos_driver/dos/driver.ld)
add_executable(orv7d40_image ${DOS_DRIVER_SOURCES} src/platform/dos/string.cpp)
target_include_directories(orv7d40_image PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR})
set_target_properties(orv7d40_image PROPERTIES
  COMPILE_OPTIONS "${DOS_FLAGS};-Wall;-Wextra;-Werror"
  LINK_OPTIONS "-m16;-nostdlib;-static;-no-pie;-Wl,--gc-sections;-Wl,-T,${DOS_DRIVER_LINKER_SCRIPT}"
  LINK_DEPENDS ${DOS_DRIVER_LINKER_SCRIPT}
  RUNTIME_OUTPUT_DIRECTORY ${DOS_DIR})
# The resident size goal: the largest volume whose index fits beside the program in
# 640 KiB, with DOS itself and its shell; the build fails when it is below the goal.
set(DOS_DRIVER_VERSION_GOAL 5000)
add_custom_command(TARGET orv7d40_image POST_BUILD
  COMMAND ${OBJCOPY_PROGRAM} -O binary -j .text -j .rodata -j .data
          $<TARGET_FILE:orv7d40_image> ${DOS_DIR}/ORV7D40.COM
  COMMAND ${CMAKE_COMMAND} -DIMAGE=$<TARGET_FILE:orv7d40_image> -DCOM=${DOS_DIR}/ORV7D40.COM
          -DPROGRAM_IMAGE=$<TARGET_FILE:util7d40_dos_image> -DGOAL=${DOS_DRIVER_VERSION_GOAL}
          -P ${CMAKE_SOURCE_DIR}/cmake/dos_driver_size_check.cmake
  VERBATIM)
add_dependencies(orv7d40_image util7d40_dos_image)
add_custom_target(orv7d40_dos ALL DEPENDS orv7d40_image)

# The tests' resident helpers: KEYS.COM answers the program's keys and keeps its screens;
# DRIVER.COM stands in for the optical driver's drive query.
set(DOS_HELPERS)
foreach(helper keys driver setclock)
  string(TOUPPER ${helper} name)
  add_custom_command(OUTPUT ${DOS_DIR}/${name}.COM
    COMMAND ${CMAKE_CXX_COMPILER} -m32 -c ${CMAKE_SOURCE_DIR}/tests/dos/${helper}.S
            -o ${DOS_DIR}/${helper}.o
    COMMAND ${CMAKE_CXX_COMPILER} -m32 -nostdlib -static -no-pie -Wl,-Ttext=0x100
            -Wl,-e,_start ${DOS_DIR}/${helper}.o -o ${DOS_DIR}/${helper}.elf
    COMMAND ${OBJCOPY_PROGRAM} -O binary -j .text ${DOS_DIR}/${helper}.elf ${DOS_DIR}/${name}.COM
    DEPENDS ${CMAKE_SOURCE_DIR}/tests/dos/${helper}.S
    VERBATIM)
  list(APPEND DOS_HELPERS ${DOS_DIR}/${name}.COM)
endforeach()
add_custom_target(dos_helpers ALL DEPENDS ${DOS_HELPERS})
if(TARGET dos_tests)
  add_dependencies(dos_tests util7d40_dos orv7d40_dos dos_helpers)
endif()
