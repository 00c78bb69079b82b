/* A cartridge that sets up one still picture, chosen by SCENE at build time, and then waits
 * forever, so that the emulator's screenshot and its save state show the same thing. Every
 * pattern is lopsided in x and y so that a flip, a wrong scroll or a wrong matrix shows. */
#include <stdint.h>

#ifndef SCENE
#define SCENE 0
#endif

typedef volatile uint16_t reg16;
#define IO(offset) (*(reg16*)(0x04000000 + (offset)))
#define IO32(offset) (*(volatile uint32_t*)(0x04000000 + (offset)))
#define PALETTE ((reg16*)0x05000000)
#define VRAM ((reg16*)0x06000000)
#define OAM ((reg16*)0x07000000)

enum {
    DISPCNT = 0x00, VCOUNT = 0x06, BGCNT = 0x08, BGHOFS = 0x10, BGVOFS = 0x12,
    BG2PA = 0x20, BG2PB = 0x22, BG2PC = 0x24, BG2PD = 0x26, BG2X = 0x28, BG2Y = 0x2C,
    BG3PA = 0x30, BG3PB = 0x32, BG3PC = 0x34, BG3PD = 0x36, BG3X = 0x38, BG3Y = 0x3C,
    WIN0H = 0x40, WIN1H = 0x42, WIN0V = 0x44, WIN1V = 0x46, WININ = 0x48, WINOUT = 0x4A, MOSAIC = 0x4C,
    BLDCNT = 0x50, BLDALPHA = 0x52, BLDY = 0x54,
};

static uint16_t rgb(unsigned r, unsigned g, unsigned b)
{
    return (uint16_t)((r & 31) | ((g & 31) << 5) | ((b & 31) << 10));
}

/* 512 distinct-looking colours for the background and sprite palettes. */
static void fillPalettes(void)
{
    for (unsigned i = 0; i < 512; ++i) {
        PALETTE[i] = rgb(i * 3 + 4, i * 7 + 9, i * 11 + 2);
    }
    PALETTE[0] = rgb(6, 10, 20); /* backdrop */
}

static void hideSprites(void)
{
    for (unsigned n = 0; n < 128; ++n) {
        OAM[n * 4] = 0x200;
    }
}

/* Texel of a 16-colour tile at `base` (byte offset into video memory). */
static void set4(uint32_t base, unsigned tile, unsigned x, unsigned y, unsigned index)
{
    uint32_t byte = base + tile * 32 + y * 4 + x / 2;
    reg16* half = &VRAM[byte / 2];
    unsigned shift = (byte & 1) * 8 + (x & 1) * 4;
    *half = (uint16_t)((*half & ~(0xF << shift)) | ((index & 0xF) << shift));
}

static void set8(uint32_t base, unsigned tile, unsigned x, unsigned y, unsigned index)
{
    uint32_t byte = base + tile * 64 + y * 8 + x;
    reg16* half = &VRAM[byte / 2];
    unsigned shift = (byte & 1) * 8;
    *half = (uint16_t)((*half & ~(0xFF << shift)) | ((index & 0xFF) << shift));
}

/* 16-colour tiles 1..4 from `base`: 1 solid lopsided, 2..4 with see-through texels. */
static void tiles4(uint32_t base)
{
    for (unsigned y = 0; y < 8; ++y) {
        for (unsigned x = 0; x < 8; ++x) {
            set4(base, 1, x, y, 1 + (x + 2 * y) % 15);
            set4(base, 2, x, y, (x * y + x) % 16);
            set4(base, 3, x, y, x > y ? 5 + x : 0);
            set4(base, 4, x, y, (x == 0 || y == 7) ? 15 : (x + y) % 3 ? 0 : 9);
        }
    }
}

/* 256-colour tiles 1..4 from `base`. */
static void tiles8(uint32_t base)
{
    for (unsigned y = 0; y < 8; ++y) {
        for (unsigned x = 0; x < 8; ++x) {
            set8(base, 1, x, y, 16 + x * 8 + y);
            set8(base, 2, x, y, (x + y) % 3 ? 100 + x + 3 * y : 0);
            set8(base, 3, x, y, x < 4 ? 200 + y : 0);
            set8(base, 4, x, y, 130 + (x ^ y) * 4);
        }
    }
}

