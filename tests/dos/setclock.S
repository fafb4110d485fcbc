# SETCLOCK.COM, a test-only helper: sets DOS's date to 5 March 1987 (AH=2Bh) and the
# time to 14:30:00 through the BIOS tick count (INT 1Ah AH=01h), which dosbox's DOS
# reads its time from (it takes AH=2Dh and ignores it). The native tests' machine
# clock stands at the same moment.
    .code16
    .text
    .globl _start
_start:
    movw $1987, %cx
    movw $0x0305, %dx
    movb $0x2B, %ah
    int $0x21
    # 14:30:00 is 52200 s, 950379 ticks of 65536/1193180 s.
    movw $0x000E, %cx
    movw $0x806B, %dx
    movb $0x01, %ah
    int $0x1A
    movw $0x4C00, %ax
    int $0x21
