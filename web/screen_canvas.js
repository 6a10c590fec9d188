// The PC text screen on a canvas: cells of 9x16 glyph bitmaps, each glyph
// pixel drawn as a square of whole device pixels, so that no pixel is ever
// blended. Used by page.js, and on its own by the tests.
'use strict';

const QvuScreenCanvas = (() => {
  const CellWidth = 9;
  const CellHeight = 16;
  // The PC's 16 text colours, in the order of the attribute's bits.
  const Palette = [
    0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa,
    0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff,
  ];
  // As the canvas's bytes (R, G, B, A in memory) read as one 32-bit word.
  const littleEndian = new Uint8Array(new Uint32Array([1]).buffer)[0] === 1;
  const Words = Palette.map((rgb) => {
    const r = rgb >>> 16, g = (rgb >>> 8) & 0xff, b = rgb & 0xff;
    return littleEndian ? ((0xff << 24) | (b << 16) | (g << 8) | r) >>> 0
                        : ((r << 24) | (g << 16) | (b << 8) | 0xff) >>> 0;
  });
  // Underline and half-block cursor rows, as the VGA's text mode draws them.
  const CursorRows = [null, [13, 14], [8, 15]];

  // The glyph file: a notice ending in a NUL byte, then 256 glyphs of 16
  // rows of two bytes, big-endian, the leftmost pixel in the top bit.
  function parseGlyphs(buffer) {
    const bytes = new Uint8Array(buffer);
    const start = bytes.indexOf(0) + 1;
    if (start === 0 || bytes.length - start !== 256 * CellHeight * 2) {
      throw new Error('the glyph file is damaged');
    }
    const rows = new Uint16Array(256 * CellHeight);
    for (let i = 0; i < rows.length; i++) {
      rows[i] = (bytes[start + 2 * i] << 8) | bytes[start + 2 * i + 1];
    }
    return rows;
  }

  class ScreenCanvas {
    constructor(canvas, glyphs, columns = 80, rows = 25) {
      this.canvas = canvas;
      this.context = canvas.getContext('2d', {alpha: false});
      this.glyphs = glyphs;
      this.columns = columns;
      this.rows = rows;
      this.cells = new Uint8Array(columns * rows * 2);
      this.cursor = {column: 0, row: 0, shape: 0};
      this.setScale(1);
    }

    // Each glyph pixel becomes scale x scale device pixels; everything is
    // drawn again.
    setScale(scale) {
      this.scale = scale;
      this.canvas.width = this.columns * CellWidth * scale;
      this.canvas.height = this.rows * CellHeight * scale;
      this.image = this.context.createImageData(this.canvas.width, this.canvas.height);
      this.pixels = new Uint32Array(this.image.data.buffer);
      for (let row = 0; row < this.rows; row++) {
        for (let column = 0; column < this.columns; column++) this.drawCell(column, row);
      }
      this.drawCursor(true);
      this.context.putImageData(this.image, 0, 0);
    }

    drawCell(column, row, cursorRows = null) {
      const at = (row * this.columns + column) * 2;
      const glyph = this.cells[at] * CellHeight;
      const attribute = this.cells[at + 1];
      const ink = Words[attribute & 0x0f];
      const paper = Words[(attribute >> 4) & 0x07];
      const scale = this.scale;
      const width = this.canvas.width;
      const left = column * CellWidth * scale;
      for (let y = 0; y < CellHeight; y++) {
        let bits = this.glyphs[glyph + y];
        if (cursorRows && y >= cursorRows[0] && y <= cursorRows[1]) bits = 0xff80;
        for (let dy = 0; dy < scale; dy++) {
          let p = ((row * CellHeight + y) * scale + dy) * width + left;
          for (let x = 0; x < CellWidth; x++) {
            const word = bits & (0x8000 >> x) ? ink : paper;
            for (let dx = 0; dx < scale; dx++) this.pixels[p++] = word;
          }
        }
      }
    }

    drawCursor(shown) {
      const {column, row, shape} = this.cursor;
      if (!CursorRows[shape] || column < 0 || column >= this.columns || row < 0 || row >= this.rows)
        return null;
      this.drawCell(column, row, shown ? CursorRows[shape] : null);
      return [column, row];
    }

    // Shows a frame: the cells as character and attribute byte pairs, row
    // by row, and the cursor (column and row from 1; shape 0 hidden, 1
    // underline, 2 half block). Only the cells that changed are drawn.
    draw(cells, cursorColumn, cursorRow, cursorShape) {
      let top = this.rows, bottom = -1, left = this.columns, right = -1;
      const mark = (column, row) => {
        top = Math.min(top, row);
        bottom = Math.max(bottom, row);
        left = Math.min(left, column);
        right = Math.max(right, column);
      };
      const old = this.drawCursor(false);
      if (old) mark(old[0], old[1]);
      for (let i = 0; i < this.columns * this.rows; i++) {
        if (cells[2 * i] === this.cells[2 * i] && cells[2 * i + 1] === this.cells[2 * i + 1]) continue;
        this.cells[2 * i] = cells[2 * i];
        this.cells[2 * i + 1] = cells[2 * i + 1];
        const column = i % this.columns, row = (i / this.columns) | 0;
        this.drawCell(column, row);
        mark(column, row);
      }
      this.cursor = {column: cursorColumn - 1, row: cursorRow - 1, shape: cursorShape};
      const now = this.drawCursor(true);
      if (now) mark(now[0], now[1]);
      if (bottom < 0) return;
      const cw = CellWidth * this.scale, ch = CellHeight * this.scale;
      this.context.putImageData(this.image, 0, 0, left * cw, top * ch, (right - left + 1) * cw,
                                (bottom - top + 1) * ch);
    }
  }

  return {ScreenCanvas, parseGlyphs, Palette, CellWidth, CellHeight};
})();
