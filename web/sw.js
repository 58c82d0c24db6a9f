// The service worker: the game plays with no network after one visit.
// Network first: every request goes to the server; only when the server
// cannot be reached does a kept copy answer. So an updated game or stage is
// never hidden behind an old copy while online.
//
// What is kept, and nothing else: the page's own files (PRECACHE: what a
// visit needs before the game's first frame, as the build lists it), fetched
// on install and refreshed whenever the page fetches them; and the last few
// stages opened from a link that passed their check (the page keeps those
// itself once the check passed, stagestore.js keepForOffline: a stage that
// was refused, or is larger than a stage may be, never is). A stage is kept
// under its address without its query, so `x.zip?1` and `x.zip?2` are one.
'use strict';

importScripts('stagerules.js', 'stagestore.js', 'sitefiles.js');

const { OFFLINE } = self.jogoStages;
// Fetched on install, since the first visit's own downloads happen before
// this worker exists.
const PRECACHE = self.jogoSiteFiles.beforeFirstFrame;
const OWN = new Set(PRECACHE.map((file) => new URL(file, location.href).href));

// The page's own file that `url` names, as it is kept (no query); null for
// anything else. The page's folder is its index.html.
function ownFile(url) {
  const plain = new URL(url);
  plain.search = '';
  plain.hash = '';
  if (plain.href === new URL('./', location.href).href) {
    plain.href = new URL('index.html', location.href).href;
  }
  return OWN.has(plain.href) ? plain.href : null;
}

self.addEventListener('install', function (event) {
  event.waitUntil(caches.open(OFFLINE.files).then((cache) => cache.addAll(PRECACHE))
                    .then(() => self.skipWaiting()));
});

// A newer version, once active, clears what older ones kept that this one
// would not: caches of other names, and any copy that is not one of the
// page's own files (older versions kept every request, queries and all).
self.addEventListener('activate', function (event) {
  event.waitUntil((async function () {
    const names = await caches.keys();
    await Promise.all(names.filter((n) => n !== OFFLINE.files && n !== OFFLINE.stages)
                        .map((n) => caches.delete(n)));
    const files = await caches.open(OFFLINE.files);
    for (const request of await files.keys()) {
      if (ownFile(request.url) !== request.url) {
        await files.delete(request);
      }
    }
    await self.clients.claim();
  })());
});

self.addEventListener('fetch', function (event) {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== location.origin ||
      request.headers.has('range')) {
    return;
  }
  const own = ownFile(request.url);
  event.respondWith(fetch(request).then(function (response) {
    // Only the page's own files are kept as they are fetched: a stage's
    // download is the page's to keep, once checked.
    if (own && response.ok && !response.redirected) {
      const copy = response.clone();
      event.waitUntil(caches.open(OFFLINE.files).then((cache) => cache.put(own, copy)));
    }
    return response;
  }, async function (error) {
    // Offline: the page's own file, the page itself for any address of it
    // (?stage=..., its folder), or a kept stage, whatever its query.
    const kept = (own && await caches.match(own, { cacheName: OFFLINE.files })) ||
                 (request.mode === 'navigate' &&
                  await caches.match(new URL('index.html', location.href).href,
                                     { cacheName: OFFLINE.files })) ||
                 await caches.match(request, { cacheName: OFFLINE.stages, ignoreSearch: true });
    if (kept) {
      return kept;
    }
    throw error;
  }));
});
