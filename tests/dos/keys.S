# KEYS.COM, a test-only resident helper for the DOS executable under the emulator:
#   KEYS [WORD ...]   (each WORD a BIOS key word in hex, scan code then character)
# Hooks INT 16h and stays resident. Each time a program waits for a key (AH=00h or
# 10h) it appends the 80x25 colour screen (4000 bytes at B800:0000) to SCREENS.BIN in
# the current directory, then answers the next word of its list; past the list's end it
# answers Esc, so a test never waits for a keyboard. Asked whether a key is waiting
# (AH=01h or 11h) it says no, so a flush takes nothing from the list. A word 0000 is
# Ctrl-Break: INT 1Bh is issued, then the next word answers.
    .code16
    .text
    .globl _start
_start:
    jmp install

oldVector:  .long 0
keyCount:   .word 0
keyNext:    .word 0
keyWords:   .space 64
dumpName:   .asciz "SCREENS.BIN"

handler:
    cmpb $0x00, %ah
    je readKey
    cmpb $0x10, %ah
    je readKey
    cmpb $0x01, %ah
    je noKey
    cmpb $0x11, %ah
    je noKey
    ljmp *%cs:oldVector
noKey:
    pushw %bp
    movw %sp, %bp
    orw $0x0040, 6(%bp)
    popw %bp
    iret
readKey:
    sti
    pushw %bx
    pushw %cx
    pushw %dx
    pushw %si
    pushw %ds
    pushw %cs
    popw %ds
    movw $0x3D01, %ax
    movw $dumpName, %dx
    int $0x21
    jnc 1f
    movw $0x3C00, %ax
    xorw %cx, %cx
    movw $dumpName, %dx
    int $0x21
    jc 2f
1:  movw %ax, %bx
    movw $0x4202, %ax
    xorw %cx, %cx
    xorw %dx, %dx
    int $0x21
    pushw %ds
    movw $0xB800, %ax
    movw %ax, %ds
    xorw %dx, %dx
    movw $4000, %cx
    movb $0x40, %ah
    int $0x21
    popw %ds
    movb $0x3E, %ah
    int $0x21
2:  movw keyNext, %si
    movw $0x011B, %ax
    cmpw keyCount, %si
    jae 3f
    incw keyNext
    shlw $1, %si
    movw keyWords(%si), %ax
    testw %ax, %ax
    jnz 3f
    int $0x1B
    jmp 2b
3:  popw %ds
    popw %si
    popw %dx
    popw %cx
    popw %bx
    iret
residentEnd:

install:
    # The command tail's hex words, at most 32.
    movw $0x81, %si
    xorw %dx, %dx
    xorw %bx, %bx
    movw $keyWords, %di
nextChar:
    lodsb
    cmpb $'0', %al
    jb separator
    cmpb $'9', %al
    jbe digit
    andb $0xDF, %al
    cmpb $'A', %al
    jb separator
    cmpb $'F', %al
    ja separator
    subb $7, %al
digit:
    subb $'0', %al
    shlw $4, %dx
    orb %al, %dl
    movw $1, %bx
    jmp nextChar
separator:
    testw %bx, %bx
    jz 4f
    cmpw $keyWords + 64, %di
    jae 4f
    movw %dx, (%di)
    addw $2, %di
    incw keyCount
4:  xorw %dx, %dx
    xorw %bx, %bx
    cmpb $0x0D, %al
    jne nextChar

    movw $0x3516, %ax
    int $0x21
    movw %bx, oldVector
    movw %es, oldVector + 2
    movw $0x2516, %ax
    movw $handler, %dx
    int $0x21
    movw $0x3100, %ax
    movw $residentEnd + 15, %dx
    shrw $4, %dx
    int $0x21