/* A text map of 32x32 entries at screen block `block`: `pick` chooses the entry of each cell. */
static void textMap(unsigned block, unsigned blocks, unsigned sparse)
{
    for (unsigned b = 0; b < blocks; ++b) {
        for (unsigned ty = 0; ty < 32; ++ty) {
            for (unsigned tx = 0; tx < 32; ++tx) {
                unsigned cell = tx + ty * 32 + b * 7;
                unsigned tile = 1 + (cell * 5 + ty) % 4;
                unsigned hflip = (tx % 3 == 1) << 10;
                unsigned vflip = (ty % 4 == 2) << 11;
                unsigned bank = ((tx * 3 + ty + b) % 16) << 12;
                uint16_t entry = (uint16_t)(tile | hflip | vflip | bank);
                if (sparse && (tx + ty) % sparse) {
                    entry = 0;
                }
                VRAM[(block * 0x800 + b * 0x800) / 2 + ty * 32 + tx] = entry;
            }
        }
    }
}

/* An affine map of `side` x `side` one-byte entries at screen block `block`. */
static void affineMap(unsigned block, unsigned side)
{
    for (unsigned ty = 0; ty < side; ++ty) {
        for (unsigned tx = 0; tx < side; tx += 2) {
            unsigned a = 1 + (tx + ty * 3) % 4;
            unsigned b = 1 + (tx + 1 + ty) % 4;
            if ((tx + ty) % 5 == 0) {
                a = 0;
            }
            VRAM[(block * 0x800 + ty * side + tx) / 2] = (uint16_t)(a | (b << 8));
        }
    }
}

static void spriteTiles4(uint32_t base, unsigned first, unsigned count)
{
    for (unsigned t = 0; t < count; ++t) {
        for (unsigned y = 0; y < 8; ++y) {
            for (unsigned x = 0; x < 8; ++x) {
                unsigned v = (x + 3 * y + t * 5) % 16;
                set4(base, first + t, x, y, (x + y + t) % 7 == 0 ? 0 : v);
            }
        }
    }
}

static void spriteTiles8(uint32_t base, unsigned first, unsigned count)
{
    /* `first` counts 32-byte units, as sprite tile numbers do. */
    for (unsigned t = 0; t < count; ++t) {
        for (unsigned y = 0; y < 8; ++y) {
            for (unsigned x = 0; x < 8; ++x) {
                unsigned v = (x * 5 + y * 9 + t * 13) % 256;
                set8(base + first * 32, t, x, y, (x * y) % 11 == 3 ? 0 : v);
            }
        }
    }
}

static void sprite(unsigned n, uint16_t a0, uint16_t a1, uint16_t a2)
{
    OAM[n * 4] = a0;
    OAM[n * 4 + 1] = a1;
    OAM[n * 4 + 2] = a2;
}

static void spriteMatrix(unsigned group, int16_t pa, int16_t pb, int16_t pc, int16_t pd)
{
    OAM[group * 16 + 3] = (uint16_t)pa;
    OAM[group * 16 + 7] = (uint16_t)pb;
    OAM[group * 16 + 11] = (uint16_t)pc;
    OAM[group * 16 + 15] = (uint16_t)pd;
}

static void bg2Matrix(int16_t pa, int16_t pb, int16_t pc, int16_t pd, int32_t x, int32_t y)
{
    IO(BG2PA) = (uint16_t)pa; IO(BG2PB) = (uint16_t)pb; IO(BG2PC) = (uint16_t)pc; IO(BG2PD) = (uint16_t)pd;
    IO32(BG2X) = (uint32_t)x; IO32(BG2Y) = (uint32_t)y;
}

static void bg3Matrix(int16_t pa, int16_t pb, int16_t pc, int16_t pd, int32_t x, int32_t y)
{
    IO(BG3PA) = (uint16_t)pa; IO(BG3PB) = (uint16_t)pb; IO(BG3PC) = (uint16_t)pc; IO(BG3PD) = (uint16_t)pd;
    IO32(BG3X) = (uint32_t)x; IO32(BG3Y) = (uint32_t)y;
}

/* Three text layers (16 and 256 colours, flips, scrolling, a wide map), alpha blending and window 0. */
static void textLayers(void)
{
    tiles4(0x0000);
    tiles8(0x4000);
    textMap(28, 1, 2);
    textMap(29, 2, 0);
    textMap(31, 1, 5);
    IO(BGCNT + 0) = 1 | (0 << 2) | (28 << 8);
    IO(BGCNT + 2) = 2 | (1 << 2) | 0x80 | (29 << 8) | (1 << 14);
    IO(BGCNT + 4) = 0 | (0 << 2) | (31 << 8);
    IO(BGHOFS + 0) = 0; IO(BGVOFS + 0) = 0;
    IO(BGHOFS + 4) = 300; IO(BGVOFS + 4) = 5;
    IO(BGHOFS + 8) = 3; IO(BGVOFS + 8) = 250;
    IO(BLDCNT) = 0x01 | 0x40 | 0x0200 | 0x2000;
    IO(BLDALPHA) = 10 | (6 << 8);
    IO(WIN0H) = (40 << 8) | 200;
    IO(WIN0V) = (30 << 8) | 120;
    IO(WININ) = 0x3F;
    IO(WINOUT) = 0x06;
    IO(DISPCNT) = 0 | 0x0100 | 0x0200 | 0x0400 | 0x2000;
}

