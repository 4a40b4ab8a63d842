// The browser side of the web backend: the board canvas, its mouse events, the asynchronous
// waits, text from the browser's font engine and the error dialog. The page hands the backend
// its elements when it creates the module: Module.canvas (a <canvas>), Module.errorDialog (a
// <dialog> holding a [data-caption] element, a [data-message] element and a form whose button
// closes it), and Module.onRunEnded, called with the exit status once the run is over.
//
// For the page's own controls of the show, the module offers Module.pressKey(name), which
// hands the run a key as if typed (by its KeyboardEvent.key name), Module.chooseStep(step) and
// Module.start(), which starts the search at the click wait as Enter on the board does;
// and it calls, when the page gives them, Module.onTitle(text) with each title the program
// sets, Module.onStepPosition(position, reached) as the show moves, and Module.onStepMark(step,
// kind) for each step the program marks, with the program's own number for its kind.
//
// Waits are Asyncify sleeps: the program's call stack is put aside, the page goes on
// answering, and the program resumes where it stopped once an event or the deadline comes.

mergeInto(LibraryManager.library, {
  $quilloWeb__postset: 'quilloWeb.init();',
  $quilloWeb: {
    events: [],      // [kind, x, y, key] not yet handed to the program
    wakeUp: null,    // resumes a wait in progress
    closing: false,  // the page asked the run to end
    fonts: [],
    lastText: null,  // the coverage render() measured last, kept until it is copied
    channel: null,
    // Timers run late by a fraction of a millisecond, more under load. Each pause aims its timer
    // that much before the deadline and ends with message-loop turns, which come within tens of
    // microseconds; the estimate follows what the timers have done lately.
    lateness: 1.0,
    // The longest stretch before a deadline that a wait spends on the spot rather than on
    // turns of the message loop, any one of which may run late by a frame's work.
    SPIN_MS: 0.3,

    // Kinds of event and keys, as the kit numbers them (kit/events.h). The build reads the
    // kinds and KEY from these lines and fails unless each has the kit's number, and unless
    // KEYS names only keys of KEY (kit/web/page_numbers.cmake).
    TIMED_OUT: 0,
    MOUSE_PRESSED: 1,
    MOUSE_RELEASED: 2,
    KEY_PRESSED: 3,
    CLOSE_REQUESTED: 5,
    STEP_CHOSEN: 6,
    KEY: {SPACE: 0, RIGHT: 1, PERIOD: 2, PLUS: 3, EQUALS: 4, MINUS: 5, ZERO: 6, ESCAPE: 7, Q: 8,
          LEFT: 9, COMMA: 10, PAGE_UP: 11, PAGE_DOWN: 12, HOME: 13, END: 14, ENTER: 15,
          I: 16, M: 17, OTHER: 18},
    // The key of KEY that each of the browser's key names stands for.
    KEYS: {' ': 'SPACE', 'ArrowRight': 'RIGHT', '.': 'PERIOD', '+': 'PLUS', '=': 'EQUALS',
           '-': 'MINUS', '0': 'ZERO', 'Escape': 'ESCAPE', 'q': 'Q', 'Q': 'Q', 'ArrowLeft': 'LEFT',
           ',': 'COMMA', 'PageUp': 'PAGE_UP', 'PageDown': 'PAGE_DOWN', 'Home': 'HOME',
           'End': 'END', 'Enter': 'ENTER', 'i': 'I', 'I': 'I', 'm': 'M', 'M': 'M'},

    // Where a measuring page (bench/web_bench.mjs) wants the run's time to go: when it has set
    // globalThis.quilloProfile to an object, the waits, the presents, the titles and the text
    // add their milliseconds to it (see note). Otherwise null, and nothing is measured.
    profile: null,
    note: function(part, ms) {
      const profile = quilloWeb.profile;
      profile[part] = (profile[part] || 0) + ms;
      profile[part + 'Count'] = (profile[part + 'Count'] || 0) + 1;
    },

    init: function() {
      const profile = globalThis['quilloProfile'];
      quilloWeb.profile = profile && typeof profile === 'object' ? profile : null;
      quilloWeb.channel = new MessageChannel();
      quilloWeb.channel.port1.onmessage = function() {
        const next = quilloWeb.afterTurn;
        quilloWeb.afterTurn = null;
        if (next) next();
      };
      // The page's Start button: what Enter on the board does, which at the click wait starts
      // the search as the click does.
      Module['start'] = function() {
        quilloWeb.post(quilloWeb.KEY_PRESSED, 0, 0, quilloWeb.KEY.ENTER);
      };
      // The page ends a run (to start another) through the close path.
      Module['requestClose'] = function() {
        quilloWeb.closing = true;
        quilloWeb.post(quilloWeb.TIMED_OUT, 0, 0);
      };
      Module['pressKey'] = function(name) {
        const key = quilloWeb.KEYS[name];
        quilloWeb.post(quilloWeb.KEY_PRESSED, 0, 0,
                       quilloWeb.KEY[key === undefined ? 'OTHER' : key]);
      };
      Module['chooseStep'] = function(step) {
        quilloWeb.post(quilloWeb.STEP_CHOSEN, Math.round(Number(step)) | 0, 0);
      };
    },

    // One turn of the message loop: unlike a timer, it is never held back to 4 ms when timers
    // nest, and a wait resumed from it starts its own timer afresh.
    turn: function(next) {
      quilloWeb.afterTurn = next;
      quilloWeb.channel.port2.postMessage(0);
    },

    post: function(kind, x, y, key) {
      if (kind !== quilloWeb.TIMED_OUT) {
        quilloWeb.events.push([kind, x, y, key === undefined ? quilloWeb.KEY.OTHER : key]);
      }
      const wake = quilloWeb.wakeUp;
      if (wake) {
        quilloWeb.wakeUp = null;
        wake();
      }
    },

    // Canvas pixels from a mouse event: the backing store may be larger than the element.
    pixelAt: function(canvas, event) {
      const box = canvas.getBoundingClientRect();
      const sx = box.width > 0 ? canvas.width / box.width : 1;
      const sy = box.height > 0 ? canvas.height / box.height : 1;
      return [Math.floor((event.clientX - box.left) * sx), Math.floor((event.clientY - box.top) * sy)];
    },

    // Takes the listeners of the run that opened the board off the canvas and the page.
    detach: function(canvas) {
      if (!canvas) return;
      const previous = canvas.quilloHandlers || {};
      Object.keys(previous).forEach(function(name) {
        canvas.removeEventListener(name, previous[name]);
      });
      if (canvas.quilloKeydown) document.removeEventListener('keydown', canvas.quilloKeydown);
      canvas.quilloHandlers = null;
      canvas.quilloKeydown = null;
    },

    takeEvent: function(out) {
      if (quilloWeb.closing) {
        HEAP32[out >> 2] = quilloWeb.CLOSE_REQUESTED;
        return true;
      }
      const event = quilloWeb.events.shift();
      if (!event) return false;
      HEAP32[out >> 2] = event[0];
      HEAP32[(out >> 2) + 1] = event[1];
      HEAP32[(out >> 2) + 2] = event[2];
      HEAP32[(out >> 2) + 3] = event[3];
      return true;
    },

    // Chromium resolves "Courier New" through the system's font configuration.
    fontString: function(font) {
      return (font.italic ? 'italic ' : '') + (font.bold ? 'bold ' : '') + font.pixelSize + 'px "' +
          font.family.replace(/["\\]/g, '') + '"';
    },
    // What every run on the page can share rather than make anew: the canvas that text is
    // measured and rendered on, and the frame the board is copied through. Made for each run,
    // they would be let go with it, but their memory would not all go back.
    shared: function() {
      if (!window.quilloWebShared) {
        window.quilloWebShared = {text: null, frame: null};
      }
      return window.quilloWebShared;
    },
    context: function(font) {
      const shared = quilloWeb.shared();
      if (!shared.text) {
        shared.text = document.createElement('canvas').getContext('2d', {willReadFrequently: true});
      }
      shared.text.font = quilloWeb.fontString(font);
      return shared.text;
    },
    // Latin-1 bytes in the wasm heap as a string, one character per byte.
    latin1: function(text, length) {
      let result = '';
      for (let i = 0; i < length; i++) result += String.fromCharCode(HEAPU8[text + i]);
      return result;
    },
    // Whole-pixel advance of one character; controls measure nothing.
    advance: function(font, ch) {
      const code = ch.charCodeAt(0);
      if (code < 0x20 || (code >= 0x7f && code < 0xa0)) return 0;
      let width = font.advances.get(ch);
      if (width === undefined) {
        width = Math.round(quilloWeb.context(font).measureText(ch).width);
        font.advances.set(ch, width);
      }
      return width;
    },
  },

  quillo_window_open__deps: ['$quilloWeb'],
  quillo_window_open: function(width, height, scale) {
    const canvas = Module['canvas'];
    if (!canvas) return false;
    canvas.width = width;
    canvas.height = height;
    // A narrower page shrinks the board to fit, keeping its shape and its pixels: pixelAt maps
    // the events back to the drawing area.
    canvas.style.width = (width / scale) + 'px';
    canvas.style.height = 'auto';
    canvas.style.maxWidth = 'calc(100% - 2px)';
    // Each run is a module of its own: the canvas's events go to this one from now on.
    const handlers = {
      mousedown: function(event) {
        const at = quilloWeb.pixelAt(canvas, event);
        quilloWeb.post(quilloWeb.MOUSE_PRESSED, at[0], at[1]);
      },
      mouseup: function(event) {
        const at = quilloWeb.pixelAt(canvas, event);
        quilloWeb.post(quilloWeb.MOUSE_RELEASED, at[0], at[1]);
      },
    };
    // Keys typed anywhere on the page reach the run, with no focus to give the board first;
    // only a control the user has focused keeps its own (Space presses the focused button),
    // and so does the error dialog. The click that starts the search takes the focus off any
    // control, as a click outside one does. The keys the run takes do nothing else: Space and
    // the arrow do not scroll the page.
    const keydown = function(event) {
      const target = event.target;
      const control = target && target.closest &&
          target.closest('input, select, textarea, button, dialog');
      // The page's own buttons for the run's keys (inside an element marked data-run-keys) keep
      // Space and Enter, which press them; the run's other keys go through.
      const runButton = control && control.matches('button') && control.closest('[data-run-keys]');
      if (control && (!runButton || event.key === ' ' || event.key === 'Enter')) return;
      if (event.ctrlKey || event.altKey || event.metaKey) return;
      // A held key repeating is not a new press.
      if (event.repeat) return;
      let key = quilloWeb.KEYS[event.key];
      // Enter is the board's own: it starts the run only when the board has the focus, as
      // the desktop's window takes keys only when it has it.
      if (key === 'ENTER' && target !== canvas) key = undefined;
      if (key === undefined) {
        quilloWeb.post(quilloWeb.KEY_PRESSED, 0, 0, quilloWeb.KEY.OTHER);
        return;
      }
      event.preventDefault();
      quilloWeb.post(quilloWeb.KEY_PRESSED, 0, 0, quilloWeb.KEY[key]);
    };
    quilloWeb.detach(canvas);
    Object.keys(handlers).forEach(function(name) {
      canvas.addEventListener(name, handlers[name]);
    });
    document.addEventListener('keydown', keydown);
    canvas.quilloHandlers = handlers;
    canvas.quilloKeydown = keydown;
    quilloWeb.context2d = canvas.getContext('2d');
    quilloWeb.events = [];
    return true;
  },

  // Copies the rectangle [left, right) x [top, bottom) of a width x height image of 0x00RRGGBB
  // words onto the canvas.
  // The canvas takes the drawing area's new size; what it showed is lost, and the present that
  // follows sends the whole image.
  quillo_window_resize__deps: ['$quilloWeb'],
  quillo_window_resize: function(width, height, scale) {
    const canvas = Module['canvas'];
    if (!canvas) return;
    canvas.width = width;
    canvas.height = height;
    canvas.style.width = (width / scale) + 'px';
  },

  quillo_window_present__deps: ['$quilloWeb'],
  quillo_window_present: function(pixels, width, left, top, right, bottom) {
    const began = quilloWeb.profile ? performance.now() : 0;
    const w = right - left;
    const h = bottom - top;
    if (w <= 0 || h <= 0 || !quilloWeb.context2d) return;
    // One frame the size of the canvas, of which only the changed rectangle is filled and put.
    const canvas = quilloWeb.context2d.canvas;
    const shared = quilloWeb.shared();
    let frame = shared.frame;
    if (!frame || frame.width !== canvas.width || frame.height !== canvas.height) {
      frame = shared.frame = new ImageData(canvas.width, canvas.height);
    }
    // Four bytes a pixel, written as one word: R, G, B and opaque alpha in memory order.
    const out = new Uint32Array(frame.data.buffer);
    const stride = frame.width;
    for (let y = top; y < bottom; y++) {
      let i = (pixels >> 2) + y * width + left;
      let o = y * stride + left;
      for (let x = left; x < right; x++, i++, o++) {
        const word = HEAPU32[i];
        out[o] = 0xff000000 | ((word & 0xff) << 16) | (word & 0xff00) | ((word >> 16) & 0xff);
      }
    }
    quilloWeb.context2d.putImageData(frame, 0, 0, left, top, w, h);
    // When the page first showed a board, for whoever measures how soon that is.
    if (!shared.shown) {
      shared.shown = true;
      performance.mark('quillo-first-board');
    }
    if (quilloWeb.profile) quilloWeb.note('present', performance.now() - began);
  },

  quillo_window_set_title__deps: ['$quilloWeb'],
  quillo_window_set_title: function(title) {
    const began = quilloWeb.profile ? performance.now() : 0;
    const text = UTF8ToString(title);
    document.title = text;
    const shown = Module['onTitle'];
    if (shown) shown(text);
    if (quilloWeb.profile) quilloWeb.note('title', performance.now() - began);
  },

  quillo_window_step_position__deps: ['$quilloWeb'],
  quillo_window_step_position: function(position, reached) {
    const began = quilloWeb.profile ? performance.now() : 0;
    const moved = Module['onStepPosition'];
    if (moved) moved(position, reached);
    if (quilloWeb.profile) quilloWeb.note('steps', performance.now() - began);
  },

  quillo_window_step_mark__deps: ['$quilloWeb'],
  quillo_window_step_mark: function(step, mark) {
    const began = quilloWeb.profile ? performance.now() : 0;
    const marked = Module['onStepMark'];
    if (marked) marked(step, mark);
    if (quilloWeb.profile) quilloWeb.note('steps', performance.now() - began);
  },

  quillo_window_panel_text__deps: ['$quilloWeb'],
  quillo_window_panel_text: function(open, shaded, text, atOnce) {
    const told = Module['onPanelText'];
    if (told) told(!!open, !!shaded, UTF8ToString(text), !!atOnce);
  },

  quillo_window_discard_input__deps: ['$quilloWeb'],
  quillo_window_discard_input: function() {
    quilloWeb.events = [];
  },

  // Waits for the next event until the deadline (performance.now() milliseconds; negative for
  // none) and writes its kind and position to out. The deadline is never anticipated.
  quillo_window_wait__deps: ['$quilloWeb'],
  quillo_window_wait: function(deadline, out) {
    const profile = quilloWeb.profile;
    // Asyncify calls this again as it resumes the program; only then is the state not Normal,
    // and only handleSleep may answer.
    if (Asyncify.state !== Asyncify.State.Normal) {
      if (profile && profile.resumed !== undefined) {
        const now = performance.now();
        quilloWeb.note('rewind', now - profile.resumed);
        profile.returned = now;
        profile.resumed = undefined;
      }
      return Asyncify.handleSleep(function() {});
    }
    if (quilloWeb.takeEvent(out)) return;
    if (profile) {
      const now = performance.now();
      // From one pause's end to the next pause's wait: the program's own work, the present and
      // the titles included.
      if (profile.returned !== undefined && deadline >= 0) {
        quilloWeb.note('between', now - profile.returned);
      }
      profile.returned = undefined;
      profile.entered = now;
    }
    return Asyncify.handleSleep(function(resume) {
      let timer = null;
      let started = 0;
      let aimed = 0;
      if (profile) {
        // Runs once the program's stack has been put aside.
        queueMicrotask(function() { quilloWeb.note('unwind', performance.now() - profile.entered); });
      }
      // onTurn: whether this runs on a turn of the message loop of the wait's own, where the
      // program can go on there and then. Otherwise (from a timer, or an event handed in by a
      // handler of the page's) it goes on from a turn of its own, so that the program's next
      // timer does not nest and the page's handler is not held up by the program.
      const finish = function(onTurn) {
        quilloWeb.wakeUp = null;
        if (timer !== null) clearTimeout(timer);
        timer = null;
        const timedOut = !quilloWeb.takeEvent(out);
        if (timedOut) HEAP32[out >> 2] = quilloWeb.TIMED_OUT;
        const ended = profile ? performance.now() : 0;
        if (profile && timedOut && deadline >= 0) quilloWeb.note('late', ended - deadline);
        const go = function() {
          if (profile && timedOut && deadline >= 0) {
            profile.resumed = performance.now();
            quilloWeb.note('hop', profile.resumed - ended);
          }
          resume();
        };
        if (onTurn === true) go(); else quilloWeb.turn(go);
      };
      quilloWeb.wakeUp = finish;
      if (deadline < 0) return;
      // A timer aimed a little before the deadline (by how late timers have come of late), then
      // turns of the message loop, which let the page go on answering; the last fraction of a
      // millisecond, shorter than a turn may take, is waited out on the spot.
      const check = function(onTurn) {
        if (quilloWeb.wakeUp !== finish) return;
        const now = performance.now();
        const left = deadline - now;
        if (left <= 0) return finish(onTurn);
        if (left > quilloWeb.lateness + 0.5) {
          started = now;
          aimed = left - quilloWeb.lateness - 0.5;
          timer = setTimeout(function() {
            timer = null;
            const late = performance.now() - started - aimed;
            if (profile) quilloWeb.note('timer', late);
            quilloWeb.lateness = Math.min(8, Math.max(0, 0.8 * quilloWeb.lateness + 0.2 * late));
            quilloWeb.turn(function() { check(true); });
          }, aimed);
        } else if (onTurn && left <= quilloWeb.SPIN_MS) {
          while (performance.now() < deadline) {}
          finish(true);
        } else {
          quilloWeb.turn(function() { check(true); });
        }
      };
      check(false);
    });
  },

  quillo_font_open__deps: ['$quilloWeb'],
  quillo_font_open: function(family, bold, italic, pixelSize) {
    const font = {
      family: UTF8ToString(family),
      bold: !!bold,
      italic: !!italic,
      pixelSize: pixelSize,
      advances: new Map(),
    };
    // The browser rounds a face's ascent to whole pixels at every size, where the desktop's
    // rasterizer takes the face's own ascent, scaled to 1/64 pixel, and rounds it up. At 2048
    // pixels (the em of most faces, Liberation Mono's among them) the rounded ascent is the
    // face's own, so it is measured there and scaled as the desktop scales it.
    const large = {family: font.family, bold: font.bold, italic: font.italic, pixelSize: 2048,
                   advances: null};
    const faceAscent = quilloWeb.context(large).measureText('').fontBoundingBoxAscent / 2048;
    font.ascent = Math.ceil(Math.round(faceAscent * pixelSize * 64) / 64);
    quilloWeb.fonts.push(font);
    return quilloWeb.fonts.length - 1;
  },

  quillo_font_ascent__deps: ['$quilloWeb'],
  quillo_font_ascent: function(id) {
    return quilloWeb.fonts[id].ascent;
  },

  quillo_font_text_width__deps: ['$quilloWeb'],
  quillo_font_text_width: function(id, text, length) {
    const began = quilloWeb.profile ? performance.now() : 0;
    const font = quilloWeb.fonts[id];
    const string = quilloWeb.latin1(text, length);
    let width = 0;
    for (let i = 0; i < string.length; i++) width += quilloWeb.advance(font, string[i]);
    if (quilloWeb.profile) quilloWeb.note('glyphs', performance.now() - began);
    return width;
  },

  // Draws the text, each character at the sum of the whole-pixel advances before it, and keeps
  // its coverage; writes the mask's width, height, left and top to out. quillo_font_coverage
  // then copies the mask itself.
  quillo_font_render__deps: ['$quilloWeb'],
  quillo_font_render: function(id, text, length, out) {
    const began = quilloWeb.profile ? performance.now() : 0;
    const font = quilloWeb.fonts[id];
    const string = quilloWeb.latin1(text, length);
    const context = quilloWeb.context(font);
    const glyphs = [];
    let pen = 0;
    let left = 0;
    let right = 0;
    let above = font.ascent;
    let below = 0;
    for (let i = 0; i < string.length; i++) {
      const ch = string[i];
      const advance = quilloWeb.advance(font, ch);
      const code = ch.charCodeAt(0);
      const visible = advance > 0 && code !== 0x20 && code !== 0xa0;
      if (visible) {
        const m = context.measureText(ch);
        left = Math.min(left, Math.floor(pen - m.actualBoundingBoxLeft));
        // Each glyph's mask spans at least its advance, as on the desktop.
        right = Math.max(right, pen + advance, Math.ceil(pen + m.actualBoundingBoxRight));
        above = Math.max(above, Math.ceil(m.actualBoundingBoxAscent));
        below = Math.max(below, Math.ceil(m.actualBoundingBoxDescent));
        glyphs.push([ch, pen]);
      }
      pen += advance;
    }
    const width = glyphs.length ? right - left : 0;
    const height = glyphs.length ? above + below : 0;
    let alpha = null;
    if (width > 0 && height > 0) {
      const canvas = context.canvas;
      if (canvas.width < width || canvas.height < height) {
        canvas.width = Math.max(canvas.width, width);
        canvas.height = Math.max(canvas.height, height);
      }
      // Resizing resets the context's state.
      context.font = quilloWeb.fontString(font);
      context.clearRect(0, 0, width, height);
      context.fillStyle = '#000';
      context.textBaseline = 'alphabetic';
      context.textAlign = 'left';
      for (let i = 0; i < glyphs.length; i++) {
        context.fillText(glyphs[i][0], glyphs[i][1] - left, above);
      }
      const pixels = context.getImageData(0, 0, width, height).data;
      alpha = new Uint8Array(width * height);
      for (let i = 0; i < alpha.length; i++) alpha[i] = pixels[i * 4 + 3];
    }
    quilloWeb.lastText = alpha;
    HEAP32[out >> 2] = alpha ? width : 0;
    HEAP32[(out >> 2) + 1] = alpha ? height : 0;
    HEAP32[(out >> 2) + 2] = alpha ? left : 0;
    HEAP32[(out >> 2) + 3] = -above;
    if (quilloWeb.profile) quilloWeb.note('glyphs', performance.now() - began);
  },

  quillo_font_coverage__deps: ['$quilloWeb'],
  quillo_font_coverage: function(destination) {
    if (quilloWeb.lastText) HEAPU8.set(quilloWeb.lastText, destination);
    quilloWeb.lastText = null;
  },

  // Shows the error dialog and waits until it is closed.
  quillo_error_box__deps: ['$quilloWeb'],
  quillo_error_box: function(caption, text) {
    const dialog = Module['errorDialog'];
    if (!dialog || typeof dialog.showModal !== 'function') return;
    return Asyncify.handleSleep(function(resume) {
      dialog.querySelector('[data-caption]').textContent = UTF8ToString(caption);
      dialog.querySelector('[data-message]').textContent = UTF8ToString(text);
      dialog.addEventListener('close', function() {
        quilloWeb.turn(resume);
      }, {once: true});
      dialog.showModal();
    });
  },

  quillo_desktop_scale: function() {
    return window.devicePixelRatio || 1;
  },

  quillo_run_ended__deps: ['$quilloWeb'],
  quillo_run_ended: function(status) {
    // Once the run is over its keys are the page's again: Space scrolls, and so on.
    quilloWeb.detach(Module['canvas']);
    const ended = Module['onRunEnded'];
    setTimeout(function() {
      // A port that listens keeps its channel alive, and with it this whole instance of the
      // program, memory and all: nothing waits on it once the run is over.
      quilloWeb.channel.port1.onmessage = null;
      quilloWeb.channel.port1.close();
      quilloWeb.channel.port2.close();
      quilloWeb.afterTurn = null;
      quilloWeb.context2d = null;
      quilloWeb.fonts = [];
      if (ended) ended(status);
    }, 0);
  },
});
