@ Start-up for the sound cartridge: the header, a stack, then the game's C code.
    .include "cartridge_header.inc"
    .arm
    .section .text
    .global _start
_start:
    cartridge_header start, "SOUNDCHECK00", "SCHK"
start:
    ldr sp, =0x03007F00
    bl main
hang:
    b hang

@ VBlankIntrWait, through the emulator's BIOS.
    .global vblank_wait
vblank_wait:
    swi 0x050000
    bx lr
