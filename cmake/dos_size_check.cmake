# The DOS executable keeps code, data, heap and stack in one 64 KiB segment. Fails the
# build with the figures when its image, BSS, least heap and stack do not fit.
# cmake -DIMAGE=elf -DEXE=file -DLEAST_HEAP=bytes -P dos_size_check.cmake
execute_process(COMMAND nm ${IMAGE} OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
foreach(name __image_end __bss_end __heap_end __stack_bytes)
  string(REGEX MATCH "([0-9a-f]+) [A-Za-z] ${name}\n" found "${symbols}")
  if(NOT found)
    message(FATAL_ERROR "DOS size check: no symbol ${name} in ${IMAGE}")
  endif()
  math(EXPR ${name} "0x${CMAKE_MATCH_1}")
endforeach()
file(SIZE ${EXE} file_bytes)
math(EXPR code_and_data "${__image_end} - 0x100")
math(EXPR bss "${__bss_end} - ${__image_end}")
math(EXPR heap "${__heap_end} - ${__bss_end}")
set(report "${EXE}: ${file_bytes} bytes; in its 64 KiB segment: PSP 256, code and data \
${code_and_data}, BSS ${bss}, heap ${heap} (at least ${LEAST_HEAP}), stack ${__stack_bytes}")
if(heap LESS LEAST_HEAP)
  message(FATAL_ERROR "DOS executable does not fit its memory model: ${report}")
endif()
message(STATUS "${report}")
