// The page around the program: which puzzle to run (a bundled one, a file from the user's disk
// or ?puzzle=URL on this site), the console pane, "Run again", and ?scale=S for the pauses;
// under the board, the show's controls: buttons for the keys, a slider over the steps reached
// so far with a strip marking the dead ends and the solution found, and the title's text.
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
  const slider = document.getElementById('timeline');
  const marksStrip = document.getElementById('marks');
  const statusLine = document.getElementById('status');
  // Each button stands for the key it is named after in its tooltip.
  const buttons = [
    ['step-back', 'ArrowLeft'], ['pause', ' '], ['step-forward', 'ArrowRight'], ['slower', '-'],
    ['faster', '+'],
  ].map(([id, key]) => ({element: document.getElementById(id), key: key}));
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

  // The show as the program last told it: where the board stands, how far the run has come,
  // and the marks. The slider and the strip follow it once a frame at most.
  const show = {position: 0, reached: 0, marks: [], dragging: false, due: false};
  function showChanged() {
    if (show.due) return;
    show.due = true;
    requestAnimationFrame(drawShow);
  }
  function drawShow() {
    show.due = false;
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
  function resetShow() {
    show.position = show.reached = 0;
    show.marks = [];
    statusLine.textContent = '';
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
    consolePane.textContent = '';
    resetShow();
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
      onTitle: function(text) {
        statusLine.textContent = text;
      },
      onStepPosition: function(position, reached) {
        show.position = position;
        show.reached = reached;
        showChanged();
      },
      onStepMark: function(step, kind) {
        show.marks.push([step, kind]);
        showChanged();
      },
      onRunEnded: function(status) {
        running = null;
        // The show's last words stay on the status line; its controls have nothing to move.
        for (const button of buttons) button.element.disabled = true;
        showChanged();
        document.title = pageTitle;
        again.hidden = false;
        board.dataset.status = String(status);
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
