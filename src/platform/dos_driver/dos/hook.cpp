// The driver's ways in and out under DOS: its first instructions, the INT 21h hook,
// the far entry the program's driver check calls, and calls to the DOS it hooked.
#include <cstdint>

#include "platform/dos_driver/dos/previous_dos.h"
#include "platform/dos_driver/dos_service.h"
#include "platform/dos_driver/driver_io.h"

extern "C" {
// The hook's register image, its stack and the handler it chains to.
resident::Frame hookFrame;
uint16_t hookFlags;
alignas(4) uint8_t hookStack[3072];
uint16_t previousHandler[2];  // offset, segment
uint8_t driveNumber = 5;      // the drive the entry answers for (A = 1)
[[noreturn]] void driverMain();
uint16_t serveHook();
}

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
    movl $hookStack + 3072, %esp
    sti
    cld
    movl $__bss_start, %edi
    movl $__bss_end, %ecx
    subl %edi, %ecx
    xorl %eax, %eax
    addr32 rep stosb
    movl $hookStack + 3072, %esp
    xorl %ebp, %ebp
    calll driverMain
    .text
)");

// INT 21h: the registers go to hookFrame; on the driver's own stack, with DS, ES and SS
// its segment, serveHook decides. Served: the frame's registers and carry go back to the
// caller. Not served: the call goes on to the previous handler as it came.
asm(R"(
    .text
    .globl int21Hook
int21Hook:
    cmpb $0, %cs:hookBusy
    jne 9f
    movb $1, %cs:hookBusy
    movw %ax, %cs:hookFrame
    movw %bx, %cs:hookFrame+2
    movw %cx, %cs:hookFrame+4
    movw %dx, %cs:hookFrame+6
    movw %si, %cs:hookFrame+8
    movw %di, %cs:hookFrame+10
    movw %ds, %cs:hookFrame+12
    movw %es, %cs:hookFrame+14
    movw %ss, %cs:hookSavedSs
    movl %esp, %cs:hookSavedEsp
    movw %cs, %ax
    movw %ax, %ss
    movl $hookStack + 3072, %esp
    movw %ax, %ds
    movw %ax, %es
    pushal
    pushw %fs
    pushw %gs
    cld
    calll serveHook
    movw %ax, %cs:hookServed
    popw %gs
    popw %fs
    popal
    movw %cs:hookSavedSs, %ss
    movl %cs:hookSavedEsp, %esp
    cmpw $0, %cs:hookServed
    je 8f
    movw %cs:hookFrame, %ax
    movw %cs:hookFrame+2, %bx
    movw %cs:hookFrame+4, %cx
    movw %cs:hookFrame+6, %dx
    movw %cs:hookFrame+8, %si
    movw %cs:hookFrame+10, %di
    movw %cs:hookFrame+12, %ds
    movw %cs:hookFrame+14, %es
    pushw %bp
    movw %sp, %bp
    andw $0xFFFE, 6(%bp)
    testw $1, %cs:hookFrame+16
    jz 1f
    orw $1, 6(%bp)
1:  popw %bp
    movb $0, %cs:hookBusy
    iretw
8:  movw %cs:hookFrame, %ax
    movw %cs:hookFrame+12, %ds
    movw %cs:hookFrame+14, %es
    movb $0, %cs:hookBusy
9:  ljmpw *%cs:previousHandler
hookBusy: .byte 0
hookServed: .word 0
hookSavedSs: .word 0
hookSavedEsp: .long 0
)");

// The driver's entry: a jump over its identifying text to the drive query, which
// answers AL = 0 for its drive (DH = FFh, DL = the drive, A = 1) and 1 for any other;
// any other request is refused with AL = FFh and the carry flag.
asm(R"(
    .text
    .globl driverEntry
driverEntry:
    jmp 1f
    nop
    .asciz "FILE SYSTEM DRIVER"
1:  cmpb $0xFF, %dh
    jne 3f
    movb $1, %al
    cmpb %cs:driveNumber, %dl
    jne 2f
    movb $0, %al
2:  clc
    lretw
3:  movb $0xFF, %al
    stc
    lretw
)");

// A call to the DOS the driver hooked, as INT 21h makes it.
asm(R"(
    .text
    .globl previousDos
previousDos:
    pushl %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    movl 20(%esp), %ebp
    pushw %ds
    pushw %es
    pushl %ebp
    movw 0(%ebp), %ax
    movw 4(%ebp), %cx
    movw 6(%ebp), %dx
    movw 8(%ebp), %si
    movw 10(%ebp), %di
    movw 14(%ebp), %es
    pushw 12(%ebp)
    movw 2(%ebp), %bx
    popw %ds
    pushfw
    lcallw *%cs:previousHandler
    pushfw
    pushw %ds
    pushw %bp
    movw %ss, %bp
    movw %bp, %ds
    movzwl %sp, %ebp
    movl 6(%ebp), %ebp
    movw %ax, 0(%ebp)
    movw %bx, 2(%ebp)
    movw %cx, 4(%ebp)
    movw %dx, 6(%ebp)
    movw %si, 8(%ebp)
    movw %di, 10(%ebp)
    movw %es, 14(%ebp)
    popw %ax
    popw %ax
    movw %ax, 12(%ebp)
    popw %ax
    andw $1, %ax
    movw %ax, 16(%ebp)
    popl %eax
    popw %es
    popw %ds
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    retl
)");

uint16_t serveHook() {
    const uint8_t function = static_cast<uint8_t>(hookFrame.ax >> 8);
    // A program that ends leaves its files to DOS to close: so are the drive's.
    if (function == 0x4C || function == 0x00 || function == 0x31) {
        resident::closeFilesOf(resident::callerProcess());
        return 0;
    }
    hookFrame.carry = 0;
    return resident::serveDos(hookFrame) ? 1 : 0;
}
