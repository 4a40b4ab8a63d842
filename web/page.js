// The page around the program: which puzzle to run (a bundled one, a file from the user's disk,
// ?puzzle=URL on this site, a link that carries the puzzle itself in #p=, or one made in the
// editor), the console pane, Start, "Run again", "Copy link", the editor with its live check,
// and ?scale=S for the pauses. Each run is a fresh instance of the program, so it starts as the
// desktop program does; the one before is let go once it has ended.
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

  function done() {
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
      // The window's title names the phase: Start is for the click wait only.
      onTitle: function(title) {
        startButton.disabled = !title.includes(' - waiting for a click');
        done();
      },
      onRunEnded: function(status) {
        running = null;
        startButton.disabled = true;
        document.title = pageTitle;
        again.hidden = false;
        board.dataset.status = String(status);
        done();
        endRun(status);
      },
    });
    running = {module: module, ended: ended};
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