/* Sprites over one text layer: plain, flipped, 256 colours, affine, double size,
 * semi-transparent, partly off the screen, behind the layer. */
static void sprites(void)
{
    tiles4(0x0000);
    textMap(28, 1, 0);
    IO(BGCNT + 0) = 2 | (28 << 8);
    spriteTiles4(0x10000, 0, 16);
    spriteTiles8(0x10000, 16, 16);
    sprite(0, 10, 10 | (1 << 14), 0 | (1 << 12));
    sprite(1, 10, 40 | (1 << 14) | (1 << 12), 0 | (2 << 12));
    sprite(2, 10, 70 | (1 << 14) | (1 << 13), 0 | (3 << 12));
    sprite(3, 10, 100 | (1 << 14) | (3 << 12), 0 | (4 << 12));
    sprite(4, 40 | (1 << 13), 10 | (2 << 14), 16);
    sprite(5, 40 | (2 << 14), 60 | (2 << 14), 4 | (5 << 12));
    sprite(6, 40 | (1 << 8), 100 | (0 << 9) | (1 << 14), 0 | (6 << 12));
    sprite(7, 40 | (3 << 8), 140 | (1 << 9) | (1 << 14), 0 | (7 << 12));
    sprite(8, 100 | (1 << 10) | (1 << 14), 10 | (2 << 14), 0 | (8 << 12));
    sprite(9, 150, 500 | (1 << 14), 0 | (9 << 12));
    sprite(10, 100, 120 | (2 << 14), 0 | (3 << 10) | (10 << 12));
    sprite(11, 90 | (1 << 13) | (1 << 8), 180 | (2 << 9) | (1 << 14), 16);
    spriteMatrix(0, 0x00DD, 0x0080, -0x0080, 0x00DD);  /* about 30 degrees */
    spriteMatrix(1, 0x0080, 0, 0, 0x00C0);             /* enlarged 2 x 1.33 */
    spriteMatrix(2, -0x0100, 0x0040, 0, 0x0100);       /* mirrored and sheared */
    IO(BLDCNT) = 0x0100;
    IO(BLDALPHA) = 8 | (8 << 8);
    IO(DISPCNT) = 0 | 0x40 | 0x0100 | 0x1000;
}

/* Mode 1: a text layer in front of a rotated, scaled, wrapping affine layer. */
static void mode1(void)
{
    tiles4(0x0000);
    tiles8(0x4000);
    textMap(28, 1, 3);
    affineMap(30, 32);
    IO(BGCNT + 0) = 0 | (28 << 8);
    IO(BGCNT + 4) = 1 | (1 << 2) | (30 << 8) | (1 << 13) | (1 << 14);
    IO(BGHOFS + 0) = 17; IO(BGVOFS + 0) = 9;
    bg2Matrix(0x00F0, 0x0057, -0x0057, 0x00F0, 0x1234, -0x2000);
    IO(DISPCNT) = 1 | 0x0100 | 0x0400;
}

/* Mode 2: two affine layers, one small without wraparound, one large wrapping and brightened. */
static void mode2(void)
{
    tiles8(0x4000);
    affineMap(30, 16);
    affineMap(24, 64);
    IO(BGCNT + 4) = 0 | (1 << 2) | (30 << 8);
    IO(BGCNT + 6) = 1 | (1 << 2) | (24 << 8) | (1 << 13) | (2 << 14);
    bg2Matrix(0x0140, -0x0030, 0x0020, 0x0110, -0x1800, -0x0C00);
    bg3Matrix(0x0080, 0x0020, -0x0020, 0x0090, 0x7000, 0x3000);
    IO(BLDCNT) = 0x08 | 0x80;
    IO(BLDY) = 6;
    IO(DISPCNT) = 2 | 0x0400 | 0x0800;
}

/* Mode 3: a 15-bit bitmap, shifted, darkened outside window 1; a sprite above tile 512
 * shows and one below it does not. */
