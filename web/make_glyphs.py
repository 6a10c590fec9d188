#!/usr/bin/python3
"""Makes the page's glyphs: 9x16 bitmaps of the 256 code page 437 characters,
rendered with FreeType from fonts-pc's Px_IBM_VGA9.ttf.

Usage: make_glyphs.py FONT OUTPUT

The output is a notice in ASCII ending in a NUL byte, then for each code 0 to
255 sixteen rows of two bytes, big-endian, the leftmost pixel in the top bit.
The bitmaps are a changed form of the font, under its licence (CC BY-SA 4.0).
"""
import sys

import freetype

NOTICE = (
    "qvu glyphs: 9x16 bitmaps of code page 437, rendered from Px_IBM_VGA9.ttf "
    "of The Ultimate Oldschool PC Font Pack (c) 2015-2016 VileR, "
    "https://int10h.org/oldschool-pc-fonts/, licensed under CC BY-SA 4.0 "
    "(https://creativecommons.org/licenses/by-sa/4.0/). Changed from the font: "
    "rasterised to bitmaps and stored in this format. These bitmaps are "
    "licensed under CC BY-SA 4.0 as well.\0"
)

# Codes 1-31 and 127 show as the PC's symbols; the rest is the codec's.
SYMBOLS = {
    1: 0x263A, 2: 0x263B, 3: 0x2665, 4: 0x2666, 5: 0x2663, 6: 0x2660, 7: 0x2022,
    8: 0x25D8, 9: 0x25CB, 10: 0x25D9, 11: 0x2642, 12: 0x2640, 13: 0x266A,
    14: 0x266B, 15: 0x263C, 16: 0x25BA, 17: 0x25C4, 18: 0x2195, 19: 0x203C,
    20: 0x00B6, 21: 0x00A7, 22: 0x25AC, 23: 0x21A8, 24: 0x2191, 25: 0x2193,
    26: 0x2192, 27: 0x2190, 28: 0x221F, 29: 0x2194, 30: 0x25B2, 31: 0x25BC,
    127: 0x2302,
}
WIDTH, HEIGHT = 9, 16


def codepoint(code):
    if code in SYMBOLS:
        return SYMBOLS[code]
    return ord(bytes([code]).decode("cp437"))


def rows(face, code):
    """The glyph's sixteen rows as integers, bit 8 the leftmost pixel."""
    if code == 0:
        return [0] * HEIGHT
    index = face.get_char_index(codepoint(code))
    if index == 0:
        raise SystemExit(f"make_glyphs: the font has no glyph for code {code}")
    face.load_glyph(index, freetype.FT_LOAD_RENDER | freetype.FT_LOAD_TARGET_MONO)
    glyph, bitmap = face.glyph, face.glyph.bitmap
    baseline = face.size.ascender // 64
    out = [0] * HEIGHT
    for y in range(bitmap.rows):
        row = baseline - glyph.bitmap_top + y
        for x in range(bitmap.width):
            column = glyph.bitmap_left + x
            if bitmap.buffer[y * bitmap.pitch + x // 8] & (0x80 >> (x % 8)):
                if not (0 <= row < HEIGHT and 0 <= column < WIDTH):
                    raise SystemExit(f"make_glyphs: code {code} does not fit 9x16")
                out[row] |= 1 << (WIDTH - 1 - column)
    return out


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    face = freetype.Face(sys.argv[1])
    face.set_pixel_sizes(0, HEIGHT)
    data = bytearray(NOTICE.encode("ascii"))
    for code in range(256):
        for row in rows(face, code):
            data += (row << 7).to_bytes(2, "big")
    with open(sys.argv[2], "wb") as output:
        output.write(data)


main()
