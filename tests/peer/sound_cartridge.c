/* A cartridge that plays sound the way games do, for checking in the real VBA emulator that a
 * converted state goes on playing. It stays silent until a key is pressed, so that a run that
 * loads a state hears only what follows the load. Then, frame by frame for SONG_FRAMES frames:
 * Direct Sound A and B play buffers that the program mixes each frame, fed by DMA 1 and 2 from
 * timers 0 and 1 and restarted at every vertical blank; every NOTE_FRAMES frames the four tone
 * channels start new notes (sweep, envelopes, lengths, wave banks written and flipped). At the
 * end the sound is switched off and the program writes into SRAM how many frames it played
 * and a checksum of what it mixed. */
typedef unsigned char u8;
typedef signed char s8;
typedef unsigned short u16;
typedef unsigned int u32;

#define REG8(a) (*(volatile u8 *)(a))
#define REG16(a) (*(volatile u16 *)(a))
#define REG32(a) (*(volatile u32 *)(a))

#define DISPSTAT REG16(0x04000004)
#define SOUND1CNT_L REG16(0x04000060)
#define SOUND1CNT_H REG16(0x04000062)
#define SOUND1CNT_X REG16(0x04000064)
#define SOUND2CNT_L REG16(0x04000068)
#define SOUND2CNT_H REG16(0x0400006C)
#define SOUND3CNT_L REG16(0x04000070)
#define SOUND3CNT_H REG16(0x04000072)
#define SOUND3CNT_X REG16(0x04000074)
#define SOUND4CNT_L REG16(0x04000078)
#define SOUND4CNT_H REG16(0x0400007C)
#define SOUNDCNT_L REG16(0x04000080)
#define SOUNDCNT_H REG16(0x04000082)
#define SOUNDCNT_X REG16(0x04000084)
#define WAVE_RAM(i) REG16(0x04000090 + 2 * (i))
#define FIFO_A 0x040000A0
#define FIFO_B 0x040000A4
#define DMA1SAD REG32(0x040000BC)
#define DMA1DAD REG32(0x040000C0)
#define DMA1CNT REG32(0x040000C4)
#define DMA2SAD REG32(0x040000C8)
#define DMA2DAD REG32(0x040000CC)
#define DMA2CNT REG32(0x040000D0)
#define TM0CNT REG32(0x04000100)
#define TM1CNT REG32(0x04000104)
#define KEYINPUT REG16(0x04000130)
#define IE REG16(0x04000200)
#define IF REG16(0x04000202)
#define IME REG16(0x04000208)
#define IRQ_HANDLER REG32(0x03007FFC)
#define BIOS_IF REG16(0x03007FF8)
#define SRAM ((volatile u8 *)0x0E000000)

#define SONG_FRAMES 3600 /* a minute */
#define NOTE_FRAMES 12
#define BUFFER_BYTES 304 /* a frame holds 274 samples at 16,384 Hz */

/* Enabled, started by the FIFO, 32-bit words, repeated, destination fixed. */
#define DMA_SOUND (0xB640u << 16)

void vblank_wait(void);

/* No data section: the program runs from ROM, so what it changes lives at fixed addresses. */
#define bufferA ((u8(*)[BUFFER_BYTES])0x02000000)
#define bufferB ((u8(*)[BUFFER_BYTES / 2])0x02000400)
#define checksum (*(u32 *)0x03000000)

static const u16 notes[16] = {1046, 1155, 1253, 1297, 1379, 1452, 1517, 1546,
                              1602, 1650, 1673, 1714, 1750, 1767, 1783, 1798};

static void irq(void)
{
    const u16 raised = IF;
    IF = raised;
    BIOS_IF |= raised;
}

/* This frame's samples: a saw on A whose pitch follows the song, a square on B. */
static void mix(u32 frame, u32 half)
{
    const u32 step = 3 + (frame / NOTE_FRAMES) % 7;
    u32 phase = frame * 274u * step;
    for (u32 i = 0; i < BUFFER_BYTES; ++i) {
        const u8 sample = (u8)((phase >> 2) & 0xFF) - 0x80;
        bufferA[half][i] = sample;
        checksum = checksum * 31u + sample;
        phase += step;
    }
    for (u32 i = 0; i < BUFFER_BYTES / 2; ++i) {
        bufferB[half][i] = ((frame * 137u + i) / (8 + frame % 5)) & 1 ? 0x30 : 0xD0;
    }
}