static void mode3(void)
{
    for (unsigned y = 0; y < 160; ++y) {
        for (unsigned x = 0; x < 240; ++x) {
            VRAM[y * 240 + x] = rgb(x / 8, y / 5, (x + 2 * y) / 13);
        }
    }
    spriteTiles4(0x10000, 512, 4);
    sprite(0, 60, 150 | (1 << 14), 512 | (2 << 12));
    sprite(1, 60, 190 | (1 << 14), 4 | (2 << 12));
    bg2Matrix(0x0100, 0, 0, 0x0100, 0x0A00, -0x0300);
    IO(BLDCNT) = 0x04 | 0x10 | 0xC0;
    IO(BLDY) = 8;
    IO(WIN1H) = (20 << 8) | 120;
    IO(WIN1V) = (40 << 8) | 140;
    IO(WININ) = 0x1F << 8;
    IO(WINOUT) = 0x3F;
    IO(DISPCNT) = 3 | 0x40 | 0x0400 | 0x1000 | 0x4000;
}

/* Mode 4: two paletted frames, the second one shown, enlarged through BG2's matrix. */
static void mode4(void)
{
    for (unsigned y = 0; y < 160; ++y) {
        for (unsigned x = 0; x < 240; x += 2) {
            unsigned a = (x + y) % 256, b = (x * 2 + y * 3 + 1) % 256;
            VRAM[(y * 240 + x) / 2] = (uint16_t)(a | (b << 8));
            VRAM[(0xA000 + y * 240 + x) / 2] = (uint16_t)(((x ^ y) & 255) | (((x + 1) * y % 256) << 8));
        }
    }
    bg2Matrix(0x0080, 0, 0, 0x00C0, 0x1000, 0x0800);
    IO(DISPCNT) = 4 | 0x10 | 0x0400;
}

/* Mode 5: a 160x128 bitmap, moved so the area around it shows, brightened. */
static void mode5(void)
{
    for (unsigned y = 0; y < 128; ++y) {
        for (unsigned x = 0; x < 160; ++x) {
            VRAM[y * 160 + x] = rgb(31 - x / 6, (x + y) / 9, y / 4);
            VRAM[(0xA000 / 2) + y * 160 + x] = rgb(31, 0, 0);
        }
    }
    bg2Matrix(0x0100, 0, 0, 0x0100, -0x1000, -0x0800);
    IO(BLDCNT) = 0x04 | 0x80;
    IO(BLDY) = 4;
    IO(DISPCNT) = 5 | 0x0400;
}

/* Sprites that overlap with different priorities, wrap around the screen's edges, make an
 * object window, a semi-transparent one with brightening selected; two of them in mosaic
 * when `mosaic` is 1, over a layer in mosaic. */
static void spriteDetails(unsigned mosaic)
{
    tiles4(0x0000);
    textMap(28, 1, 3);
    IO(BGCNT + 0) = 1 | (28 << 8) | 0x40;
    spriteTiles4(0x10000, 0, 64);
    spriteTiles8(0x10000, 64, 64);
    /* The earlier sprite is behind the layer, the later one in front of it. */
    sprite(0, 30, 20 | (2 << 14), 0 | (2 << 10) | (1 << 12));
    sprite(1, 40, 30 | (2 << 14), 16 | (0 << 10) | (2 << 12));
    /* Across the bottom and the left edge, and across the top. */
    sprite(2, 140, 500 | (3 << 14), 0 | (3 << 12));
    sprite(3, 230 | (1 << 13), 100 | (2 << 14), 64);
    /* Double size, rotated, 256 colours. */
    sprite(4, 60 | (3 << 8) | (1 << 13) | (mosaic << 12), 120 | (0 << 9) | (2 << 14), 64);
    /* Semi-transparent over the layer while the effect is brightening. */
    sprite(5, 100 | (1 << 10) | (1 << 14), 10 | (3 << 14), 0 | (4 << 12));
    /* An object window: inside it the layer is hidden. */
    sprite(6, 90 | (2 << 10) | (1 << 14), 170 | (3 << 14), 8);
    /* Wide, flipped both ways. */
    sprite(7, 10 | (1 << 14) | (mosaic << 12), 180 | (1 << 14) | (3 << 12), 2 | (5 << 12));
    spriteMatrix(0, 0x00B5, 0x00B5, -0x00B5, 0x00B5); /* 45 degrees */
    IO(MOSAIC) = 3 | (2 << 4) | (4 << 8) | (3 << 12);
    IO(BLDCNT) = 0x01 | 0x10 | 0x80 | 0x0100;
    IO(BLDALPHA) = 7 | (12 << 8);
    IO(BLDY) = 9;
    IO(WINOUT) = 0x3F | (0x30 << 8);
    IO(DISPCNT) = 0 | 0x40 | 0x0100 | 0x1000 | 0x8000;
}

