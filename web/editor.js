// The page's editor: the puzzle as columns, rows, a start cell and the grid's lines in a text
// area, with a check line that quillo-check's own reader and search (quillo-check.wasm) keep up
// to date as the author types. "Run" runs the puzzle on the board; "Download" saves the puzzle
// file, which the desktop program reads as it is.
'use strict';

(function() {
  const $ = id => document.getElementById(id);
  const toggle = $('edit');
  const editor = $('editor');
  const colsField = $('edit-cols');
  const rowsField = $('edit-rows');
  const startRowField = $('edit-start-row');
  const startColField = $('edit-start-col');
  const pick = $('edit-pick');
  const grid = $('edit-grid');
  const checkLine = $('edit-check');
  const runButton = $('edit-run');
  const downloadButton = $('edit-download');
  const newCols = $('new-cols');
  const newRows = $('new-rows');
  const newSeconds = $('new-seconds');
  const newSeed = $('new-seed');
  const makeButton = $('new-make');
  const newStatus = $('new-status');

  // The puzzle's bytes are 8-bit characters, as the program reads them: one character per byte.
  const latin1 = bytes => {
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return text;
  };
  const toBytes = text => {
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; i++) {
      const code = text.charCodeAt(i);
      bytes[i] = code < 256 ? code : 0x3f;  // '?' for what one byte cannot hold
    }
    return bytes;
  };

  // The puzzle file's parts, read as the program reads them: two numbers, the rest of that
  // line skipped, two more, the rest of that line skipped, then the row lines (CR LF ending a
  // line as LF does).
  function parse(bytes) {
    let text = latin1(bytes);
    if (text.startsWith('\xef\xbb\xbf')) text = text.slice(3);
    let at = 0;
    const number = () => {
      const match = /^\s*([+-]?\d+)/.exec(text.slice(at, at + 64));
      if (!match) return 0;
      at += match[0].length;
      return Number(match[1]);
    };
    const restOfLine = () => {
      const end = text.indexOf('\n', at);
      at = end < 0 ? text.length : end + 1;
    };
    const cols = number();
    const rows = number();
    restOfLine();
    const startRow = number();
    const startCol = number();
    restOfLine();
    const lines = text.slice(at).split('\n').map(line => line.replace(/\r$/, ''));
    const shown = lines.slice(0, Math.max(0, rows));
    return {cols, rows, startRow, startCol, lines: shown};
  }

  // The numbers as typed, whole; a negative size is the reader's to refuse.
  const whole = field => Math.trunc(Number(field.value) || 0);

  // The largest grid the editor takes: its text area still answers as the author types, and
  // the file it stands for is built and checked at every key.
  const MOST_CELLS = 1000000;
  const grouped = n => n.toLocaleString('en-US');
  // Why the sizes typed are too large to edit, or null when they are not.
  function tooLarge() {
    const cols = whole(colsField);
    const rows = whole(rowsField);
    if (cols <= 0 || rows <= 0 || cols * rows <= MOST_CELLS) return null;
    return `Too large to edit: ${grouped(cols)} x ${grouped(rows)} is ${grouped(cols * rows)} ` +
           `cells; the editor takes at most ${grouped(MOST_CELLS)} cells (1,000 x 1,000)`;
  }

  // The file the fields stand for: each row line as wide as the grid, blanks filling it out.
  function fileText() {
    const cols = whole(colsField);
    const rows = whole(rowsField);
    const lines = grid.value.split('\n');
    let text = `${cols} ${rows}\n${whole(startRowField)} ${whole(startColField)}\n`;
    for (let r = 0; r < rows; r++) {
      const line = lines[r] || '';
      text += (line.length >= cols ? line : line + ' '.repeat(Math.max(0, cols - line.length))) + '\n';
    }
    return text;
  }

  // The bytes the editor stands for: those it was opened with until the author changes
  // something, so that a puzzle passes through it unchanged, whatever its line ends.
  let opened = null;
  let edited = false;
  function bytes() {
    return !edited && opened ? opened.bytes : toBytes(fileText());
  }
  function name() {
    return !edited && opened ? opened.name : 'edited puzzle';
  }

  // ---- The live check ----
  let checker = null;
  let checkerReady = null;
  function loadChecker() {
    if (!checkerReady) {
      checkerReady = createQuilloCheck().then(m => {
        checker = {
          module: m,
          figures: m._quillo_check_figures(),
        };
        return checker;
      });
    }
    return checkerReady;
  }

  const seconds = ms => `${Math.floor(ms / 1000)}.${String(Math.floor(ms % 1000 / 10)).padStart(2, '0')} s`;
  const counted = (n, one, many) => `${n} ${n === 1 ? one : many}`;

  // The check of these bytes: the figures quillo-check gives for the same file.
  function check(fileBytes) {
    const m = checker.module;
    const text = m._malloc(Math.max(1, fileBytes.length));
    const out = m._malloc(8 * checker.figures);
    try {
      m.HEAPU8.set(fileBytes, text);
      if (!m._quillo_check(text, fileBytes.length, out)) {
        return {error: m.UTF8ToString(m._quillo_check_error())};
      }
      const f = m.HEAPF64.subarray(out >> 3, (out >> 3) + checker.figures);
      return {cols: f[0], rows: f[1], startRow: f[2], startCol: f[3], solvable: f[4] === 1,
              entered: f[5], deadEnds: f[6], showMs: f[7]};
    } finally {
      m._free(text);
      m._free(out);
    }
  }

  function showCheck() {
    if (!checker) {
      loadChecker().then(showCheck);
      return;
    }
    const began = performance.now();
    const refused = edited ? tooLarge() : null;
    runButton.disabled = downloadButton.disabled = refused !== null;
    if (refused) {
      checkLine.textContent = refused;
      checkLine.dataset.solvable = 'too large';
      return;
    }
    const result = check(bytes());
    if (result.error) {
      checkLine.textContent = 'Does not read: ' + result.error;
      checkLine.dataset.solvable = 'unreadable';
    } else {
      checkLine.textContent =
          `${result.cols} x ${result.rows}: ${result.solvable ? 'solvable' : 'not solvable'}, ` +
          `${counted(result.entered, 'cell entered', 'cells entered')}, ` +
          `${counted(result.deadEnds, 'dead end', 'dead ends')}, show ${seconds(result.showMs)}`;
      checkLine.dataset.solvable = result.solvable ? 'yes' : 'no';
      checkLine.dataset.entered = String(result.entered);
      checkLine.dataset.deadEnds = String(result.deadEnds);
      checkLine.dataset.showMs = String(result.showMs);
    }
    // How long the check took, for the bench.
    checkLine.dataset.checkMs = (performance.now() - began).toFixed(2);
  }

  function fill(puzzle) {
    opened = puzzle;
    edited = false;
    const parts = parse(puzzle.bytes);
    colsField.value = parts.cols;
    rowsField.value = parts.rows;
    startRowField.value = parts.startRow;
    startColField.value = parts.startCol;
    grid.value = parts.lines.join('\n');
    grid.cols = Math.min(80, Math.max(10, parts.cols + 1));
    grid.rows = Math.min(24, Math.max(4, parts.rows + 1));
    showCheck();
  }

  function changed() {
    edited = true;
    showCheck();
  }

  toggle.addEventListener('click', () => {
    const open = editor.hidden;
    editor.hidden = !open;
    toggle.setAttribute('aria-expanded', String(open));
    if (open) {
      const puzzle = window.quilloPage.current();
      fill(puzzle || {name: 'new puzzle', bytes: toBytes('5 1\n0 0\n I II\n')});
      grid.focus();
    }
  });
  for (const field of [colsField, rowsField, startRowField, startColField, grid]) {
    field.addEventListener('input', changed);
  }

  // "Choose the start cell", then a click in the grid: the cell under the caret becomes the
  // start.
  pick.addEventListener('click', () => {
    const on = pick.getAttribute('aria-pressed') !== 'true';
    pick.setAttribute('aria-pressed', String(on));
    if (on) grid.focus();
  });
  grid.addEventListener('click', () => {
    if (pick.getAttribute('aria-pressed') !== 'true') return;
    const before = grid.value.slice(0, grid.selectionStart);
    const row = before.split('\n').length - 1;
    const col = before.length - (before.lastIndexOf('\n') + 1);
    startRowField.value = row;
    startColField.value = col;
    pick.setAttribute('aria-pressed', 'false');
    changed();
  });

  // A puzzle opened from the generator and run unchanged keeps its seed link.
  runButton.addEventListener('click', () => window.quilloPage.run(
      name(), bytes(), !edited && opened ? opened.seedLink : null));

  // ---- New puzzle: the generator ----
  // A seed of its own for each new puzzle, which the author may change.
  const randomSeed = () => crypto.getRandomValues(new Uint32Array(1))[0];
  newSeed.value = randomSeed();
  // The generator's request from the fields, or why they do not make one.
  function newRequest() {
    const wholeIn = (field, least, most) => {
      const text = field.value.trim();
      const n = /^[0-9]+$/.test(text) ? Number(text) : NaN;
      return n >= least && n <= most ? n : null;
    };
    const cols = wholeIn(newCols, 1, 1000);
    const rows = wholeIn(newRows, 1, 1000);
    if (cols === null || rows === null) {
      return {problem: 'Columns and rows must each be a whole number from 1 to 1000'};
    }
    const seed = wholeIn(newSeed, 0, 4294967295);
    if (seed === null) return {problem: 'The seed must be a whole number from 0 to 4294967295'};
    const text = newSeconds.value.trim();
    let seconds = 0;
    if (text !== '') {
      seconds = /^[0-9]+(\.[0-9]{1,3})?$/.test(text) ? Number(text) : NaN;
      if (!(seconds > 0 && seconds <= 86400)) {
        return {problem: 'The show length must be a number of seconds above 0 and at most ' +
                         '86400, with at most three decimals, or left empty'};
      }
    }
    return {request: {cols, rows, seed, seconds}};
  }
  makeButton.addEventListener('click', async () => {
    const {request, problem} = newRequest();
    if (problem) {
      newStatus.textContent = problem;
      return;
    }
    makeButton.disabled = true;
    newStatus.textContent = 'Generating...';
    try {
      const puzzle = await window.quilloPage.generate(request);
      fill(puzzle);
      newStatus.textContent = `Generated ${request.cols} x ${request.rows}` +
                              (request.seconds ? `, a show of about ${request.seconds} s` : '') +
                              `, seed ${request.seed}`;
      window.quilloPage.run(puzzle.name, puzzle.bytes, puzzle.seedLink);
    } catch (e) {
      newStatus.textContent = 'Cannot generate it: ' + (e.message || e);
    } finally {
      makeButton.disabled = false;
    }
  });
  downloadButton.addEventListener('click', () => {
    const file = new Blob([bytes()], {type: 'text/plain'});
    const link = document.createElement('a');
    link.href = URL.createObjectURL(file);
    link.download = !edited && opened && /\.txt$/.test(opened.name)
        ? opened.name.split('/').pop()
        : 'quillo-puzzle.txt';
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  });

  // ---- The gallery ----
  // The bundled puzzles, each with the figures quillo-check gives for it, checked the first time
  // the gallery is shown. An entry's button chooses its puzzle in the chooser, as a user would.
  const galleryToggle = $('gallery-toggle');
  const gallery = $('gallery');
  const galleryList = $('gallery-list');
  const galleryStatus = $('gallery-status');
  const chooser = $('puzzle');
  let galleryFilled = null;
  async function fillGallery() {
    galleryStatus.textContent = 'Checking the puzzles...';
    await loadChecker();
    let entry = 0;
    for (const option of chooser.querySelectorAll('option[data-bundled]')) {
      const item = document.createElement('li');
      item.dataset.puzzle = option.value;
      const open = document.createElement('button');
      open.type = 'button';
      open.textContent = option.textContent;
      const facts = document.createElement('span');
      facts.className = 'gallery-facts';
      facts.id = 'gallery-facts-' + (++entry);
      open.setAttribute('aria-describedby', facts.id);
      try {
        const response = await fetch(option.value);
        if (!response.ok) throw new Error(`${response.status} ${response.statusText}`);
        const result = check(new Uint8Array(await response.arrayBuffer()));
        if (result.error) throw new Error(result.error);
        facts.textContent = `${result.cols} x ${result.rows}, ` +
                            `${result.solvable ? 'solvable' : 'not solvable'}, show ${seconds(result.showMs)}`;
        Object.assign(item.dataset, {cols: result.cols, rows: result.rows,
                                     solvable: result.solvable ? 'yes' : 'no', showMs: result.showMs});
      } catch (e) {
        facts.textContent = 'cannot be read: ' + (e.message || e);
      }
      open.addEventListener('click', () => {
        chooser.value = option.value;
        chooser.dispatchEvent(new Event('change', {bubbles: true}));
      });
      item.append(open, ' ', facts);
      galleryList.appendChild(item);
    }
    galleryStatus.textContent = '';
    gallery.dataset.ready = 'true';
  }
  galleryToggle.addEventListener('click', () => {
    const open = gallery.hidden;
    gallery.hidden = !open;
    galleryToggle.setAttribute('aria-expanded', String(open));
    if (open && !galleryFilled) galleryFilled = fillGallery();
  });
})();
