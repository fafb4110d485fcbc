# The resident driver's size goal: ORV7D40.COM resident (code, data, BSS and stack) and
# its index tables, with the program's 64 KiB segment and DOS with its shell, fit in
# 640 KiB for a volume of at least GOAL versions, each version a file of its own (the
# costliest shape). Fails the build with the figures otherwise; says the largest served.
# cmake -DIMAGE=elf -DCOM=file -DPROGRAM_IMAGE=elf -DGOAL=versions -P dos_driver_size_check.cmake
execute_process(COMMAND nm ${IMAGE} OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCH "([0-9a-f]+) [A-Za-z] __bss_end\n" found "${symbols}")
if(NOT found)
  message(FATAL_ERROR "DOS driver size check: no symbol __bss_end in ${IMAGE}")
endif()
math(EXPR resident "0x${CMAKE_MATCH_1}")
file(SIZE ${COM} file_bytes)
# The tables (resident_index.cpp, whose static_asserts keep these sizes): 24 bytes a
# version, 26 an entry and 2 its file map, 2 a directory, 2 a hash bucket (one for two
# entries, at most 4096), and the room kept for what is added while it runs
# (withRoomToGrow).
set(version_bytes 24)
set(entry_bytes 28)
set(spare_versions 512)
set(spare_entries 256)
set(spare_directories 32)
# DOS 6 with COMMAND.COM in conventional memory, and the program: its PSP and one
# 64 KiB segment, and its environment.
set(dos_bytes 98304)
set(program_bytes 66048)
math(EXPR budget "655360 - ${dos_bytes} - ${program_bytes} - ${resident}")
math(EXPR fixed "(${spare_versions} + 1) * ${version_bytes} + ${spare_entries} * ${entry_bytes} + (${spare_directories} + 1) * 2 + 8192")
math(EXPR largest "(${budget} - ${fixed}) / (${version_bytes} + ${entry_bytes})")
set(report "${COM}: ${file_bytes} bytes, ${resident} resident before its tables; beside the \
program and DOS in 640 KiB it serves ${largest} versions, each a file of its own (goal ${GOAL})")
if(largest LESS GOAL)
  message(FATAL_ERROR "DOS driver misses its size goal: ${report}")
endif()
file(WRITE ${COM}.size "${largest}\n")
message(STATUS "${report}")
