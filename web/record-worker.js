// "Save as GIF", away from the page: the program's recorder built for the browser
// (quillo-record.wasm), which records a whole show as quillo --record does, however long it
// takes. The worker does one recording, asked with {name, bytes, gifName, explain}: the
// puzzle's file name and bytes, the recording's file name, and whether the inspector panel is
// open in it. It answers {progress} now and then as the recording goes, then {gif} with the
// GIF's bytes, or {error} with what the program wrote on standard error. The page ends the
// worker to cancel.
'use strict';

importScripts('quillo-record.js');

// The page hears of the progress at most this often, and once at the end.
const PROGRESS_INTERVAL_MS = 100;

self.onmessage = async function(event) {
  const {name, bytes, gifName, explain} = event.data;
  try {
    let toldAt = -Infinity;
    const m = await createQuilloRecord({
      onProgress: share => {
        const now = performance.now();
        if (now - toldAt < PROGRESS_INTERVAL_MS) return;
        toldAt = now;
        self.postMessage({progress: share});
      },
      print: () => {},
      printErr: () => {},
    });
    m.FS.chdir('/');
    m.FS.writeFile(name, bytes);
    const status = m.ccall('quillo_record', 'number', ['string', 'string', 'number'],
                           [name, gifName, explain ? 1 : 0]);
    if (status !== 0) {
      self.postMessage({error: m.UTF8ToString(m._quillo_record_error())});
      return;
    }
    self.postMessage({progress: 1});
    const gif = m.FS.readFile(gifName);
    self.postMessage({gif}, [gif.buffer]);
  } catch (e) {
    self.postMessage({error: String(e && e.message || e)});
  }
};
