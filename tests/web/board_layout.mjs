// The board's layout rules, worked out on their own as the desktop window test works them
// out, and a check of a screenshot of the canvas against them: 468 units of width shared by
// the columns, 18 units of margin, the board centred vertically, a cell's box inset by 2 and
// its inner box by 8; every edge lands on the nearest pixel. At a zoom z every position is z
// times as far from the corner, in pixels, before it is rounded, and a box's outline is
// max(1, round(z)) pixels wide, inside the box's edges.
import fs from 'node:fs';

export const WINDOW_SIZE = 504;
export const WHITE = [255, 255, 255];
export const GRAY = [153, 153, 153];
export const BLACK = [0, 0, 0];

export function rgbFromHex(hex) {
  return [1, 3, 5].map(i => parseInt(hex.slice(i, i + 2), 16));
}

// A fixture puzzle: its size and its rows.
export function loadPuzzle(path) {
  const lines = fs.readFileSync(path, 'latin1').split('\n');
  const [cols, rows] = lines[0].trim().split(/\s+/).map(Number);
  return {path, cols, rows, lines: lines.slice(2), at: (r, c) => lines[2 + r][c]};
}

export class Layout {
  constructor(puzzle, zoom = 1) {
    this.zoom = zoom;
    this.cellSize = 468 / puzzle.cols;
    this.xOffset = 18;
    this.yOffset = (WINDOW_SIZE - puzzle.rows * this.cellSize) / 2;
  }
  // Pixel columns [left, right) and rows [top, bottom) of a square inset into a cell.
  inset(row, col, by) {
    const z = this.zoom;
    const x = col * this.cellSize + this.xOffset + by;
    const y = row * this.cellSize + this.yOffset + by;
    const side = this.cellSize - 2 * by;
    // As std::lround: halves away from zero (all positions here are positive).
    return {left: Math.round(x * z), top: Math.round(y * z), right: Math.round((x + side) * z),
            bottom: Math.round((y + side) * z)};
  }
  box(row, col) { return this.inset(row, col, 2); }
  innerBox(row, col) { return this.inset(row, col, 8); }
  centreX(col) { return (col * this.cellSize + this.xOffset + this.cellSize / 2) * this.zoom; }
  centreY(row) { return (row * this.cellSize + this.yOffset + this.cellSize / 2) * this.zoom; }
}

// A decoded screenshot: width, height and RGBA bytes.
export function pixelAt(shot, x, y) {
  const i = (y * shot.width + x) * 4;
  return [shot.data[i], shot.data[i + 1], shot.data[i + 2]];
}

const same = (a, b) => a[0] === b[0] && a[1] === b[1] && a[2] === b[2];
const show = rgb => `rgb(${rgb.join(', ')})`;

