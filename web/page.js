// The page around the program: which puzzle to run (a bundled one, a file from the user's disk,
// ?puzzle=URL on this site, a link that carries the puzzle itself in #p=, or one made in the
// editor), the console pane, Start, "Run again", "Copy link", "Save as GIF", the editor with its
// live check, and ?scale=S for the pauses; under the board, the show's controls: buttons for the
// keys, a slider over the steps reached so far with a strip marking the dead ends and the
// solution found, and the title's text, for a screen reader too. Each run is a fresh instance of
// the program, so it starts as the desktop program does; the one before is let go once it has
// ended.
'use strict';

(function() {
  const board = document.getElementById('board');
  const consolePane = document.getElementById('console');
  const errorDialog = document.getElementById('error');
  const chooser = document.getElementById('puzzle');
  const filePicker = document.getElementById('file');
  const again = document.getElementById('again');
  const startButton = document.getElementById('start');
  const copyButton = document.getElementById('copy-link');
  const linkLine = document.getElementById('link-line');
  const linkField = document.getElementById('link');
  const loading = document.getElementById('loading');
  const slider = document.getElementById('timeline');
  const marksStrip = document.getElementById('marks');
  const statusLine = document.getElementById('status');
  const heldNote = document.getElementById('held');
  const copyStepButton = document.getElementById('copy-step-link');
  const explainButton = document.getElementById('explain');
  const memoButton = document.getElementById('memo');
  const explanation = document.getElementById('explanation');
  // Each button stands for the key it is named after in its tooltip.
  const buttons = [
    ['step-back', 'ArrowLeft'], ['pause', ' '], ['step-forward', 'ArrowRight'], ['slower', '-'],
    ['faster', '+'], ['explain', 'i'], ['memo', 'm'],
  ].map(([id, key]) => ({element: document.getElementById(id), key: key}));
  const query = new URLSearchParams(location.search);
  // The program names the page as it names its window; once a run is over, the page is the
  // page again, as the desktop's window is gone.
  const pageTitle = document.title;

  // The program's module, compiled once for every run.
  let compiled = null;
  function compileModule(file) {
    const whole = () => fetch(file).then(r => r.arrayBuffer()).then(b => WebAssembly.compile(b));
    // Compiling while it downloads needs the server to call it application/wasm.
    return typeof WebAssembly.compileStreaming === 'function'
        ? WebAssembly.compileStreaming(fetch(file)).catch(whole)
        : whole();
  }
  function compile() {
    if (!compiled) compiled = compileModule('quillo.wasm');
    return compiled;
  }

  // Console text, in the order written; what goes to standard error is marked.
  function writer(className) {
    const decoder = new TextDecoder('utf-8');
    return function(byte) {
      if (byte === null) return;
      append(decoder.decode(new Uint8Array([byte]), {stream: true}), className);
    };
  }
  function append(text, className) {
    if (!text) return;
    let last = consolePane.lastChild;
    if (!last || last.className !== className) {
      last = consolePane.appendChild(document.createElement('span'));
      last.className = className;
    }
    last.appendChild(document.createTextNode(text));
    last.normalize();
    consolePane.scrollTop = consolePane.scrollHeight;
  }
  function pageError(message) {
    append(message + '\n', 'error');
  }
  // A problem that keeps a run from starting: the console says what failed, and nothing runs.
  class Refusal extends Error {}

  // ---- Links that carry the puzzle ----
  // #p=2.DATA: version 2, DATA in base64url without padding: the puzzle file's bytes
  // compressed with raw deflate, then the CRC-32 of those bytes (four bytes, most significant
  // first), so that a link damaged in passing is refused rather than run as another puzzle.
  // #p=1.DATA, the compressed bytes alone, still opens. The version comes first so that a
  // later encoding can be told apart.
  const LINK_VERSION = '2';
  const LINK_VERSIONS = ['1', '2'];
  function toBase64Url(bytes) {
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(text).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  }
  function fromBase64Url(text) {
    if (!/^[A-Za-z0-9_-]*$/.test(text) || text.length % 4 === 1) return null;
    const binary = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }
  // CRC-32 as zlib and PNG compute it (reflected polynomial 0xEDB88320).
  const CRC_TABLE = (() => {
    const table = new Uint32Array(256);
    for (let n = 0; n < 256; n++) {
      let c = n;
      for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
      table[n] = c >>> 0;
    }
    return table;
  })();
  function crc32(bytes) {
    let crc = 0xffffffff;
    for (let i = 0; i < bytes.length; i++) crc = CRC_TABLE[(crc ^ bytes[i]) & 0xff] ^ (crc >>> 8);
    return (crc ^ 0xffffffff) >>> 0;
  }
  async function through(stream, bytes) {
    const piped = new Blob([bytes]).stream().pipeThrough(stream);
    return new Uint8Array(await new Response(piped).arrayBuffer());
  }
  async function inflate(packed) {
    try {
      return await through(new DecompressionStream('deflate-raw'), packed);
    } catch (e) {
      return null;
    }
  }
  const sameBytes = (a, b) => a.length === b.length && a.every((byte, i) => byte === b[i]);
  async function encodeLink(bytes) {
    const packed = await through(new CompressionStream('deflate-raw'), bytes);
    const data = new Uint8Array(packed.length + 4);
    data.set(packed);
    new DataView(data.buffer).setUint32(packed.length, crc32(bytes));
    return LINK_VERSION + '.' + toBase64Url(data);
  }
  // The link's text as the user would quote it, shortened when long.
  function linkName(hash) {
    const shown = hash.length > 48 ? hash.slice(0, 45) + '...' : hash;
    return 'the puzzle link "' + shown + '"';
  }
  // A version 2 link's bytes, or why they are refused. Every character of the link counts:
  // the base64url text must be the one its bytes give, and the bits that fill out the last
  // byte of the compressed data, which the unpacking ignores, must be the zero bits the
  // compressor writes; the checksum covers the rest.
  async function checkedBytes(data) {
    if (data.length < 5) return {damage: 'it is too short to hold a puzzle'};
    const packed = data.subarray(0, data.length - 4);
    const expected = new DataView(data.buffer, data.byteOffset).getUint32(data.length - 4);
    const bytes = await inflate(packed);
    if (!bytes) return {damage: 'its data does not unpack to a puzzle file'};
    if (crc32(bytes) !== expected) return {damage: 'its checksum does not match its data'};
    const last = packed.length - 1;
    for (let bit = 7; bit >= 0; bit--) {
      const flipped = packed.slice();
      flipped[last] ^= 1 << bit;
      const again = await inflate(flipped);
      if (!again || !sameBytes(again, bytes)) break;
      // A bit the unpacking ignores: it is filling, and the compressor writes it as 0.
      if (packed[last] & (1 << bit)) return {damage: 'its data has bits set past its end'};
    }
    return {bytes};
  }
  async function decodeLink(hash) {
    const data = hash.slice('#p='.length);
    const dot = data.indexOf('.');
    const version = dot < 0 ? '' : data.slice(0, dot);
    const damaged = why => new Refusal(`Cannot open ${linkName(hash)}: it is damaged (${why})`);
    if (!/^[0-9]+$/.test(version)) throw damaged('no version before the data');
    if (!LINK_VERSIONS.includes(version)) {
      throw new Refusal(`Cannot open ${linkName(hash)}: its version ${version} is unknown ` +
                        `to this page, which reads versions ${LINK_VERSIONS.join(' and ')}`);
    }
    const text = data.slice(dot + 1);
    const packed = fromBase64Url(text);
    if (version === '1') {
      const bytes = packed ? await inflate(packed) : null;
      if (!bytes) throw damaged('its data does not unpack to a puzzle file');
      return bytes;
    }
    if (!packed || toBase64Url(packed) !== text) throw damaged('its data is not base64url');
    const checked = await checkedBytes(packed);
    if (checked.damage) throw damaged(checked.damage);
    return checked.bytes;
  }

  // ---- Seed links and the generator ----
  // #g=1.COLSxROWS.SEED, or #g=1.COLSxROWS.Ss.SEED for a show of about S seconds: the puzzle
  // quillo-generate COLS ROWS [--seconds S] --seed SEED makes, made here by the same generator
  // in a worker, so that the page answers while a long show is planned.
  const SEED_VERSION = '1';
  const MOST_SIDE = 1000;
  const MOST_SEED = 4294967295;
  const MOST_SECONDS = 86400;
  let generator = null;
  let generated = 0;
  const waiting = new Map();
  // The bytes of the puzzle for {cols, rows, seed, seconds}; or a Refusal with the generator's
  // reason (a size that cannot hold a walk, a show it cannot make that long).
  function generate(request, refusedAs) {
    if (!generator) {
      generator = new Worker('generate-worker.js');
      generator.onmessage = event => {
        const answer = waiting.get(event.data.id);
        waiting.delete(event.data.id);
        if (answer) answer(event.data);
      };
    }
    const id = ++generated;
    return new Promise(resolve => {
      waiting.set(id, resolve);
      generator.postMessage({id, cols: request.cols, rows: request.rows, seed: request.seed,
                             showMs: request.seconds ? Math.round(request.seconds * 1000) : 0});
    }).then(answer => {
      if (answer.error) throw new Refusal(refusedAs(answer.error));
      return answer.bytes;
    });
  }
  // The seed link's text for a request, after "#g=".
  function seedLink(request) {
    return SEED_VERSION + '.' + request.cols + 'x' + request.rows + '.' +
           (request.seconds ? request.seconds + 's.' : '') + request.seed;
  }
  // What a seed link asks for, checked as quillo-generate checks its arguments, or a Refusal
  // that names what is wrong.
  function readSeedLink(hash) {
    const name = `the seed link "${hash.length > 48 ? hash.slice(0, 45) + '...' : hash}"`;
    const refused = why => new Refusal(`Cannot open ${name}: ${why}`);
    const parts = hash.slice('#g='.length).split('.');
    if (!/^[0-9]+$/.test(parts[0])) throw refused('it has no version before its size');
    if (parts[0] !== SEED_VERSION) {
      throw refused(`its version ${parts[0]} is unknown to this page, which reads version ` +
                    SEED_VERSION);
    }
    // The seconds may have a point of their own: "1.16x12.22.5s.7".
    const fields = parts.slice(1).join('.');
    const match = /^([^.]*)\.(?:([^s]*)s\.)?([^.]*)$/.exec(fields);
    if (!match) throw refused('it is not COLSxROWS.SEED or COLSxROWS.Ss.SEED after its version');
    const size = /^([0-9]+)x([0-9]+)$/.exec(match[1]);
    const inRange = n => n >= 1 && n <= MOST_SIDE;
    if (!size || !inRange(Number(size[1])) || !inRange(Number(size[2]))) {
      throw refused(`its size "${match[1]}" is not COLSxROWS with each from 1 to ${MOST_SIDE}`);
    }
    let seconds = 0;
    if (match[2] !== undefined) {
      seconds = /^[0-9]+(\.[0-9]{1,3})?$/.test(match[2]) ? Number(match[2]) : NaN;
      if (!(seconds > 0 && seconds <= MOST_SECONDS)) {
        throw refused(`its show length "${match[2]}s" is not a number of seconds above 0 and ` +
                      `at most ${MOST_SECONDS}, with at most three decimals`);
      }
    }
    const seed = /^[0-9]+$/.test(match[3]) ? Number(match[3]) : NaN;
    if (!(seed <= MOST_SEED)) {
      throw refused(`its seed "${match[3]}" is not a whole number from 0 to ${MOST_SEED}`);
    }
    return {request: {cols: Number(size[1]), rows: Number(size[2]), seed, seconds}, name};
  }
  // A generated puzzle as the page runs it, with the seed link that gives it again.
  function generatedPuzzle(request, bytes) {
    return {name: `generated-${request.cols}x${request.rows}` +
                  (request.seconds ? `-${request.seconds}s` : '') + `-seed-${request.seed}.txt`,
            bytes, seedLink: seedLink(request)};
  }

  // ---- Puzzle sources ----
  // Every source is read to its bytes before its run starts; name is the file name the program
  // reads it under, so that its messages name the puzzle.
  async function fromUrl(url, name) {
    let response;
    try {
      response = await fetch(url, {cache: 'no-store'});
    } catch (e) {
      throw new Refusal(`Cannot load the puzzle ${url}: ${e.message || e}`);
    }
    if (!response.ok) {
      throw new Refusal(`Cannot load the puzzle ${url}: HTTP ${response.status}` +
                        (response.statusText ? ' ' + response.statusText : ''));
    }
    return {name: name, bytes: new Uint8Array(await response.arrayBuffer())};
  }
  async function fromFile(file) {
    try {
      return {name: file.name, bytes: new Uint8Array(await file.arrayBuffer())};
    } catch (e) {
      throw new Refusal(`Cannot read the file ${file.name}: ${e.message || e}`);
    }
  }

  // ?puzzle=URL: only a URL on this site is fetched.
  function queryPuzzle() {
    const given = query.get('puzzle');
    if (given === null || given === '') return null;
    let url;
    try {
      url = new URL(given, location.href);
    } catch (e) {
      url = null;
    }
    if (!url || url.origin !== location.origin) return {refused: given};
    return {url: url.href, name: given};
  }

  // ?scale=S holds for every run; the rule is QUILLO_PAUSE_SCALE's, told in the page's terms.
  function queryScale() {
    const given = query.get('scale');
    if (given === null || given === '') return null;
    const number = /^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$/.test(given) ? Number(given) : NaN;
    if (!Number.isFinite(number) || number < 0) {
      throw new Refusal(`?scale= must be a non-negative number, not "${given}"`);
    }
    return given;
  }

  // ---- Runs ----
  let running = null;  // {module, ended: Promise} of the run in progress
  let current = null;  // the puzzle last run: {name, bytes}

  // The show as the program last told it: where the board stands, how far the run has come,
  // and the marks. The slider and the strip follow it on a frame, at most ten times a second:
  // as the run goes on they change at every step, and drawing them at every frame would take
  // the page's time from the program's pauses.
  const SHOW_INTERVAL_MS = 100;
  const show = {position: 0, reached: 0, marks: [], dragging: false, due: false, drawnAt: -Infinity};
  function showChanged() {
    if (show.due) return;
    show.due = true;
    const wait = show.drawnAt + SHOW_INTERVAL_MS - performance.now();
    if (wait > 0) {
      setTimeout(() => requestAnimationFrame(drawShow), wait);
    } else {
      requestAnimationFrame(drawShow);
    }
  }
  function drawShow() {
    show.due = false;
    copyStepButton.disabled = !current || show.position < 1;
    show.drawnAt = performance.now();
    slider.disabled = !running || show.reached < 1;
    slider.max = String(Math.max(show.reached, 1));
    // A slider being dragged is where the user holds it; the board follows it.
    if (!show.dragging) slider.value = String(Math.max(show.position, 1));
    slider.setAttribute('aria-valuetext',
                        show.reached < 1 ? 'no steps yet'
                                         : 'step ' + slider.value + ' of ' + show.reached);
    drawMarks();
  }
  // The strip under the slider: a tick at each mark, where the slider's thumb stands for it.
  function drawMarks() {
    const scale = window.devicePixelRatio || 1;
    const width = Math.round(marksStrip.clientWidth * scale);
    const height = Math.round(marksStrip.clientHeight * scale);
    if (marksStrip.width !== width || marksStrip.height !== height) {
      marksStrip.width = width;
      marksStrip.height = height;
    }
    const context = marksStrip.getContext('2d');
    context.clearRect(0, 0, width, height);
    if (show.reached < 1) return;
    // The thumb's centre runs from half a thumb in from either end.
    const inset = 8 * scale;
    const span = Math.max(width - 2 * inset, 1);
    const at = step => inset + (show.reached > 1 ? (step - 1) / (show.reached - 1) : 0) * span;
    const tick = Math.max(1, Math.round(scale));
    for (const [step, kind] of show.marks) {
      context.fillStyle = kind === 1 ? '#1a7f1a' : '#d00000';
      const x = Math.round(at(step) - tick / 2);
      context.fillRect(x, kind === 1 ? 0 : Math.round(height / 4), kind === 1 ? 2 * tick : tick,
                       kind === 1 ? height : Math.round(height / 2));
    }
  }
  // The status line is a polite live region, which a screen reader reads out at each change; so
  // it changes at most once a second, to the latest title. A title that comes within the second
  // waits for it, and only the last of those is shown. The inspector panel's words are another
  // such region, told at once when a step is moved by hand.
  const STATUS_INTERVAL_MS = 1000;
  function politeRegion(element) {
    const region = {text: '', shownAt: -Infinity, timer: null};
    function show() {
      region.timer = null;
      // A timer may fire a little before its time.
      const wait = region.shownAt + STATUS_INTERVAL_MS - performance.now();
      if (wait > 0) {
        region.timer = setTimeout(show, wait);
        return;
      }
      if (element.textContent === region.text) return;
      element.textContent = region.text;
      region.shownAt = performance.now();
    }
    return {
      set: function(text, atOnce) {
        region.text = text;
        if (atOnce) {
          clearTimeout(region.timer);
          region.timer = null;
          region.shownAt = -Infinity;
        }
        if (region.timer === null) show();
      },
      // A new run's region starts empty, with nothing to read out; its first text still keeps
      // the second since the last one shown.
      clear: function() {
        clearTimeout(region.timer);
        region.timer = null;
        region.text = '';
        element.textContent = '';
      },
    };
  }
  const status = politeRegion(statusLine);
  const setStatus = text => status.set(text, false);
  const clearStatus = () => status.clear();
  const panelWords = politeRegion(explanation);

  function resetShow() {
    show.position = show.reached = 0;
    show.marks = [];
    clearStatus();
    // Each run opens its window with the panel closed and the board unshaded.
    panelWords.clear();
    explanation.hidden = true;
    explainButton.setAttribute('aria-pressed', 'false');
    memoButton.setAttribute('aria-pressed', 'false');
    for (const button of buttons) button.element.disabled = true;
    showChanged();
  }

  for (const button of buttons) {
    button.element.addEventListener('click', () => {
      if (running) running.module.pressKey(button.key);
    });
  }
  // Each move of the slider, dragged or keyed, takes the board to that step at once.
  slider.addEventListener('input', () => {
    if (running) running.module.chooseStep(Number(slider.value));
    slider.setAttribute('aria-valuetext', 'step ' + slider.value + ' of ' + show.reached);
  });
  slider.addEventListener('pointerdown', () => { show.dragging = true; });
  const dropped = () => {
    if (!show.dragging) return;
    show.dragging = false;
    showChanged();
  };
  slider.addEventListener('pointerup', dropped);
  slider.addEventListener('pointercancel', dropped);
  slider.addEventListener('change', dropped);
  window.addEventListener('resize', showChanged);

  // A file name for the program's file system: the source's own, without folders.
  function fileName(name) {
    const base = String(name).split(/[\\/]/).pop().replace(/[^\w .,()+-]/g, '_');
    return base && base !== '.' && base !== '..' ? base : 'puzzle.txt';
  }

  // Runs start one after another, however quickly the user chooses; each waits for the bytes
  // of its puzzle, and a source that fails leaves the page as it was, with the reason.
  let queue = Promise.resolve();
  let asked = 0;
  function run(source) {
    const turn = ++asked;
    const bytes = Promise.resolve().then(source);
    bytes.catch(() => {});
    queue = queue.then(async () => {
      let puzzle;
      try {
        puzzle = await bytes;
      } catch (e) {
        if (!(e instanceof Refusal)) throw e;
        // A later choice replaces this one anyway.
        if (turn !== asked) return;
        await stop();
        consolePane.textContent = '';
        pageError(e.message);
        done();
        return;
      }
      if (turn !== asked) return;
      await start(puzzle);
    }).catch(e => pageError(String(e)));
  }

  // The run in progress ends as if its window were closed.
  async function stop() {
    if (!running) return;
    const ending = running;
    ending.module.requestClose();
    await ending.ended;
  }

  // The program is ready (or will not run): once, not at every title.
  let ready = false;
  function done() {
    if (ready) return;
    ready = true;
    loading.hidden = true;
    board.removeAttribute('aria-busy');
  }

  async function start(puzzle) {
    await stop();
    const scale = query.get('scale');
    // The hold belongs to opening the link: the same puzzle run again runs as usual.
    const holdAt = puzzle.holdAt || 0;
    current = Object.assign({}, puzzle);
    delete current.holdAt;
    heldNote.hidden = true;
    heldNote.textContent = '';
    again.hidden = true;
    startButton.disabled = true;
    copyButton.disabled = false;
    gifButton.disabled = recorder !== null;
    linkLine.hidden = true;
    consolePane.textContent = '';
    resetShow();
    // Which run the board belongs to, for whoever watches the page.
    board.dataset.puzzle = puzzle.name;
    delete board.dataset.status;
    const file = fileName(puzzle.name);
    let endRun;
    const ended = new Promise(resolve => { endRun = resolve; });
    delete board.dataset.held;
    let module = null;
    let holdWaiting = false;
    let holdStarted = false;
    const startHold = () => {
      if (!holdAt || holdStarted || !holdWaiting || !running || running.module !== module) return;
      holdStarted = true;
      module.start();
    };
    module = await createQuillo({
      canvas: board,
      errorDialog: errorDialog,
      arguments: ['--', file],
      instantiateWasm: function(imports, ready) {
        compile()
            .then(m => WebAssembly.instantiate(m, imports).then(instance => ready(instance, m)))
            .catch(e => pageError(String(e)));
        return {};
      },
      preRun: [function(m) {
        m.FS.writeFile('/' + file, puzzle.bytes);
        m.FS.chdir('/');
        if (scale !== null) m.ENV.QUILLO_PAUSE_SCALE = scale;
        if (holdAt) m.ENV.QUILLO_HOLD_AT_STEP = String(holdAt);
        m.FS.init(null, writer('output'), writer('error'));
      }],
      // The window's title names the phase, on the status line too: Start is for the click
      // wait only.
      onTitle: function(text) {
        setStatus(text);
        const waiting = text.includes(' - waiting for a click');
        if (startButton.disabled === waiting) startButton.disabled = !waiting;
        done();
        // A link to a moment starts the show by itself, and says so if the show ends first.
        holdWaiting = waiting;
        setTimeout(startHold, 0);
        if (holdAt && /(, | - )paused$/.test(text) && heldNote.hidden) {
          const last = show.reached;
          heldNote.textContent = last < holdAt
              ? `Step ${holdAt} is past the show's end: held at its last step, ${last}.`
              : `Held at step ${holdAt}.`;
          heldNote.hidden = false;
          board.dataset.held = String(show.position);
        }
      },
      onStepPosition: function(position, reached) {
        show.position = position;
        show.reached = reached;
        showChanged();
      },
      // The inspector panel, open or not, and its text in words.
      onPanelText: function(open, shaded, text, atOnce) {
        explainButton.setAttribute('aria-pressed', String(open));
        memoButton.setAttribute('aria-pressed', String(shaded));
        explanation.hidden = !open;
        panelWords.set(text, atOnce);
      },
      onStepMark: function(step, kind) {
        show.marks.push([step, kind]);
        showChanged();
      },
      onRunEnded: function(status) {
        running = null;
        // A control of the show that had the focus is about to be disabled, which would drop
        // the focus to the page's body: "Run again" takes it instead.
        const focused = document.activeElement;
        const focusLost = focused && document.getElementById('show').contains(focused);
        startButton.disabled = true;
        // The show's last words stay on the status line; its controls have nothing to move.
        for (const button of buttons) button.element.disabled = true;
        showChanged();
        document.title = pageTitle;
        again.hidden = false;
        if (focusLost) again.focus();
        board.dataset.status = String(status);
        done();
        endRun(status);
      },
    });
    running = {module: module, ended: ended};
    startHold();
    // The run may be over already (a puzzle that cannot be read, say).
    if (!board.dataset.status) {
      for (const button of buttons) button.element.disabled = false;
    }
    showChanged();
  }

  function chosen() {
    const option = chooser.selectedOptions[0];
    if (!option) return null;
    if (option.file) return () => fromFile(option.file);
    if (option.puzzle) return () => option.puzzle;
    if (option.source) return option.source;
    return () => fromUrl(option.value, option.dataset.name || option.value);
  }

  // An entry of the list for a puzzle that is not one of the bundled files.
  let added = 0;
  function addChoice(label, what) {
    const option = document.createElement('option');
    option.textContent = label;
    // Its value cannot be taken for a bundled puzzle's.
    option.value = 'added:' + (++added) + ':' + label;
    Object.assign(option, what);
    chooser.appendChild(option);
    option.selected = true;
    return option;
  }

  chooser.addEventListener('change', () => run(chosen()));
  filePicker.addEventListener('change', () => {
    const file = filePicker.files[0];
    if (!file) return;
    addChoice(file.name, {file: file});
    filePicker.value = '';
    run(() => fromFile(file));
  });
  again.addEventListener('click', () => {
    const puzzle = current;
    if (puzzle) run(() => puzzle);
  });
  // Start does what Enter on the board does; the keys then go to the board, as after a click.
  startButton.addEventListener('click', () => {
    if (!running) return;
    board.focus();
    running.module.start();
  });

  // "Copy link": the page's address with the puzzle last run in #p=, shown in a field and put
  // on the clipboard where the browser allows it.
  async function copyLink(step) {
    if (!current) return;
    // A puzzle from the generator, unchanged, is given by its seed link, far shorter.
    const link = location.origin + location.pathname +
                 (current.seedLink ? '#g=' + current.seedLink : '#p=' + await encodeLink(current.bytes)) +
                 (step ? '&k=' + step : '');
    linkField.value = link;
    linkLine.hidden = false;
    // The address bar holds it too: reloading the page opens the same puzzle.
    history.replaceState(null, '', link);
    try {
      await navigator.clipboard.writeText(link);
      linkField.dataset.copied = 'yes';
    } catch (e) {
      linkField.dataset.copied = 'no';
      linkField.select();
    }
  }
  copyButton.addEventListener('click', () => copyLink(0));
  // "Copy link to this step": the same link, to the step the board shows.
  copyStepButton.addEventListener('click', () => copyLink(show.position));

  // "Save as GIF": the puzzle last run recorded as quillo --record records it, with --explain
  // while the inspector panel is open, by the program's recorder in a worker of its own, made
  // when the button is pressed, so that the page and the run go on meanwhile. The recording's
  // file is named after the puzzle's; an error is told as the desktop program tells it, and
  // nothing is saved. Cancel ends the worker.
  const gifButton = document.getElementById('save-gif');
  const gifLine = document.getElementById('gif-line');
  const gifProgress = document.getElementById('gif-progress');
  const gifCancel = document.getElementById('gif-cancel');
  const gifStatus = document.getElementById('gif-status');
  let recorder = null;
  function endRecording(text) {
    if (recorder) recorder.terminate();
    recorder = null;
    // Cancel, about to be hidden, hands the focus back to the button.
    const focusLost = document.activeElement === gifCancel;
    gifLine.hidden = true;
    gifButton.disabled = !current;
    if (focusLost) gifButton.focus();
    gifStatus.textContent = text;
  }
  function saveFile(bytes, name, type) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], {type}));
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  }
  gifButton.addEventListener('click', () => {
    if (!current || recorder) return;
    const name = fileName(current.name);
    const gifName = name.replace(/\.txt$/i, '') + '.gif';
    gifStatus.textContent = '';
    gifProgress.value = 0;
    gifLine.hidden = false;
    gifButton.disabled = true;
    gifCancel.focus();
    recorder = new Worker('record-worker.js');
    recorder.onmessage = event => {
      const answer = event.data;
      if ('progress' in answer) {
        gifProgress.value = answer.progress;
      } else if ('gif' in answer) {
        saveFile(answer.gif, gifName, 'image/gif');
        endRecording(`Saved ${gifName}.`);
      } else {
        endRecording(answer.error);
      }
    };
    recorder.onerror = event => endRecording('Error: ' + (event.message || 'the recorder failed'));
    recorder.postMessage({name, bytes: current.bytes, gifName, explain: !explanation.hidden});
  });
  gifCancel.addEventListener('click', () => endRecording('The recording was cancelled.'));

  function linkSource(hash) {
    return async () => ({name: 'puzzle-from-link.txt', bytes: await decodeLink(hash)});
  }
  function seedSource(hash) {
    return async () => {
      const {request, name} = readSeedLink(hash);
      const bytes = await generate(request, why => `Cannot open ${name}: ${why}`);
      return generatedPuzzle(request, bytes);
    };
  }
  // A link to a moment of the show ends in &k=STEP: the page runs the show with no pauses up
  // to that step and holds it there, paused. Steps count from 1, the search's first.
  const MOST_STEP = 2147483647;
  function momentOf(hash) {
    const at = hash.lastIndexOf('&k=');
    if (at < 0) return {puzzle: hash, step: 0};
    const given = hash.slice(at + 3);
    const step = /^[0-9]+$/.test(given) ? Number(given) : NaN;
    if (!(step >= 1 && step <= MOST_STEP)) {
      throw new Refusal(`&k= must be a whole number of steps from 1 to ${MOST_STEP}, ` +
                        `not "${given}"`);
    }
    return {puzzle: hash.slice(0, at), step};
  }
  // The source a link in the address stands for, or null for none.
  function hashSource(hash) {
    if (!hash.startsWith('#p=') && !hash.startsWith('#g=')) return null;
    return async () => {
      const moment = momentOf(hash);
      const puzzle = await (moment.puzzle.startsWith('#p=') ? linkSource : seedSource)(moment.puzzle)();
      if (moment.step) puzzle.holdAt = moment.step;
      return puzzle;
    };
  }
  window.addEventListener('hashchange', () => {
    const source = hashSource(location.hash);
    if (source) {
      addChoice('puzzle from a link', {});
      chooser.selectedOptions[0].source = source;
      run(source);
    }
  });

  // The editor, once its script is there, runs what it makes through the same queue.
  window.quilloPage = {
    // The bytes a link carries, or a Refusal saying what is wrong with it.
    readLink: decodeLink,
    // link, when given, is the seed link of a generated puzzle run unchanged.
    run: function(name, bytes, link) {
      const puzzle = {name: name, bytes: bytes};
      if (link) puzzle.seedLink = link;
      addChoice(name, {puzzle: puzzle});
      run(() => puzzle);
    },
    current: () => current,
    // The generator's puzzle for {cols, rows, seed, seconds}, its bytes and its file name.
    generate: async request => generatedPuzzle(request, await generate(request, why => why)),
  };

  // Installed, the page runs with no network: the worker keeps what it needs.
  if ('serviceWorker' in navigator && location.protocol !== 'file:') {
    navigator.serviceWorker.register('service-worker.js').catch(() => {});
  }

  const fromQuery = queryPuzzle();
  let badScale = null;
  try {
    queryScale();
  } catch (e) {
    badScale = e.message;
  }
  if (badScale) {
    pageError(badScale);
    done();
  } else if (hashSource(location.hash)) {
    const option = addChoice('puzzle from a link', {});
    const source = hashSource(location.hash);
    option.source = source;
    run(source);
  } else if (fromQuery && fromQuery.refused) {
    pageError('Only a puzzle on this site can be run: ' + fromQuery.refused);
    done();
  } else if (fromQuery) {
    const option = document.createElement('option');
    option.textContent = fromQuery.name;
    option.value = fromQuery.url;
    option.dataset.name = fromQuery.name;
    chooser.appendChild(option);
    chooser.value = fromQuery.url;
    run(() => fromUrl(fromQuery.url, fromQuery.name));
  } else {
    run(chosen());
  }
})();
