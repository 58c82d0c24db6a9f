// What the page keeps: the stage (and the replay) a player opened, in
// IndexedDB across the reload that starts it, and the stages opened from a
// link that passed their check, in the offline caches (OFFLINE) that sw.js
// answers from when the site cannot be reached.
'use strict';

(function () {
  const { StageError } = self.jogoStages;

  // The copies kept for offline play (sw.js): the page's own files, and the
  // stages opened from a link that passed their check, the latest
  // `stagesKept` of them (at most this many times LIMITS.bytes).
  const OFFLINE = { files: 'jogo', stages: 'jogo-stages', stagesKept: 4 };

  // The opened stage (and the opened replay, replays.js), kept in IndexedDB
  // until another one is opened.
  function database() {
    return new Promise((resolve, reject) => {
      if (!window.indexedDB) {
        reject(new StageError('This browser keeps no files for the page (no IndexedDB)'));
        return;
      }
      const request = indexedDB.open('jogo', 1);
      request.onupgradeneeded = () => request.result.createObjectStore('stages');
      request.onsuccess = () => resolve(request.result);
      request.onblocked = () => reject(new StageError(
        'Another tab of the game holds its stored stage: close it and reload this one'));
      request.onerror = () => reject(new StageError(
        `This browser keeps no files for the page (${request.error && request.error.message})`));
    });
  }

  async function keep(stage, key = 'opened') {
    const db = await database();
    try {
      await new Promise((resolve, reject) => {
        const t = db.transaction('stages', 'readwrite');
        t.objectStore('stages').put(stage, key);
        t.oncomplete = resolve;
        t.onerror = t.onabort = () => reject(new StageError(
          `The browser would not keep the stage (${t.error && t.error.message})`));
      });
    } finally {
      db.close();
    }
  }

  async function kept(key = 'opened') {
    const db = await database();
    try {
      return await new Promise((resolve, reject) => {
        const request = db.transaction('stages').objectStore('stages').get(key);
        request.onsuccess = () => resolve(request.result);
        request.onerror = () => reject(new StageError(
          `The opened ${key === 'opened' ? 'stage' : key} could not be read back`));
      });
    } finally {
      db.close();
    }
  }

  // Keeps a downloaded stage that passed its check for offline play (sw.js
  // answers with it when the site cannot be reached), under its address
  // without its query; the oldest kept stage goes past OFFLINE.stagesKept.
  // Its bytes are not needed after this: the stage lets go of them.
  async function keepForOffline(stage) {
    const parts = stage.zipParts;
    stage.zipParts = null;
    if (!parts || !stage.url || !self.caches) {
      return;
    }
    const key = new URL(stage.url);
    key.search = '';
    key.hash = '';
    const cache = await caches.open(OFFLINE.stages);
    await cache.delete(key.href);
    await cache.put(key.href, new Response(new Blob(parts), {
      headers: { 'Content-Type': 'application/zip' } }));
    const kept = await cache.keys(); // oldest first
    for (const old of kept.slice(0, Math.max(0, kept.length - OFFLINE.stagesKept))) {
      await cache.delete(old);
    }
  }

  Object.assign(self.jogoStages, { OFFLINE, keep, kept, keepForOffline });
})();
