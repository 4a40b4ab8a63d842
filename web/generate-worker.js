// The page's generator, away from the page: quillo-generate built for the browser
// (quillo-generate.wasm), which may take seconds to plan a long show. Each message asks for one
// puzzle, {id, cols, rows, seed, showMs} (showMs 0 for any length), and is answered with
// {id, bytes} or {id, error}, in the order asked.
'use strict';

importScripts('quillo-generate.js');

const ready = createQuilloGenerate();
let queue = Promise.resolve();

self.onmessage = function(event) {
  const {id, cols, rows, seed, showMs} = event.data;
  queue = queue.then(() => ready).then(m => {
    const text = m._quillo_generate(cols, rows, seed >>> 0, showMs);
    if (!text) {
      self.postMessage({id, error: m.UTF8ToString(m._quillo_generate_error())});
      return;
    }
    // The file is ASCII: its bytes as they are, up to the terminating zero.
    const end = m.HEAPU8.indexOf(0, text);
    const bytes = m.HEAPU8.slice(text, end);
    self.postMessage({id, bytes}, [bytes.buffer]);
  }).catch(e => self.postMessage({id, error: String(e && e.message || e)}));
};
