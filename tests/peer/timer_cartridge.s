@ A cartridge for checking, in the real VBA emulator, that a converted state resumes exactly
@ as the original would. Four timers run (three of them interrupting); when timer 0 has
@ overflowed 6,000 times the program writes what it counted into SRAM and stops. The counts,
@ a fingerprint of timer 2 sampled at each interrupt and the number of busy-loop rounds
@ depend on every timer resuming at the right cycle, so the battery save it leaves shows
@ whether a loaded state went on as the original did.
    .include "cartridge_header.inc"
    .arm
    .section .text
    .global _start
_start:
    cartridge_header main, "TIMERCHECK00", "TCHK"
main:
    ldr sp, =0x03007F00
    ldr r0, =0x03007FFC
    ldr r1, =irq
    str r1, [r0]
    ldr r0, =0x03000000      @ counters: +0 t0, +4 t1, +8 t3, +12 hash
    mov r1, #0
    str r1, [r0]
    str r1, [r0, #4]
    str r1, [r0, #8]
    str r1, [r0, #12]
    ldr r0, =0x04000100
    ldr r1, =0x00C1FF00      @ TM0: reload 0xFF00, 64 cycles, IRQ, on
    str r1, [r0]
    ldr r1, =0x00C28000      @ TM1: reload 0x8000, 256 cycles, IRQ, on
    str r1, [r0, #4]
    ldr r1, =0x00800000      @ TM2: reload 0, 1 cycle, on
    str r1, [r0, #8]
    ldr r1, =0x00C3F000      @ TM3: reload 0xF000, 1024 cycles, IRQ, on
    str r1, [r0, #12]
    ldr r0, =0x04000200
    ldr r1, =0x0058          @ IE: timers 0, 1, 3
    strh r1, [r0]
    mov r1, #1
    str r1, [r0, #8]         @ IME
    mov r4, #0               @ busy-loop counter
loop:
    add r4, r4, #1
    ldr r0, =0x03000000
    ldr r1, [r0]
    ldr r2, =6000
    cmp r1, r2
    blt loop
    @ done: record into SRAM, byte by byte
    mov r1, #0
    ldr r0, =0x04000200
    str r1, [r0, #8]         @ IME off
    ldr r5, =0x0E000000
    ldr r6, =0x03000000
    ldr r0, [r6]
    bl put
    ldr r0, [r6, #4]
    bl put
    ldr r0, [r6, #8]
    bl put
    ldr r0, [r6, #12]
    bl put
    mov r0, r4
    bl put
    ldr r1, =0x04000108
    ldrh r0, [r1]
    bl put
    ldr r0, =0x600DF00D
    bl put
halt:
    b halt
put:                         @ r0 -> 4 bytes at r5
    strb r0, [r5], #1
    lsr r0, r0, #8
    strb r0, [r5], #1
    lsr r0, r0, #8
    strb r0, [r5], #1
    lsr r0, r0, #8
    strb r0, [r5], #1
    bx lr
irq:                          @ entered from the BIOS dispatcher, IRQ mode
    ldr r0, =0x04000200
    ldrh r1, [r0, #2]         @ IF
    ldr r2, =0x03000000
    tst r1, #0x08
    ldrne r3, [r2]
    addne r3, r3, #1
    strne r3, [r2]
    tst r1, #0x10
    ldrne r3, [r2, #4]
    addne r3, r3, #1
    strne r3, [r2, #4]
    tst r1, #0x40
    ldrne r3, [r2, #8]
    addne r3, r3, #1
    strne r3, [r2, #8]
    ldr r3, =0x04000108
    ldrh r3, [r3]             @ TM2 counter, as a timing fingerprint
    ldr r12, [r2, #12]
    eor r12, r3, r12, ror #3
    str r12, [r2, #12]
    strh r1, [r0, #2]         @ acknowledge
    bx lr
    .pool
