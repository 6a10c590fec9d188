#!/usr/bin/python3
"""The 256 code page 437 glyphs of the font, rasterised here with FreeType's
anti-aliased renderer and cut at half coverage, apart from the page's own
bitmaps: what the tests expect each cell to show.

Usage: font_glyphs.py FONT  (prints a JSON list of 256 lists of 16 rows,
each row an integer of 9 bits, the leftmost pixel in bit 8)
"""
import json
import sys
import unicodedata

import freetype

# Code page 437 by the characters' names, for the codes Python's codec
# gives as control characters.
LOW = ("WHITE SMILING FACE", "BLACK SMILING FACE", "BLACK HEART SUIT", "BLACK DIAMOND SUIT",
       "BLACK CLUB SUIT", "BLACK SPADE SUIT", "BULLET", "INVERSE BULLET", "WHITE CIRCLE",
       "INVERSE WHITE CIRCLE", "MALE SIGN", "FEMALE SIGN", "EIGHTH NOTE", "BEAMED EIGHTH NOTES",
       "WHITE SUN WITH RAYS", "BLACK RIGHT-POINTING POINTER", "BLACK LEFT-POINTING POINTER",
       "UP DOWN ARROW", "DOUBLE EXCLAMATION MARK", "PILCROW SIGN", "SECTION SIGN",
       "BLACK RECTANGLE", "UP DOWN ARROW WITH BASE", "UPWARDS ARROW", "DOWNWARDS ARROW",
       "RIGHTWARDS ARROW", "LEFTWARDS ARROW", "RIGHT ANGLE", "LEFT RIGHT ARROW",
       "BLACK UP-POINTING TRIANGLE", "BLACK DOWN-POINTING TRIANGLE")


def character(code):
    if 1 <= code <= 31:
        return unicodedata.lookup(LOW[code - 1])
    if code == 127:
        return unicodedata.lookup("HOUSE")
    return bytes([code]).decode("cp437")


def main():
    face = freetype.Face(sys.argv[1])
    face.set_char_size(16 * 64)  # 16 pixels at 72 dpi
    ascent = face.size.ascender >> 6
    glyphs = []
    for code in range(256):
        rows = [0] * 16
        if code != 0:
            face.load_char(character(code), freetype.FT_LOAD_RENDER)
            bitmap, glyph = face.glyph.bitmap, face.glyph
            for y in range(bitmap.rows):
                for x in range(bitmap.width):
                    if bitmap.buffer[y * bitmap.pitch + x] >= 128:
                        rows[ascent - glyph.bitmap_top + y] |= 1 << (8 - glyph.bitmap_left - x)
        glyphs.append(rows)
    json.dump(glyphs, sys.stdout)


main()
