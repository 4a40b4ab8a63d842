// Keeps the page, the program and the bundled puzzles for use with no network: each answer
// from the network is stored as it comes, and the stored one answers when the network does
// not. The network comes first so that a new build is seen as soon as it is served.
'use strict';

const STORE = 'quillo-v1';
// What the page needs to open and run at all, stored when the worker is installed.
const PAGE = ['index.html', 'quillo.css', 'page.js', 'editor.js', 'quillo.js', 'quillo.wasm',
              'quillo-check.js', 'quillo-check.wasm', 'looks.js', 'quillo-puzzle.txt', 'manifest.webmanifest',
              'icon.svg'];

self.addEventListener('install', event => {
  event.waitUntil(caches.open(STORE).then(store => store.addAll(PAGE)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', event => {
  event.waitUntil(caches.keys()
                      .then(names => Promise.all(names.filter(n => n !== STORE).map(n => caches.delete(n))))
                      .then(() => self.clients.claim()));
});

self.addEventListener('fetch', event => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== location.origin) return;
  event.respondWith(fetch(request).then(response => {
    if (response.ok) {
      const copy = response.clone();
      caches.open(STORE).then(store => store.put(request, copy));
    }
    return response;
  }).catch(() => caches.match(request, {ignoreSearch: true}).then(stored => {
    if (stored) return stored;
    throw new TypeError('offline, and ' + request.url + ' was never stored');
  })));
});