/* Overlapping windows, one wrapping across the right edge and one across the bottom; alpha
 * with a first coefficient above 16; the backdrop as a first target. */
static void windowsAndBlending(void)
{
    tiles4(0x0000);
    tiles8(0x4000);
    textMap(28, 1, 0);
    textMap(29, 1, 2);
    IO(BGCNT + 0) = 1 | (28 << 8);
    IO(BGCNT + 2) = 0 | (1 << 2) | 0x80 | (29 << 8);
    IO(BGHOFS + 4) = 4; IO(BGVOFS + 4) = 3;
    IO(WIN0H) = (200 << 8) | 40;
    IO(WIN0V) = (20 << 8) | 100;
    IO(WIN1H) = (30 << 8) | 220;
    IO(WIN1V) = (140 << 8) | 60;
    IO(WININ) = 0x23 | (0x02 << 8);
    IO(WINOUT) = 0x21;
    IO(BLDCNT) = 0x02 | 0x20 | 0x40 | 0x0100;
    IO(BLDALPHA) = 20 | (3 << 8);
    IO(DISPCNT) = 0 | 0x0100 | 0x0200 | 0x2000 | 0x4000;
}

/* The large text maps: 512x512 and 256x512 scrolled across all their blocks, 512x256 too. */
static void largeMaps(void)
{
    tiles4(0x0000);
    tiles8(0x4000);
    textMap(24, 4, 2);
    textMap(28, 2, 3);
    textMap(30, 2, 0);
    IO(BGCNT + 0) = 0 | (24 << 8) | (3 << 14);
    IO(BGCNT + 2) = 1 | (1 << 2) | 0x80 | (28 << 8) | (2 << 14);
    IO(BGCNT + 6) = 2 | (30 << 8) | (1 << 14);
    IO(BGHOFS + 0) = 400; IO(BGVOFS + 0) = 300;
    IO(BGHOFS + 4) = 77; IO(BGVOFS + 4) = 420;
    IO(BGHOFS + 12) = 450; IO(BGVOFS + 12) = 100;
    IO(DISPCNT) = 0 | 0x0100 | 0x0200 | 0x0800;
}

/* Mode 2 with the largest affine map, rotated, no wraparound, over a small magnified one;
 * darkening past the strongest step. */
static void largeAffine(void)
{
    tiles8(0x0000);
    affineMap(16, 128);
    affineMap(30, 32);
    IO(BGCNT + 4) = 0 | (0 << 2) | (16 << 8) | (3 << 14);
    IO(BGCNT + 6) = 1 | (0 << 2) | (30 << 8) | (1 << 14) | 0x40;
    bg2Matrix(0x0060, -0x00D0, 0x00D0, 0x0060, -0x4000, 0x20000);
    bg3Matrix(0x0040, 0, 0, 0x0050, 0x0800, 0x0400);
    IO(MOSAIC) = 2 | (5 << 4);
    IO(BLDCNT) = 0x04 | 0xC0;
    IO(BLDY) = 20;
    IO(DISPCNT) = 2 | 0x0400 | 0x0800;
}

/* Mode 4's first frame rotated, with 256-colour sprites above tile 512, one of them
 * semi-transparent over the bitmap. */
static void bitmapSprites(void)
{
    for (unsigned y = 0; y < 160; ++y) {
        for (unsigned x = 0; x < 240; x += 2) {
            VRAM[(y * 240 + x) / 2] = (uint16_t)(((x / 4 + y) % 256) | (((x / 4 + y * 2) % 256) << 8));
        }
    }
    spriteTiles8(0x10000, 512, 16);
    sprite(0, 30 | (1 << 13), 30 | (2 << 14), 512);
    sprite(1, 80 | (1 << 13) | (1 << 10), 60 | (2 << 14), 512 | (1 << 12));
    sprite(2, 50 | (1 << 13) | (1 << 8), 150 | (2 << 14), 520);
    spriteMatrix(0, 0x0100, 0x0060, 0, 0x0100);
    bg2Matrix(0x00DD, 0x0080, -0x0080, 0x00DD, 0x0000, 0x3000);
    IO(BLDCNT) = 0x0400;
    IO(BLDALPHA) = 9 | (9 << 8);
    IO(DISPCNT) = 4 | 0x40 | 0x0400 | 0x1000;
}

