// The page around the program: which puzzle to run (a bundled one, a file from the user's disk
// or ?puzzle=URL on this site), the console pane, "Run again", and ?scale=S for the pauses.
// Each run is a fresh instance of the program, so it starts as the desktop program does.
'use strict';

(function() {
  const PUZZLE_FILE = '/quillo-puzzle.txt';  // the program reads it from its working folder
  const board = document.getElementById('board');
  const consolePane = document.getElementById('console');
  const errorDialog = document.getElementById('error');
  const chooser = document.getElementById('puzzle');
  const filePicker = document.getElementById('file');
  const again = document.getElementById('again');
  const startButton = document.getElementById('start');
  const query = new URLSearchParams(location.search);
  // The program names the page as it names its window; once a run is over, the page is the
  // page again, as the desktop's window is gone.
  const pageTitle = document.title;

  // The program's module, compiled once for every run.
  let compiled = null;
  function compile() {
    if (!compiled) {
      const whole = () => fetch('quillo.wasm').then(r => r.arrayBuffer()).then(b => WebAssembly.compile(b));
      // Compiling while it downloads needs the server to call it application/wasm.
      compiled = typeof WebAssembly.compileStreaming === 'function'
          ? WebAssembly.compileStreaming(fetch('quillo.wasm')).catch(whole)
          : whole();
    }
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

  // A puzzle source: its bytes, or null when it cannot be had (the program then reports the
  // missing file in its own words).
  async function load(source) {
    if (source.file) return new Uint8Array(await source.file.arrayBuffer());
    try {
      const response = await fetch(source.url, {cache: 'no-store'});
      return response.ok ? new Uint8Array(await response.arrayBuffer()) : null;
    } catch (e) {
      return null;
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

  let running = null;  // {module, ended: Promise} of the run in progress
  let lastSource = null;

  // Runs start one after another, however quickly the user chooses.
  let queue = Promise.resolve();
  function run(source) {
    queue = queue.then(() => start(source)).catch(e => pageError(String(e)));
  }

  async function start(source) {
    if (running) {
      // The run in progress ends as if its window were closed.
      const current = running;
      current.module.requestClose();
      await current.ended;
    }
    lastSource = source;
    again.hidden = true;
    startButton.disabled = true;
    consolePane.textContent = '';
    // Which run the board belongs to, for whoever watches the page.
    board.dataset.puzzle = source.name;
    delete board.dataset.status;
    const bytes = await load(source);
    let endRun;
    const ended = new Promise(resolve => { endRun = resolve; });
    const scale = query.get('scale');
    const module = await createQuillo({
      canvas: board,
      errorDialog: errorDialog,
      instantiateWasm: function(imports, done) {
        compile()
            .then(m => WebAssembly.instantiate(m, imports).then(instance => done(instance, m)))
            .catch(e => pageError(String(e)));
        return {};
      },
      preRun: [function(m) {
        if (bytes) m.FS.writeFile(PUZZLE_FILE, bytes);
        if (scale !== null) m.ENV.QUILLO_PAUSE_SCALE = scale;
        m.FS.init(null, writer('output'), writer('error'));
      }],
      // The window's title names the phase: Start is for the click wait only.
      onTitle: function(title) {
        startButton.disabled = !title.includes(' - waiting for a click');
      },
      onRunEnded: function(status) {
        running = null;
        startButton.disabled = true;
        document.title = pageTitle;
        again.hidden = false;
        board.dataset.status = String(status);
        endRun(status);
      },
    });
    running = {module: module, ended: ended};
  }

  function chosen() {
    const option = chooser.selectedOptions[0];
    return option && option.file ? {file: option.file, name: option.textContent}
                                 : {url: chooser.value, name: chooser.value};
  }

  let picked = 0;
  chooser.addEventListener('change', () => run(chosen()));
  filePicker.addEventListener('change', () => {
    const file = filePicker.files[0];
    if (!file) return;
    const option = document.createElement('option');
    option.textContent = file.name;
    // A picked file may share its name with a bundled puzzle.
    option.value = 'picked:' + (++picked) + ':' + file.name;
    option.file = file;
    chooser.appendChild(option);
    option.selected = true;
    filePicker.value = '';
    run({file: file, name: file.name});
  });
  again.addEventListener('click', () => run(lastSource));
  // Start does what Enter on the board does; the keys then go to the board, as after a click.
  startButton.addEventListener('click', () => {
    if (!running) return;
    board.focus();
    running.module.start();
  });

  const fromQuery = queryPuzzle();
  if (fromQuery && fromQuery.refused) {
    pageError('Only a puzzle on this site can be run: ' + fromQuery.refused);
  } else if (fromQuery) {
    const option = document.createElement('option');
    option.textContent = fromQuery.name;
    option.value = fromQuery.url;
    chooser.appendChild(option);
    chooser.value = fromQuery.url;
    run(fromQuery);
  } else {
    run(chosen());
  }
})();
