// The service worker: the game plays with no network after one visit.
// Network first: every same-origin GET goes to the server, and what it sends
// is kept; only when the server cannot be reached does the kept copy answer.
// So an updated game or stage is never hidden behind an old copy while
// online, and whatever the page fetched from this site (a stage it opened
// from a link, too, even on the visit that installed this worker) still
// plays offline.
'use strict';

const CACHE = 'jogo';
// What a visit needs before the game's first frame; fetched on install, since
// the first visit's own downloads happen before this worker exists. The
// home-screen icons are the browser's to fetch when it installs the game.
const PRECACHE = ['index.html', 'page.js', 'page.css', 'devices.js', 'stagefiles.js', 'replays.js',
                  'fflate.js', 'stageworker.js', 'manifest.webmanifest',
                  'icons/icon-48.png', 'jogo.js', 'jogo.wasm', 'jogo-decoder.js',
                  'jogo-decoder.wasm', 'jogo-data.json', 'jogo.data'];

self.addEventListener('install', function (event) {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(PRECACHE))
                    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', function (event) {
  event.waitUntil(self.clients.claim());
});

// A page this worker did not serve (the first visit, before it existed)
// fetched its stage on its own: {keep: the page's address}. A stage it
// linked (?stage=, on this site) is fetched again now and kept, so that it
// plays offline from that first visit on. Fetched, not taken from the kept
// copies: the page just played what the server has, and so shall offline.
self.addEventListener('message', function (event) {
  const page = event.data && event.data.keep;
  if (typeof page === 'string') {
    event.waitUntil(keepLinkedStage(page).catch(function () {}));
  }
});

async function keepLinkedStage(page) {
  const address = new URL(page);
  const link = address.searchParams.get('stage');
  if (address.origin !== location.origin || link === null) {
    return;
  }
  const stage = new URL(link, address);
  if (stage.origin !== location.origin) {
    return;
  }
  const response = await fetch(stage, { cache: 'no-cache' });
  if (response.ok) {
    await (await caches.open(CACHE)).put(stage, response);
  }
}

self.addEventListener('fetch', function (event) {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== location.origin ||
      request.headers.has('range')) {
    return;
  }
  event.respondWith(fetch(request).then(function (response) {
    if (response.ok) {
      const copy = response.clone();
      event.waitUntil(caches.open(CACHE).then((cache) => cache.put(request, copy)));
    }
    return response;
  }, function (error) {
    return caches.open(CACHE).then(async function (cache) {
      // The page opened offline with a query (?stage=...), or as its folder.
      let kept = await cache.match(request);
      if (!kept && request.mode === 'navigate') {
        kept = (await cache.match(request, { ignoreSearch: true })) ||
               (await cache.match('index.html'));
      }
      if (kept) {
        return kept;
      }
      throw error;
    });
  }));
});