/* More sprites on some lines than the sprite unit has time to draw, in the two-dimensional
 * tile layout; layers switched on that mode 2 does not have. */
static void manySprites(void)
{
    tiles8(0x4000);
    affineMap(30, 16);
    IO(BGCNT + 4) = 3 | (1 << 2) | (30 << 8) | (1 << 13);
    bg2Matrix(0x0100, 0, 0, 0x0100, 0, 0);
    spriteTiles4(0x10000, 0, 256);
    spriteTiles8(0x10000, 256, 256);
    for (unsigned n = 0; n < 40; ++n) {
        unsigned y = 20 + (n % 5) * 6;
        unsigned x = (n * 23) % 240;
        if (n % 3 == 0) {
            sprite(n, y | (1 << 13) | (1 << 14), x | (3 << 14), 256 + n * 2);
        } else if (n % 3 == 1) {
            sprite(n, y | (1 << 8), x | (1 << 9) | (2 << 14), n | ((n % 16) << 12));
        } else {
            sprite(n, y | (2 << 14), x | (2 << 14) | (1 << 12), n * 3 | ((n % 16) << 12));
        }
    }
    sprite(40, 120 | (1 << 13), 20 | (2 << 14), 300);
    sprite(41, 120, 80 | (2 << 14) | (1 << 13), 33 | (3 << 12));
    spriteMatrix(1, 0x00C0, 0x0040, -0x0030, 0x0110);
    IO(DISPCNT) = 2 | 0x0100 | 0x0200 | 0x0400 | 0x1000;
}

/* Semi-transparent sprites in every window area, all with the effect bit off: window 0 with
 * its top equal to its bottom past 0xE7 (every line), window 1, the object window, outside;
 * and a see-through semi-transparent sprite over an opaque one behind the layer. */
static void semiTransparentWindows(void)
{
    tiles4(0x0000);
    textMap(28, 1, 2);
    textMap(29, 1, 3);
    IO(BGCNT + 0) = 1 | (28 << 8);
    IO(BGCNT + 2) = 3 | (29 << 8);
    spriteTiles4(0x10000, 0, 64);
    sprite(0, 60 | (1 << 10), 40 | (2 << 14), 0 | (1 << 12));
    sprite(1, 40 | (1 << 10), 150 | (2 << 14), 16 | (2 << 12));
    sprite(2, 120 | (1 << 10), 130 | (2 << 14), 32 | (3 << 12));
    sprite(3, 110 | (1 << 10), 190 | (2 << 14), 48 | (4 << 12));
    /* Behind BG0, then raised and made semi-transparent by a see-through sprite (tile 100 on
     * is empty). */
    sprite(4, 110, 60 | (2 << 14), 0 | (2 << 10) | (5 << 12));
    sprite(5, 115 | (1 << 10), 70 | (2 << 14), 100);
    /* The object window, lower right. */
    sprite(10, 96 | (2 << 10), 176 | (3 << 14), 0);
    IO(WIN0H) = (20 << 8) | 120;
    IO(WIN0V) = (0xF0 << 8) | 0xF0;
    IO(WIN1H) = (130 << 8) | 200;
    IO(WIN1V) = (20 << 8) | 100;
    IO(WININ) = 0x13 | (0x11 << 8);
    IO(WINOUT) = 0x11 | (0x12 << 8);
    IO(BLDCNT) = 0x0100 | 0x0200 | 0x2000;
    IO(BLDALPHA) = 9 | (7 << 8);
    IO(DISPCNT) = 0 | 0x40 | 0x0100 | 0x0200 | 0x1000 | 0x2000 | 0x4000 | 0x8000;
}

/* Shape 3 and mode 3 sprites, and double-size 64-line sprites whose box runs past line 255:
 * from y 129 on only the part wrapped to the top shows. */
static void oddSprites(void)
{
    tiles4(0x0000);
    textMap(28, 1, 2);
    IO(BGCNT + 0) = 1 | (28 << 8);
    spriteTiles4(0x10000, 0, 256);
    sprite(0, 20 | (3 << 14), 10 | (3 << 14), 3 | (1 << 12));
    sprite(1, 20 | (3 << 14) | (1 << 8), 30 | (3 << 14) | (2 << 9), 7 | (2 << 12));
    sprite(2, 20 | (3 << 10), 50 | (1 << 14) | (1 << 12), 5 | (3 << 12));
    sprite(3, 20 | (3 << 10) | (1 << 8), 80 | (1 << 14) | (2 << 9), 9 | (4 << 12));
    sprite(4, 140 | (3 << 8), 0 | (3 << 14) | (1 << 9), 0 | (5 << 12));
    sprite(5, 129 | (3 << 8), 112 | (3 << 14) | (1 << 9), 0 | (6 << 12));
    sprite(6, 128 | (3 << 8), 140 | (3 << 14) | (2 << 9), 64 | (7 << 12));
    spriteMatrix(1, 0x0080, 0, 0, 0x0080);
    spriteMatrix(2, 0x00DD, 0x0080, -0x0080, 0x00DD);
    IO(DISPCNT) = 0 | 0x40 | 0x0100 | 0x1000;
}