// The faults of a screenshot of the board at the click wait, as text ('' when there are none).
export function boardLayoutFaults(shot, puzzle, zoom = 1) {
  const layout = new Layout(puzzle, zoom);
  const faults = [];
  const size = Math.round(WINDOW_SIZE * zoom);
  const line = Math.max(1, Math.round(zoom));
  if (shot.width !== size || shot.height !== size) {
    return `the canvas shows ${shot.width} x ${shot.height} pixels, not ${size} x ${size}`;
  }
  const BACKGROUND = -1;
  const OUTLINE = -2;
  const role = new Int32Array(size * size).fill(BACKGROUND);
  for (let r = 0; r < puzzle.rows; r++) {
    for (let c = 0; c < puzzle.cols; c++) {
      const box = layout.box(r, c);
      for (let y = Math.max(box.top, 0); y < Math.min(box.bottom, size); y++) {
        for (let x = Math.max(box.left, 0); x < Math.min(box.right, size); x++) {
          const edge = x < box.left + line || x >= box.right - line ||
              y < box.top + line || y >= box.bottom - line;
          role[y * size + x] = edge ? OUTLINE : r * 1000 + c;
        }
      }
    }
  }
  const ink = new Map();
  let wrong = 0;
  const report = (x, y, seen, expected) => {
    if (wrong++ < 8) faults.push(`(${x}, ${y}) is ${show(seen)}, expected ${expected}`);
  };
  for (let y = 0; y < size; y++) {
    for (let x = 0; x < size; x++) {
      const seen = pixelAt(shot, x, y);
      const what = role[y * size + x];
      if (what === BACKGROUND) {
        if (!same(seen, WHITE)) report(x, y, seen, 'white background');
      } else if (what === OUTLINE) {
        if (!same(seen, GRAY)) report(x, y, seen, 'the gray outline of a box');
      } else {
        const r = Math.floor(what / 1000);
        const c = what % 1000;
        if (puzzle.at(r, c) === ' ') {
          if (!same(seen, WHITE)) report(x, y, seen, 'white (a blank cell)');
        } else if (seen[0] !== seen[1] || seen[1] !== seen[2]) {
          report(x, y, seen, 'white or black ink');
        } else if (seen[0] < 128) {
          const cell = ink.get(what) ||
              {left: size, top: size, right: -1, bottom: -1, black: false};
          cell.left = Math.min(cell.left, x);
          cell.right = Math.max(cell.right, x);
          cell.top = Math.min(cell.top, y);
          cell.bottom = Math.max(cell.bottom, y);
          cell.black = cell.black || same(seen, BLACK);
          ink.set(what, cell);
        }
      }
    }
  }
  let lowestBaseline = size;
  let highestBaseline = -size;
  for (let r = 0; r < puzzle.rows; r++) {
    for (let c = 0; c < puzzle.cols; c++) {
      if (puzzle.at(r, c) === ' ') continue;
      const cell = ink.get(r * 1000 + c);
      const where = `cell (${r}, ${c}) '${puzzle.at(r, c)}': `;
      if (!cell || !cell.black) {
        faults.push(where + 'no black ink');
        continue;
      }
      // Centred across (by its advance: a glyph's ink may lean a little to one side, more so
      // at a zoom); and the part above the baseline is centred on the cell's middle, so a
      // capital letter always covers it.
      const inkCentreX = (cell.left + cell.right + 1) / 2;
      if (Math.abs(inkCentreX - layout.centreX(c)) > 1.5 * zoom) {
        faults.push(where + `ink centred at x ${inkCentreX}, cell centre ${layout.centreX(c)}`);
      }
      const middle = layout.centreY(r);
      if (!(cell.top < middle && middle < cell.bottom + 1)) {
        faults.push(where + `ink rows ${cell.top} to ${cell.bottom} miss the cell's middle ${middle}`);
      }
      // These capitals all stand on the baseline, which lies the same way in every cell.
      lowestBaseline = Math.min(lowestBaseline, cell.bottom + 1 - middle);
      highestBaseline = Math.max(highestBaseline, cell.bottom + 1 - middle);
    }
  }
  if (highestBaseline - lowestBaseline > 1) {
    faults.push(`the baseline lies ${lowestBaseline} to ${highestBaseline} below the cells' middles`);
  }
  if (wrong > 8) faults.push(`... ${wrong} wrong pixels in all`);
  return faults.join('\n  ');
}

// How many pixels of each colour (given as "#rrggbb") a screenshot holds.
export function countColours(shot, hexes) {
  const wanted = hexes.map(rgbFromHex);
  const counts = hexes.map(() => 0);
  for (let i = 0; i < shot.data.length; i += 4) {
    for (let k = 0; k < wanted.length; k++) {
      const w = wanted[k];
      if (shot.data[i] === w[0] && shot.data[i + 1] === w[1] && shot.data[i + 2] === w[2]) counts[k]++;
    }
  }
  return Object.fromEntries(hexes.map((h, k) => [h, counts[k]]));
}
