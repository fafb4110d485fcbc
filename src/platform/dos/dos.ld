/* The DOS executable: an MZ header that starts the program with CS and SS on the PSP,
   then code, constants and data from offset 100h, as in a .COM file. No relocations:
   DOS adds the load segment to the header's FFF0h, which is the PSP's segment. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

__stack_bytes = 6144;
__stack_top = 0xFFFC;
__heap_end = 0x10000 - __stack_bytes;

SECTIONS {
  .header 0xE0 : {
    SHORT(0x5A4D)
    SHORT((__image_end - 0xE0) % 512)
    SHORT((__image_end - 0xE0 + 511) / 512)
    SHORT(0)
    SHORT(2)
    SHORT((0x10000 - __image_end + 15) / 16)
    SHORT((0x10000 - __image_end + 15) / 16)
    SHORT(0xFFF0)
    SHORT(__stack_top)
    SHORT(0)
    SHORT(_start)
    SHORT(0xFFF0)
    SHORT(0x1C)
    SHORT(0)
    LONG(0)
  }
  .text 0x100 : {
    KEEP(*(.text.start))
    *(.text .text.*)
  }
  .rodata : { *(.rodata .rodata.*) }
  .data : {
    __init_array_start = .;
    KEEP(*(SORT(.init_array.*)))
    KEEP(*(.init_array))
    __init_array_end = .;
    *(.data .data.*)
  }
  __image_end = .;
  .bss (NOLOAD) : {
    __bss_start = .;
    *(.bss .bss.* COMMON)
    __bss_end = .;
  }
  /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) *(.got*) }
}