/* Background reads past 64 KiB: 16-colour tiles 512 on from character base 3, a 512x512
 * map at screen block 30 with 256-colour tiles from base 3, an affine map at block 31. */
static void pastSixtyFourKiB(void)
{
    spriteTiles4(0x10000, 0, 1024);
    tiles4(0xC000);
    tiles8(0x4000);
    for (unsigned ty = 0; ty < 32; ++ty) {
        for (unsigned tx = 0; tx < 32; ++tx) {
            unsigned tile = (tx + ty) % 3 ? 512 + (tx * 7 + ty * 3) % 300 : (tx + 2 * ty) % 5;
            VRAM[(20 * 0x800) / 2 + ty * 32 + tx] = (uint16_t)(tile | ((tx % 16) << 12) | ((ty % 5 == 1) << 11));
        }
    }
    textMap(30, 2, 0);
    affineMap(31, 64);
    IO(BGCNT + 0) = 0 | (3 << 2) | (20 << 8);
    IO(BGCNT + 2) = 1 | (3 << 2) | 0x80 | (30 << 8) | (3 << 14);
    IO(BGCNT + 4) = 2 | (1 << 2) | (31 << 8) | (2 << 14) | (1 << 13);
    IO(BGHOFS + 4) = 200; IO(BGVOFS + 4) = 180;
    bg2Matrix(0x0100, 0x0030, -0x0030, 0x0100, 0x8000, 0x6000);
    IO(DISPCNT) = 1 | 0x0100 | 0x0200 | 0x0400;
}

/* Mode 3: a sprite whose first tile is below 512 hidden whole, one whose tiles run past
 * 1023 into bitmap memory, and hidden sprites that leave a later one all the line's time. */
static void bitmapSpriteTime(void)
{
    for (unsigned y = 0; y < 160; ++y) {
        for (unsigned x = 0; x < 240; ++x) {
            VRAM[y * 240 + x] = rgb(x / 8, y / 5, (x + 2 * y) / 13);
        }
    }
    spriteTiles4(0x10000, 512, 512);
    sprite(0, 10, 10 | (2 << 14), 510 | (1 << 12));
    sprite(1, 10, 60 | (2 << 14), 1020 | (3 << 12));
    sprite(2, 10 | (1 << 8), 110 | (2 << 14), 1016 | (4 << 12));
    for (unsigned n = 3; n < 22; ++n) {
        sprite(n, 80, 0 | (3 << 14), 0);
    }
    sprite(22, 80, 100 | (3 << 14), 600 | (5 << 12));
    spriteMatrix(0, 0x00F0, 0x0040, -0x0040, 0x00F0);
    IO(DISPCNT) = 3 | 0x40 | 0x0400 | 0x1000;
}

/* An object-window sprite after see-through sprites that used up most of the line's time:
 * it stops where the time left at its entry runs out. */
static void objectWindowTime(void)
{
    tiles4(0x0000);
    textMap(28, 1, 0);
    textMap(29, 1, 3);
    IO(BGCNT + 0) = 0 | (28 << 8);
    IO(BGCNT + 2) = 1 | (29 << 8);
    spriteTiles4(0x10000, 0, 64);
    for (unsigned n = 0; n < 19; ++n) {
        sprite(n, 40, 0 | (3 << 14), 200);
    }
    sprite(19, 40 | (2 << 10), 100 | (3 << 14), 0);
    sprite(20, 110 | (2 << 10), 20 | (3 << 14), 0);
    IO(WINOUT) = 0x01 | (0x02 << 8);
    IO(DISPCNT) = 0 | 0x40 | 0x0100 | 0x0200 | 0x1000 | 0x8000;
}

