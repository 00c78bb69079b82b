@ A cartridge whose result does not depend on timing: it hashes a long run of work (FNV-1a
@ over a xorshift sequence, kept in IWRAM and in banked registers of IRQ mode) and, when
@ done, writes the hash and a marker into its SRAM, which the emulators save as the battery
@ file. A state saved while it works must reach the same hash in either emulator.
@ The id string below makes both emulators take the save chip for SRAM.
    .include "cartridge_header.inc"
    .text
    .arm
    cartridge_header start, "HASHCART    ", "VHSH"
    .ascii "SRAM_V113"
    .align 2

    .equ rounds, 0x00100000   @ a few seconds of emulated time in either emulator
    .equ iwram, 0x03000000
    .equ sram, 0x0E000000

    .global start
start:
    @ Into IRQ mode for a moment: its own r13/r14 hold a second accumulator across the run.
    mov r0, #0xD2
    msr cpsr_c, r0
    ldr r13, =0x13572468
    mov r14, #0
    mov r0, #0xDF             @ system mode, interrupts off
    msr cpsr_c, r0
    ldr r4, =0x811C9DC5       @ FNV offset basis
    ldr r5, =0x01000193       @ FNV prime
    ldr r6, =0x2545F491       @ xorshift seed
    ldr r7, =rounds
    ldr r8, =iwram
    mov r9, #0                @ round counter
loop:
    eor r6, r6, r6, lsl #13
    eor r6, r6, r6, lsr #17
    eor r6, r6, r6, lsl #5
    and r10, r9, #0xFF        @ a 1 KiB table in IWRAM, read and rewritten
    ldr r11, [r8, r10, lsl #2]
    add r11, r11, r6
    str r11, [r8, r10, lsl #2]
    eor r4, r4, r11
    mul r4, r5, r4
    mov r0, r9, lsl #20       @ every 4,096 rounds, the IRQ bank's accumulator
    cmp r0, #0
    bne 1f
    mov r0, #0xD2
    msr cpsr_c, r0
    add r13, r13, r4
    add r14, r14, #1
    mov r0, #0xDF
    msr cpsr_c, r0
1:  add r9, r9, #1
    cmp r9, r7
    bne loop

    mov r0, #0xD2             @ fold the IRQ bank in
    msr cpsr_c, r0
    mov r1, r13
    mov r2, r14
    mov r0, #0xDF
    msr cpsr_c, r0
    eor r4, r4, r1
    ldr r8, =sram             @ SRAM takes bytes only
    mov r0, r4
    bl store
    mov r0, r2
    bl store
    ldr r0, =0x454E4F44       @ "DONE"
    bl store
done:
    b done

@ r0 as four bytes at r8, which moves on.
store:
    mov r3, #4
2:  strb r0, [r8], #1
    mov r0, r0, ror #8
    subs r3, r3, #1
    bne 2b
    bx lr
    .pool