static void restartDirectSound(u32 half)
{
    DMA1CNT = 0;
    DMA1SAD = (u32)bufferA[half];
    DMA1DAD = FIFO_A;
    DMA1CNT = DMA_SOUND | 4;
    DMA2CNT = 0;
    DMA2SAD = (u32)bufferB[half];
    DMA2DAD = FIFO_B;
    DMA2CNT = DMA_SOUND | 4;
}

/* New notes on the four tone channels; channel 3's next wave goes into the bank that does
 * not play, which then is flipped in. */
static void playNotes(u32 note)
{
    const u16 frequency = notes[note % 16];
    SOUND1CNT_L = (u16)(note & 1 ? 0x0016 : 0x001D); /* sweep up or down */
    SOUND1CNT_H = (u16)(0xF280 | (note & 0x1F));     /* envelope from 15 down, duty 50 %, length */
    SOUND1CNT_X = (u16)(0x8000 | (note % 3 == 0 ? 0x4000 : 0) | frequency);
    if (note % 2 == 0) {
        SOUND2CNT_L = (u16)(0xA3C0 | (note & 0x3F)); /* envelope from 10 down, duty 75 % */
        SOUND2CNT_H = (u16)(0x8000 | notes[(note + 5) % 16]);
    }
    const u16 playing = (u16)((note & 1) << 6);
    SOUND3CNT_L = playing;                       /* stopped while the wave is written */
    for (u32 i = 0; i < 8; ++i) {
        const u32 level = (i * 2 + note) & 15;
        WAVE_RAM(i) = (u16)(level << 4 | (15 - level) | (level << 12) | ((15 - level) << 8));
    }
    SOUND3CNT_L = (u16)(0x80 | (playing ^ 0x40)); /* the bank just written plays */
    SOUND3CNT_H = (u16)(note & 2 ? 0x2000 : 0x4000 | 0x80);
    SOUND3CNT_X = (u16)(0x8000 | (note % 4 == 1 ? 0x4000 : 0) | notes[(note + 9) % 16]);
    if (note % 3 == 1) {
        SOUND4CNT_L = (u16)(0xC100 | 0x30);  /* envelope from 12 down, length */
        SOUND4CNT_H = (u16)(0xC000 | (note & 8) | 0x21);
    }
}

int main(void)
{
    checksum = 0;
    IRQ_HANDLER = (u32)irq;
    DISPSTAT = 0x0008;  /* vertical blank interrupt */
    IE = 0x0001;
    IME = 1;
    while (KEYINPUT == 0x03FF) {
        vblank_wait();
    }

    SOUNDCNT_X = 0x0080;                     /* master enable */
    SOUNDCNT_L = 0xFF77;                     /* full volume, every tone channel on both sides */
    SOUNDCNT_H = (u16)(0x0B0E | 0xB000 | 0x4000); /* A on timer 0, B on timer 1, both sides, reset */
    mix(0, 0);
    restartDirectSound(0);
    TM0CNT = 0x00800000u | 0xFC00;           /* 16,384 Hz */
    TM1CNT = 0x00800000u | 0xF800;           /* 8,192 Hz */

    u32 frame = 0;
    for (; frame < SONG_FRAMES; ++frame) {
        if (frame % NOTE_FRAMES == 0) {
            playNotes(frame / NOTE_FRAMES);
        }
        mix(frame + 1, (frame + 1) & 1);
        vblank_wait();
        restartDirectSound((frame + 1) & 1);
    }

    SOUNDCNT_X = 0;
    TM0CNT = 0;
    TM1CNT = 0;
    IME = 0;
    const u32 record[2] = {frame, checksum};
    for (u32 i = 0; i < 8; ++i) {
        SRAM[i] = (u8)(record[i / 4] >> (8 * (i % 4)));
    }
    for (;;) {
    }
}