/* The object window's bit with the sprites off: the outside area everywhere. */
static void objectWindowNoSprites(void)
{
    tiles4(0x0000);
    textMap(28, 1, 0);
    textMap(29, 1, 3);
    IO(BGCNT + 0) = 0 | (28 << 8);
    IO(BGCNT + 2) = 1 | (29 << 8);
    spriteTiles4(0x10000, 0, 64);
    sprite(0, 40 | (2 << 10), 100 | (3 << 14), 0);
    IO(WINOUT) = 0x02 | (0x01 << 8);
    IO(DISPCNT) = 0 | 0x40 | 0x0100 | 0x0200 | 0x8000;
}

/* Sprite mosaic: flipped sprites, several on a line sharing the mosaic counter, 16-colour
 * affine sprites alone and after a plain one, 256 colours, a semi-transparent one. */
static void spriteMosaicDetails(void)
{
    tiles4(0x0000);
    textMap(28, 1, 3);
    IO(BGCNT + 0) = 2 | (28 << 8);
    spriteTiles4(0x10000, 0, 128);
    spriteTiles8(0x10000, 128, 128);
    sprite(0, 10 | (1 << 12), 10 | (2 << 14) | (1 << 13), 0 | (1 << 12));
    sprite(1, 10 | (1 << 12), 50 | (2 << 14) | (3 << 12), 0 | (2 << 12));
    sprite(2, 10 | (1 << 12) | (1 << 13), 90 | (2 << 14) | (1 << 12), 128);
    sprite(3, 60 | (1 << 12) | (1 << 8), 10 | (2 << 14), 16 | (3 << 12));
    sprite(4, 60 | (1 << 12), 60 | (1 << 14), 32 | (4 << 12));
    sprite(5, 60 | (1 << 12) | (1 << 8), 100 | (2 << 14) | (1 << 9), 48 | (5 << 12));
    sprite(6, 100 | (1 << 12) | (1 << 13) | (3 << 8), 150 | (2 << 9) | (1 << 14), 160);
    sprite(7, 110 | (1 << 12) | (1 << 10), 20 | (2 << 14), 64 | (6 << 12));
    sprite(8, 115, 30 | (2 << 14), 4 | (7 << 12));
    spriteMatrix(0, 0x0100, 0, 0, 0x0100);
    spriteMatrix(1, 0x00DD, 0x0080, -0x0080, 0x00DD);
    spriteMatrix(2, 0x00C0, 0x0040, -0x0030, 0x0110);
    IO(MOSAIC) = (2 << 8) | (3 << 12);
    IO(BLDCNT) = 0x0100;
    IO(BLDALPHA) = 8 | (8 << 8);
    IO(DISPCNT) = 0 | 0x40 | 0x0100 | 0x1000;
}

/* Mode 7: the backdrop and the sprites, those from tile 512 on as in the bitmap modes. */
static void mode7(void)
{
    spriteTiles4(0x10000, 0, 16);
    spriteTiles4(0x10000, 512, 32);
    sprite(0, 20, 20 | (2 << 14), 0 | (1 << 12));
    sprite(1, 20, 80 | (2 << 14), 512 | (3 << 12));
    sprite(2, 70 | (1 << 8), 140 | (2 << 14), 520 | (4 << 12));
    spriteMatrix(0, 0x00DD, 0x0080, -0x0080, 0x00DD);
    IO(DISPCNT) = 7 | 0x40 | 0x1000;
}

int main(void)
{
    IO(DISPCNT) = 0x80; /* forced blank while the scene is built */
    fillPalettes();
    hideSprites();
    switch (SCENE) {
    case 0: textLayers(); break;
    case 1: sprites(); break;
    case 2: mode1(); break;
    case 3: mode2(); break;
    case 4: mode3(); break;
    case 5: mode4(); break;
    case 6: mode5(); break;
    case 7: spriteDetails(0); break;
    case 8: windowsAndBlending(); break;
    case 9: largeMaps(); break;
    case 10: largeAffine(); break;
    case 11: bitmapSprites(); break;
    case 12: spriteDetails(1); break;
    case 13: manySprites(); break;
    case 14: semiTransparentWindows(); break;
    case 15: oddSprites(); break;
    case 16: pastSixtyFourKiB(); break;
    case 17: bitmapSpriteTime(); break;
    case 18: objectWindowTime(); break;
    case 19: objectWindowNoSprites(); break;
    case 20: spriteMosaicDetails(); break;
    default: mode7(); break;
    }
    /* Wait a few frames so that every line of the shown frame was drawn with these values. */
    for (unsigned frame = 0; frame < 4; ++frame) {
        while (IO(VCOUNT) != 160) {
        }
        while (IO(VCOUNT) == 160) {
        }
    }
    for (;;) {
    }
}
