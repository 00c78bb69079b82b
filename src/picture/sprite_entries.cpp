#include "picture/sprite_entries.h"

namespace vantrixer::picture {
namespace {

// Into `sprite`, as made by default: its matrix stays the identity for a plain sprite, and
// it is not flipped for an affine one.
void decodeSprite(const VideoMemory& memory, unsigned index, Sprite& sprite)
{
    std::uint16_t attr0 = memory.objectHalf(index * 8);
    std::uint16_t attr1 = memory.objectHalf(index * 8 + 2);
    const std::uint16_t attr2 = memory.objectHalf(index * 8 + 4);
    // The emulator's own reading of the two values that name nothing: mode 3 is a normal
    // sprite, and shape 3 an 8 x 8 one.
    if ((attr0 & 0x0C00) == 0x0C00) {
        attr0 &= 0xF3FF;
    }
    if ((attr0 >> 14) == 3) {
        attr0 &= 0x3FFF;
        attr1 &= 0x3FFF;
    }
    sprite.affine = (attr0 >> 8) & 1;
    const bool doubleOrHidden = (attr0 >> 9) & 1;
    sprite.disabled = !sprite.affine && doubleOrHidden;
    sprite.mode = static_cast<SpriteMode>((attr0 >> 10) & 3);
    sprite.size = spriteSizes[attr0 >> 14][attr1 >> 14];
    sprite.box = sprite.affine && doubleOrHidden ? SpriteSize{2 * sprite.size.width, 2 * sprite.size.height}
                                                 : sprite.size;
    sprite.y = attr0 & 0xFF;
    sprite.x = attr1 & 0x1FF;
    sprite.mosaic = (attr0 >> 12) & 1;
    sprite.colours256 = (attr0 >> 13) & 1;
    sprite.tile = attr2 & 0x3FF;
    sprite.priority = (attr2 >> 10) & 3;
    sprite.paletteBank = attr2 >> 12;
    if (sprite.affine) {
        // Matrix n is spread over the fourth halves of sprites 4n to 4n + 3.
        const unsigned group = ((attr1 >> 9) & 0x1F) * 32;
        const auto parameter = [&](unsigned k) {
            return static_cast<std::int32_t>(static_cast<std::int16_t>(memory.objectHalf(group + 8 * k + 6)));
        };
        sprite.matrix = {parameter(0), parameter(1), parameter(2), parameter(3), 0, 0};
    } else {
        sprite.flipX = (attr1 >> 12) & 1;
        sprite.flipY = (attr1 >> 13) & 1;
    }
}

}  // namespace

SpriteEntries decodeSprites(const VideoMemory& memory)
{
    SpriteEntries sprites;
    for (unsigned index = 0; index < spriteCount; ++index) {
        decodeSprite(memory, index, sprites[index]);
    }
    return sprites;
}

}  // namespace vantrixer::picture
