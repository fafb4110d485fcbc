# DRIVER.COM, a test-only resident stand-in for the optical file system driver: its
# entry pointer at 0040:00B0, its signature three bytes after the entry, and an answer
# to the drive query only (DH=FFh, DL the drive, A: being 1): drive E: is the driver's.
    .code16
    .text
    .globl _start
_start:
    jmp install

entry:
    .byte 0xE9
    .word handler - entry - 3
    .asciz "FILE SYSTEM DRIVER"
handler:
    movb $1, %al
    cmpb $0xFF, %dh
    jne 1f
    cmpb $5, %dl
    jne 1f
    movb $0, %al
1:  lret
residentEnd:

install:
    pushw %ds
    movw $0x40, %ax
    movw %ax, %ds
    movw $entry, 0xB0
    movw %cs, 0xB2
    popw %ds
    movw $0x3100, %ax
    movw $residentEnd + 15, %dx
    shrw $4, %dx
    int $0x21
