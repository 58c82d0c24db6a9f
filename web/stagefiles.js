// The stages of the browser game: the shipped one (its data package), or a
// player's own, read from a .zip (opened, dropped, or linked as
// index.html?stage=URL) or from a folder (chosen or dropped), kept in the
// browser (IndexedDB) across the reload that starts it. Either is written
// into the game's file system as /stage/data/..., the game then running in
// /stage. A player's own stage has every name and size checked on the way:
// nothing lands outside /stage/data, and it unpacks to at most LIMITS.bytes
// in at most LIMITS.files files. A stage of the player's own is unpacked and
// checked off the page's thread, in a worker of its own (stageworker.js,
// which loads this file for the same rules, fflate.js to read zip files and
// the game's module for its checker), so the page answers throughout, however
// large or hostile the zip.
'use strict';

(function () {
  const LIMITS = {
    files: 2000,               // files under data/
    bytes: 64 * 1024 * 1024,   // unpacked, all files together; also the zip's own size
  };
  const MB = (LIMITS.bytes / (1024 * 1024)) + ' MB';
  const ROOT = '/stage';
  const STALL_MS = 20000; // a download that sends nothing this long is given up

  // A refusal the page shows as it is: one line, no stack.
  class StageError extends Error {}
  function refuse(line) {
    throw new StageError(line);
  }

  // The two limits' refusals, for a zip, a folder or a download alike.
  function refuseTooMany(source) {
    refuse(`${source}: more than ${LIMITS.files} files in data/; ` +
           `a stage may hold at most ${LIMITS.files}`);
  }
  function refuseTooLarge(source) {
    refuse(`${source}: larger than ${MB}; a stage may unpack to at most ${MB}`);
  }

  // A chosen or dropped file's path in its folder (a drop sets jogoPath).
  function pathOf(file) {
    return file.jogoPath || file.webkitRelativePath || '';
  }

  // The parts of a name in a zip or a folder, '\' taken as '/' (zips made on
  // Windows); '.' parts dropped. Refuses a name that would leave the stage's
  // folder or that no file system takes.
  function partsOf(source, name) {
    const shown = JSON.stringify(name);
    const path = name.replace(/\\/g, '/');
    if (path.startsWith('/') || /^[A-Za-z]:/.test(path)) {
      refuse(`${source}: refused: ${shown} is an absolute name`);
    }
    if (/[\u0000-\u001f]/.test(path)) {
      refuse(`${source}: refused: ${shown} has a control character in its name`);
    }
    const parts = path.split('/').filter((p) => p !== '' && p !== '.');
    if (parts.includes('..')) {
      refuse(`${source}: refused: ${shown} leaves the stage's folder`);
    }
    return parts;
  }

  // From [name, size] pairs (in the zip's or the folder's order, folders
  // left out), the files of the stage's data/ folder: the shallowest folder
  // named "data" (a zip of the stage's folder holds "name/data/...").
  // Returns [{path: 'data/...', from: name}]; files elsewhere are ignored.
  function stageEntries(source, named) {
    let root = null; // the parts before "data"
    const all = named.map(([name, size]) => ({ name, size, parts: partsOf(source, name) }));
    for (const e of all) {
      const at = e.parts.slice(0, -1).indexOf('data');
      if (at >= 0 && (root === null || at < root.length)) {
        root = e.parts.slice(0, at);
      }
    }
    if (root === null) {
      refuse(`${source}: no data/ folder in it (a stage is a folder named data, ` +
             'holding fase1.txt, pc_1.txt and what they name)');
    }
    const prefix = root.concat(['data']);
    const under = (parts) => parts.length > prefix.length &&
                             prefix.every((p, i) => parts[i] === p);
    const files = [];
    const seen = new Set();
    let bytes = 0;
    for (const e of all) {
      if (!under(e.parts)) {
        continue;
      }
      const path = e.parts.slice(root.length).join('/');
      if (seen.has(path)) {
        refuse(`${source}: refused: ${path} is in it twice`);
      }
      seen.add(path);
      bytes += e.size;
      if (files.length >= LIMITS.files) {
        refuseTooMany(source);
      }
      if (bytes > LIMITS.bytes) {
        refuse(`${source}: data/ unpacks to more than ${MB}; a stage may unpack to at most ${MB}`);
      }
      files.push({ path, from: e.name, size: e.size });
    }
    for (const f of files) {
      const parts = f.path.split('/');
      for (let i = 1; i < parts.length; i++) {
        const folder = parts.slice(0, i).join('/');
        if (seen.has(folder)) {
          refuse(`${source}: refused: ${folder} is a file, and ${f.path} needs it to be a folder`);
        }
      }
    }
    if (files.length === 0) {
      refuse(`${source}: its data/ folder is empty`);
    }
    return files;
  }

  // fflate, in the stage's worker.
  function loadFflate() {
    if (!self.fflate) {
      try {
        importScripts('fflate.js');
      } catch (error) {
        refuse('Could not load fflate.js, which reads zip files');
      }
    }
    return self.fflate;
  }

  // The stage's files from the bytes of a zip: {path: Uint8Array}.
  function unzip(source, bytes) {
    if (bytes.length > LIMITS.bytes) {
      refuseTooLarge(source);
    }
    const fflate = loadFflate();
    // First the names and the sizes the zip declares, nothing unpacked; then
    // only the stage's files, each into room of its declared size (fflate
    // never writes past it), so the declared sizes bound the memory.
    const named = [];
    const read = (filter) => {
      try {
        return fflate.unzipSync(bytes, { filter });
      } catch (error) {
        if (error instanceof StageError) {
          throw error;
        }
        refuse(`${source}: not a zip file, or a damaged one (${error.message})`);
      }
    };
    read((file) => {
      if (!file.name.endsWith('/')) {
        named.push([file.name, file.originalSize]);
        // A zip names each file in 46 bytes at least: this many are rare,
        // and more would only be refused below.
        if (named.length > 4 * LIMITS.files + 1000) {
          refuseTooMany(source);
        }
      }
      return false;
    });
    const wanted = new Map(stageEntries(source, named).map((f) => [f.from, f.path]));
    const unpacked = read((file) => wanted.has(file.name));
    const files = {};
    for (const [name, path] of wanted) {
      files[path] = unpacked[name];
    }
    return files;
  }

  // The stage's files from a folder's File objects, each with its path
  // (pathOf).
  async function readFolder(source, list) {
    const named = list.map((f) => [pathOf(f) || f.name, f.size]);
    const entries = stageEntries(source, named);
    const byName = new Map(list.map((f) => [pathOf(f) || f.name, f]));
    const files = {};
    for (const e of entries) {
      files[e.path] = new Uint8Array(await byName.get(e.from).arrayBuffer());
    }
    return files;
  }

  // The files of a dropped folder, each given its path as jogoPath. A folder
  // of far more files than a stage may hold is refused before it is all
  // walked.
  async function droppedFolder(entry) {
    const out = [];
    const most = 4 * LIMITS.files + 1000;
    const walk = async (dir, prefix) => {
      const reader = dir.createReader();
      for (;;) {
        const batch = await new Promise((resolve, reject) => reader.readEntries(resolve, reject));
        if (batch.length === 0) {
          return;
        }
        for (const e of batch) {
          if (e.isDirectory) {
            await walk(e, prefix + e.name + '/');
          } else {
            if (out.length >= most) {
              refuseTooMany(`${entry.name}/`);
            }
            const file = await new Promise((resolve, reject) => e.file(resolve, reject));
            file.jogoPath = prefix + e.name;
            out.push(file);
          }
        }
      }
    };
    await walk(entry, entry.name + '/');
    return out;
  }

  // What to keep of a chosen or dropped thing before the page reloads to
  // play it: {name, zip} or {name, folder: [[path, bytes]]}. Sizes are
  // checked before anything is read.
  async function fromFiles(list) {
    if (list.length === 1 && !pathOf(list[0])) {
      const file = list[0];
      if (file.size > LIMITS.bytes) {
        refuseTooLarge(file.name);
      }
      return { name: file.name.replace(/\.zip$/i, ''), source: file.name,
               zip: new Uint8Array(await file.arrayBuffer()) };
    }
    const first = list[0] ? pathOf(list[0]) : '';
    const name = first.split('/')[0] || 'stage';
    const files = await readFolder(name + '/', list);
    return { name, source: name + '/', folder: Object.entries(files) };
  }

  async function fromDrop(dataTransfer) {
    const items = Array.from(dataTransfer.items || []);
    const entries = items.map((i) => (i.webkitGetAsEntry ? i.webkitGetAsEntry() : null));
    const folder = entries.find((e) => e && e.isDirectory);
    if (folder) {
      return fromFiles(await droppedFolder(folder));
    }
    const files = Array.from(dataTransfer.files || []);
    if (files.length !== 1) {
      refuse('Drop one stage: a .zip file or a folder');
    }
    return fromFiles(files);
  }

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

  // The bytes at `link` (relative to the page), from this site only: a link
  // never makes the page fetch from elsewhere. At most `limit` bytes; each
  // part reported to onProgress(bytes, total), total 0 when the server does
  // not say. Returns {url, parts}, the parts as they came (joined); a stage's
  // are joined in its worker: 64 MB copied at once would hold up the page.
  async function fetchBytes(link, onProgress, limit = LIMITS.bytes) {
    let url;
    try {
      url = new URL(link, location.href);
    } catch (error) {
      refuse(`${link}: not a web address`);
    }
    if (url.origin !== location.origin) {
      refuse(`${link}: only a stage on this site can be opened from a link`);
    }
    // A server that stops sending is given up on, rather than leaving the
    // page on its loading bar for ever.
    const controller = new AbortController();
    let stalled = null;
    const watch = () => {
      clearTimeout(stalled);
      stalled = setTimeout(() => controller.abort(), STALL_MS);
    };
    const gaveUp = () => refuse(`Could not download ${link}: the site sent nothing for ` +
                                `${STALL_MS / 1000} s`);
    const chunks = [];
    let size = 0;
    try {
      watch();
      let response;
      try {
        response = await fetch(url, { signal: controller.signal });
      } catch (error) {
        if (controller.signal.aborted) {
          gaveUp();
        }
        refuse(`Could not download ${link}: the site could not be reached`);
      }
      if (!response.ok) {
        refuse(`Could not download ${link}: ${response.status} ${response.statusText}`.trim());
      }
      const declared = Number(response.headers.get('Content-Length'));
      if (declared > limit) {
        refuseTooLarge(link);
      }
      // Read as it comes, to stop at the limit whatever the server said.
      const reader = response.body.getReader();
      for (;;) {
        let part;
        try {
          watch();
          part = await reader.read();
        } catch (error) {
          if (controller.signal.aborted) {
            gaveUp();
          }
          refuse(`Could not download ${link}: ${error.message}`);
        }
        if (part.done) {
          break;
        }
        size += part.value.length;
        if (size > limit) {
          reader.cancel();
          refuseTooLarge(link);
        }
        chunks.push(part.value);
        onProgress(size, declared || 0);
      }
    } finally {
      clearTimeout(stalled);
    }
    return { url, parts: chunks };
  }

  // The parts of a download, one after another in one array.
  function joined(parts) {
    const bytes = new Uint8Array(parts.reduce((size, part) => size + part.length, 0));
    let at = 0;
    for (const part of parts) {
      bytes.set(part, at);
      at += part.length;
    }
    return bytes;
  }

  // A zip at `link`, as fetchBytes fetches it, in parts (openInWorker joins them).
  async function download(link, onProgress) {
    const { url, parts } = await fetchBytes(link, onProgress);
    let base = url.pathname.split('/').pop() || 'stage';
    try {
      base = decodeURIComponent(base);
    } catch (error) {
      // Shown as the address has it.
    }
    return { name: base.replace(/\.zip$/i, ''), source: base, zipParts: parts };
  }

  // The files of a kept or downloaded stage, {name, source, zip}, {name,
  // source, zipParts} (a download's parts) or {name, source, folder},
  // unpacked by the rules above: {path: bytes}.
  function stageFiles(s) {
    if (s.zipParts) {
      return unzip(s.source, joined(s.zipParts));
    }
    if (s.zip) {
      return unzip(s.source, s.zip);
    }
    const bytes = new Map(s.folder);
    const entries = stageEntries(s.source, s.folder.map(([p, b]) => [p, b.length]));
    return Object.fromEntries(entries.map((e) => [e.path, bytes.get(e.from)]));
  }

  // A stage of the player's own, unpacked and checked in a worker of its own
  // (stageworker.js), which then ends, and its memory with it: a promise of
  // {name, files, check}, `check` the page's pixel budget and the stage
  // checker's report ({fits, errors, lines}); a refusal as a StageError with
  // the same line as ever. The worker's steps go to onStep('unpack' or
  // 'check'). The stage's bytes are handed over, not copied.
  function openInWorker(s, onStep) {
    return new Promise((resolve, reject) => {
      let worker;
      try {
        worker = new Worker('stageworker.js');
      } catch (error) {
        refuse(`${s.source}: this browser cannot open a stage (no workers: ${error.message})`);
      }
      worker.onmessage = (event) => {
        const answer = event.data;
        if (answer.step) {
          onStep(answer.step);
          return;
        }
        worker.terminate();
        if (answer.refused !== undefined) {
          reject(new StageError(answer.refused));
        } else {
          resolve({ name: s.name, files: answer.files, check: answer.check });
        }
      };
      worker.onerror = (event) => {
        event.preventDefault();
        worker.terminate();
        reject(new StageError(`${s.source}: could not be opened (${event.message || 'the ' +
                              'worker that opens stages would not start'})`));
      };
      const bytes = s.zipParts || (s.zip ? [s.zip] : s.folder.map(([, b]) => b));
      worker.postMessage(s, Array.from(new Set(bytes.map((b) => b.buffer))));
    });
  }

  // The stage the page's address asks for: null (the shipped stage), or a
  // promise of {name, files: {path: bytes}, check}. A download reports its
  // bytes to onProgress(bytes, total), total 0 when the server does not say;
  // the worker's steps then to onProgress(0, 0, step).
  function requested(onProgress) {
    const query = new URLSearchParams(location.search);
    let stage = null;
    if (query.has('stage')) {
      stage = download(query.get('stage'), onProgress);
    } else if (query.has('opened')) {
      stage = kept().then((s) => s || refuse('No stage is opened in this browser any more'));
    } else {
      return null;
    }
    return stage.then((s) => openInWorker(s, (step) => onProgress(0, 0, step)));
  }

  // The stage the game ships with: the files under data/ one after another
  // in jogo.data, and where each lies in jogo-data.json (tools/packdata.py),
  // {files: [{path: 'data/...', start, end}]}. A promise of {name, files}, as
  // for a stage of the player's own (but of any size: the game's own); the
  // package's download is reported to onProgress(bytes, total).
  async function shipped(onProgress) {
    const notIndex = () => refuse('jogo-data.json: not an index of jogo.data');
    // The index first: it is small, and gives the package's size to report
    // the download against when the server does not say it.
    const index = await fetchBytes('jogo-data.json', () => {}, Infinity);
    index.bytes = joined(index.parts);
    let entries = null;
    try {
      entries = JSON.parse(new TextDecoder().decode(index.bytes)).files;
    } catch (error) {
      notIndex();
    }
    if (!Array.isArray(entries) || entries.length === 0) {
      notIndex();
    }
    const size = entries.reduce((most, e) => Math.max(most, Number(e && e.end) || 0), 0);
    const data = await fetchBytes('jogo.data', (bytes, total) => onProgress(bytes, total || size),
                                  Infinity);
    data.bytes = joined(data.parts);
    const files = {};
    for (const e of entries) {
      const whole = e && typeof e.path === 'string' && Number.isInteger(e.start) &&
                    Number.isInteger(e.end) && e.start >= 0 && e.start <= e.end &&
                    e.end <= data.bytes.length;
      const parts = whole ? partsOf('jogo-data.json', e.path) : [];
      if (parts[0] !== 'data' || parts.length < 2) {
        notIndex();
      }
      files[parts.join('/')] = data.bytes.subarray(e.start, e.end);
    }
    return { name: 'Jogo', files };
  }

  // Writes the stage's files under /stage/data and makes /stage the working
  // directory, where the game looks for data/fase1.txt.
  // The file system keeps each file's bytes as they are (canOwn), with no
  // copy: nothing else writes to them.
  function mount(FS, stage) {
    const made = new Set();
    for (const [path, bytes] of Object.entries(stage.files)) {
      const full = `${ROOT}/${path}`;
      const folder = full.slice(0, full.lastIndexOf('/'));
      if (!made.has(folder)) {
        FS.mkdirTree(folder);
        made.add(folder);
      }
      FS.writeFile(full, bytes, { canOwn: true });
    }
    FS.chdir(ROOT);
  }

  // Keeps what the player chose and reloads the page to play it.
  async function open(getStage) {
    const stage = await getStage();
    await keep(stage);
    const next = new URL(location.href);
    next.search = '?opened';
    next.hash = '';
    location.assign(next.href);
  }

  // The width x height of a PNG file from its header; 0 for any other file.
  function pngPixels(bytes) {
    const signature = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
    if (bytes.length < 24 || signature.some((b, i) => bytes[i] !== b)) {
      return 0;
    }
    const header = new DataView(bytes.buffer, bytes.byteOffset + 16, 8);
    return header.getUint32(0) * header.getUint32(4);
  }

  // The image decoder worker that index.html starts; null when it would not
  // start.
  function imageDecoder() {
    const worker = window.jogoImageDecoder;
    return worker && !worker.broken ? worker : null;
  }

  // The stage's largest PNG (its background, as a rule) goes to the image
  // decoder as soon as the stage is here, so that it decodes while the game
  // starts. The decoder knows it again by its bytes when the game hands it
  // over, and answers with what it has; it forgets it when told (forgetAhead:
  // the first frame shows, or the game stops) if the game never asked. Not
  // a picture over AHEAD_PIXELS: the game may never ask for it (a file its
  // stage does not name), and it would cost the decoder its memory, 4 bytes
  // a pixel; such a picture is decoded when the game asks, as any other.
  const AHEAD_PIXELS = 4096 * 4096;
  function decodeAhead(stage) {
    const worker = imageDecoder();
    let largest = null;
    for (const picture of pictures(stage, AHEAD_PIXELS)) {
      if (largest === null || picture.pixels > largest.pixels) {
        largest = picture;
      }
    }
    if (worker && largest) {
      const copy = largest.bytes.slice().buffer;
      worker.postMessage({ ahead: copy }, [copy]);
    }
  }

  // The stage's PNG pictures of at most `most` pixels by their headers, as
  // [{bytes, pixels}], in the stage's order.
  function pictures(stage, most) {
    const found = [];
    for (const bytes of Object.values(stage.files)) {
      const pixels = pngPixels(bytes);
      if (pixels > 0 && pixels <= most) {
        found.push({ bytes, pixels });
      }
    }
    return found;
  }
  function forgetAhead() {
    const worker = imageDecoder();
    if (worker) {
      worker.postMessage({ forget: true });
    }
  }

  // The stage this page plays, begun as this script runs (in the page's
  // head, before anything else but the decoder): {own, files, follow}.
  // `files` is the promise of {name, files}, with `check` for a player's own
  // (`own`: checked before it plays); follow(fn) has fn(bytes, total, step)
  // told of its download (step undefined) and of its worker's steps
  // ('unpack', 'check'; bytes and total 0) from then on, the latest report at
  // once. Null on a page opened from a file, which may fetch nothing.
  function begin() {
    if (location.protocol === 'file:') {
      return null;
    }
    let listener = () => {};
    let latest = null;
    const report = (...progress) => {
      latest = progress;
      listener(...progress);
    };
    const wanted = requested(report);
    const files = wanted || shipped(report);
    files.then(decodeAhead, () => {}); // a refusal is the page's to say
    return {
      own: wanted !== null,
      files,
      follow(fn) {
        listener = fn;
        if (latest) {
          fn(...latest);
        }
      },
    };
  }

  // In the stage's worker: the rules alone.
  if (typeof window === 'undefined') {
    self.jogoStageRules = { LIMITS, StageError, stageFiles, mount };
    return;
  }

  window.jogoStages = {
    LIMITS, StageError, refuse, fetchBytes, joined, keep, kept, mount, pictures, imageDecoder,
    forgetAhead,
    begun: begin(),
    openFiles: (list) => open(() => fromFiles(Array.from(list))),
    openDrop: (dataTransfer) => open(() => fromDrop(dataTransfer)),
  };
})();
