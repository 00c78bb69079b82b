@ Start-up for the picture cartridge: the header, a stack, then the scene's C code.
    .arm
    .section .text
    .global _start
_start:
    b start
    .fill 156,1,0            @ logo area (unchecked without a BIOS)
    .ascii "PICTURECHECK"    @ title, 12 bytes
    .ascii "PCHK"            @ game code
    .ascii "00"              @ maker
    .byte 0x96               @ fixed value
    .byte 0,0                @ unit, device
    .fill 7,1,0
    .byte 0                  @ version
    .byte 0                  @ complement (unchecked)
    .byte 0,0
start:
    ldr sp, =0x03007F00
    bl main
hang:
    b hang
