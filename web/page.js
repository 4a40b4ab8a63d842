// The page around the program: which puzzle to run (a bundled one, a file from the user's disk,
// ?puzzle=URL on this site, a link that carries the puzzle itself in #p=, or one made in the
// editor), the console pane, Start, "Run again", "Copy link", the editor with its live check,
// and ?scale=S for the pauses; under the board, the show's controls: buttons for the keys, a
// slider over the steps reached so far with a strip marking the dead ends and the solution
// found, and the title's text, for a screen reader too. Each run is a fresh instance of the
// program, so it starts as the desktop program does; the one before is let go once it has ended.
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
  // #p=1.DATA: version 1, DATA the puzzle file's bytes compressed with raw deflate, in base64url
  // without padding. The version comes first so that a later encoding can be told apart.
  const LINK_VERSION = '1';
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
  async function through(stream, bytes) {
    const piped = new Blob([bytes]).stream().pipeThrough(stream);
    return new Uint8Array(await new Response(piped).arrayBuffer());
  }
  async function encodeLink(bytes) {
    const packed = await through(new CompressionStream('deflate-raw'), bytes);
    return LINK_VERSION + '.' + toBase64Url(packed);
  }
  // The link's text as the user would quote it, shortened when long.
  function linkName(hash) {
    const shown = hash.length > 48 ? hash.slice(0, 45) + '...' : hash;
    return 'the puzzle link "' + shown + '"';
  }
  async function decodeLink(hash) {
    const data = hash.slice('#p='.length);
    const dot = data.indexOf('.');
    const version = dot < 0 ? '' : data.slice(0, dot);
    if (!/^[0-9]+$/.test(version)) {
      throw new Refusal(`Cannot open ${linkName(hash)}: it is damaged (no version before the data)`);
    }
    if (version !== LINK_VERSION) {
      throw new Refusal(`Cannot open ${linkName(hash)}: its version ${version} is unknown ` +
                        `to this page, which reads version ${LINK_VERSION}`);
    }
    const packed = fromBase64Url(data.slice(dot + 1));
    let bytes = null;
    if (packed) {
      try {
        bytes = await through(new DecompressionStream('deflate-raw'), packed);
      } catch (e) {
        bytes = null;
      }
    }
    if (!bytes) {
      throw new Refusal(`Cannot open ${linkName(hash)}: it is damaged (its data does not unpack ` +
                        'to a puzzle file)');
    }
    return bytes;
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
    current = puzzle;
    again.hidden = true;
    startButton.disabled = true;
    copyButton.disabled = false;
    linkLine.hidden = true;
    consolePane.textContent = '';
    resetShow();
    // Which run the board belongs to, for whoever watches the page.
    board.dataset.puzzle = puzzle.name;
    delete board.dataset.status;
    const file = fileName(puzzle.name);
    let endRun;
    const ended = new Promise(resolve => { endRun = resolve; });
    const module = await createQuillo({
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
        m.FS.init(null, writer('output'), writer('error'));
      }],
      // The window's title names the phase, on the status line too: Start is for the click
      // wait only.
      onTitle: function(text) {
        setStatus(text);
        const waiting = text.includes(' - waiting for a click');
        if (startButton.disabled === waiting) startButton.disabled = !waiting;
        done();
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
        startButton.disabled = true;
        // The show's last words stay on the status line; its controls have nothing to move.
        for (const button of buttons) button.element.disabled = true;
        showChanged();
        document.title = pageTitle;
        again.hidden = false;
        board.dataset.status = String(status);
        done();
        endRun(status);
      },
    });
    running = {module: module, ended: ended};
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
  copyButton.addEventListener('click', async () => {
    if (!current) return;
    const link = location.origin + location.pathname + '#p=' + await encodeLink(current.bytes);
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
  });

  function linkSource(hash) {
    return async () => ({name: 'puzzle-from-link.txt', bytes: await decodeLink(hash)});
  }
  window.addEventListener('hashchange', () => {
    if (location.hash.startsWith('#p=')) {
      addChoice('puzzle from a link', {});
      const source = linkSource(location.hash);
      chooser.selectedOptions[0].source = source;
      run(source);
    }
  });

  // The editor, once its script is there, runs what it makes through the same queue.
  window.quilloPage = {
    run: function(name, bytes) {
      const puzzle = {name: name, bytes: bytes};
      addChoice(name, {puzzle: puzzle});
      run(() => puzzle);
    },
    current: () => current,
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
  } else if (location.hash.startsWith('#p=')) {
    const option = addChoice('puzzle from a link', {});
    const source = linkSource(location.hash);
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
