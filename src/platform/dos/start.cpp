// The first instructions of the DOS executable. The linker script's header makes DOS
// start it with CS and SS on the PSP, as a .COM file starts: code, data, heap and stack
// then share one 64 KiB segment and a near pointer is an offset in DS.

// The compiler addresses locals through ESP, so its upper half must be zero; DOS does
// not clear the BSS.
asm(R"(
    .section .text.start,"ax",@progbits
    .globl _start
_start:
    cli
    movw %cs, %ax
    movw %ax, %ds
    movw %ax, %es
    movw %ax, %ss
    movl $__stack_top, %esp
    sti
    cld
    movl $__bss_start, %edi
    movl $__bss_end, %ecx
    subl %edi, %ecx
    xorl %eax, %eax
    addr32 rep stosb
    xorl %ebp, %ebp
    calll dosStart
    .text
)");
