@ Start-up for the picture cartridge: the header, a stack, then the scene's C code.
    .include "cartridge_header.inc"
    .arm
    .section .text
    .global _start
_start:
    cartridge_header start, "PICTURECHECK", "PCHK"
start:
    ldr sp, =0x03007F00
    bl main
hang:
    b hang
