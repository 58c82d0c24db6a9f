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
    // A name's folders and its length (characters): a stage's names are a
    // few folders deep and far shorter (Windows' paths stop at 260
    // characters); a name past these only costs the page its time.
    depth: 32,
    nameLength: 1024,
    // How long the stage's worker may take to unpack and check a stage
    // before it is ended and the stage refused (openInWorker).
    openMs: 60000,
  };
  const MB = (LIMITS.bytes / (1024 * 1024)) + ' MB';
  // The copies kept for offline play (sw.js): the page's own files, and the
  // stages opened from a link that passed their check, the latest
  // `stagesKept` of them (at most this many times LIMITS.bytes).
  const OFFLINE = { files: 'jogo', stages: 'jogo-stages', stagesKept: 4 };
  const ROOT = '/stage';
  const STALL_MS = 20000; // a download that sends nothing this long is given up

  // A refusal the page shows as it is: one line, no stack.
  class StageError extends Error {}
  function refuse(line) {
    throw new StageError(line);
  }

  // --- Names as a line shows them ----------------------------------------
  // Characters that draw nothing or turn the text around them: C0 and C1
  // controls, Unicode's formatting characters (right-to-left overrides,
  // zero-width spaces, the byte-order mark...), the line and paragraph
  // separators. A line quotes them as escapes, so that a name cannot pass
  // itself off as the page's own words.
  const UNSEEN = /^[\u0000-\u001f\u007f-\u009f\u00ad\u061c\u180e\u200b-\u200f\u2028-\u202e\u2060-\u206f\ufeff\ufff9-\ufffb\ud800-\udfff]$/;
  // Of those, what no honest name holds, so a name holding one is refused:
  // the direction marks and overrides and the invisible spaces. Not the
  // zero-width joiners (U+200C, U+200D), with which some scripts spell their
  // words, nor the C1 range and the soft hyphen, which are letters of zips
  // made on Windows (their names are read byte for byte).
  const DISGUISING = /[\u061c\u180e\u200b\u200e\u200f\u202a-\u202e\u2060-\u2064\u2066-\u206f\ufeff\ufff9-\ufffb]/;
  const QUOTED_MOST = 80; // characters of a name that a line quotes

  // A link or a name as a line quotes it: in double quotes, its unseen
  // characters (and a lone half of a surrogate pair) and quotes escaped, cut
  // with "…" past QUOTED_MOST characters.
  function quoted(text) {
    const all = Array.from(String(text));
    const shown = all.slice(0, QUOTED_MOST).map((c) => {
      if (c === '"' || c === '\\') {
        return '\\' + c;
      }
      if (!UNSEEN.test(c)) {
        return c;
      }
      const code = c.charCodeAt(0);
      return { 9: '\\t', 10: '\\n', 13: '\\r' }[code] || '\\u' + code.toString(16).padStart(4, '0');
    });
    return `"${shown.join('')}${all.length > QUOTED_MOST ? '…' : ''}"`;
  }

  // A line of the game's or the checker's as the page shows it: whatever
  // names it quotes, their unseen characters written as escapes.
  function plainLine(line) {
    return Array.from(String(line), (c) => (UNSEEN.test(c) && c !== '\t'
      ? '\\u' + c.charCodeAt(0).toString(16).padStart(4, '0') : c)).join('');
  }

  // A source (a zip's file name, a folder's, a link) as it starts a line:
  // as it is when it is a plain file name (letters, digits, ".", "_", "-",
  // "/"), quoted otherwise.
  function shownSource(text) {
    return /^[A-Za-z0-9._\-/]{1,80}$/.test(text) ? text : quoted(text);
  }

  // A stage's name for the page's title: its unseen characters dropped (line
  // breaks and tabs made blanks), blanks run together, cut to 40 characters; "Stage" when nothing is left.
  function titleName(name) {
    const all = Array.from(String(name), (c) => (!UNSEEN.test(c) ? c : /\s/.test(c) ? ' ' : ''));
    const plain = all.join('').replace(/\s+/g, ' ').trim();
    const kept = Array.from(plain);
    return kept.length === 0 ? 'Stage'
                             : kept.length > 40 ? kept.slice(0, 40).join('') + '…' : plain;
  }

  // --- Reading a zip --------------------------------------------------------
  // A zip's directory says where each file's data lies, how large it is
  // packed and unpacked, and how it is packed. None of it is believed: every
  // entry's data must lie within the zip, before its directory, apart from
  // every other entry's; a stored entry must hold exactly its declared size;
  // a deflated one is inflated a step at a time and refused as soon as it
  // gives more than it declared (or, at its end, less). So the memory and
  // the work of unpacking are bounded by what the zip really holds, within
  // the limits, whatever it declares.
  const INFLATE_STEP = 16 * 1024; // packed bytes inflated at a time: at most ~16 MB out
  const ENTRIES_MOST = 4 * LIMITS.files + 1000; // a zip names each file in 46 bytes at least

  // A name in the zip's directory as text: UTF-8 when the entry says so,
  // else byte for byte (how the page has always read them).
  const utf8 = new TextDecoder('utf-8');
  function entryName(bytes, flags) {
    if (flags & 0x800) {
      return utf8.decode(bytes);
    }
    let name = '';
    for (let i = 0; i < bytes.length; i += 8192) {
      name += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
    }
    return name;
  }

  // The entries of the zip in `bytes`: [{name, method, flags, packed, size,
  // start}], `start` where its data begins, `packed` its length there,
  // `size` what it declares it unpacks to. Checks what the directory says
  // against the zip itself (above); refuses a zip that is not one.
  function zipEntries(source, bytes) {
    const damaged = (why) => refuse(`${shownSource(source)}: not a zip file, or a damaged one (${why})`);
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.length);
    const u16 = (at) => view.getUint16(at, true);
    const u32 = (at) => view.getUint32(at, true);
    const u64 = (at) => u32(at) + 2 ** 32 * u32(at + 4);
    const inside = (at, length) => at >= 0 && length >= 0 && at + length <= bytes.length;
    // The end of the directory, within the last 64 KB (its comment) and 22 bytes.
    let end = -1;
    for (let at = bytes.length - 22; at >= 0 && at >= bytes.length - 22 - 0xffff; at--) {
      if (u32(at) === 0x06054b50) {
        end = at;
        break;
      }
    }
    if (end < 0) {
      damaged('no end of its directory');
    }
    let count = u16(end + 10);
    let dirSize = u32(end + 12);
    let dirStart = u32(end + 16);
    let dirEnd = end;
    if (end >= 20 && u32(end - 20) === 0x07064b50) { // a zip64 directory's end before it
      const at = u64(end - 12);
      if (!inside(at, 56) || u32(at) !== 0x06064b50) {
        damaged('a zip64 end that points nowhere');
      }
      count = u64(at + 32);
      dirSize = u64(at + 40);
      dirStart = u64(at + 48);
      dirEnd = at;
    }
    if (count > ENTRIES_MOST) {
      refuseTooMany(source);
    }
    if (dirStart + dirSize > dirEnd) {
      damaged('its directory lies past its end');
    }
    const entries = [];
    let at = dirStart;
    for (let i = 0; i < count; i++) {
      if (!inside(at, 46) || u32(at) !== 0x02014b50) {
        damaged('a broken directory entry');
      }
      const flags = u16(at + 8);
      const method = u16(at + 10);
      let packed = u32(at + 20);
      let size = u32(at + 24);
      const nameLength = u16(at + 28);
      const extraLength = u16(at + 30);
      let local = u32(at + 42);
      const next = at + 46 + nameLength + extraLength + u16(at + 32);
      if (next > dirStart + dirSize) {
        damaged('a broken directory entry');
      }
      const name = entryName(bytes.subarray(at + 46, at + 46 + nameLength), flags);
      // zip64: the sizes and the offset that did not fit, in this order.
      for (let x = at + 46 + nameLength; x + 4 <= at + 46 + nameLength + extraLength;
           x += 4 + u16(x + 2)) {
        if (u16(x) === 1) {
          let field = x + 4;
          const take = () => {
            const value = field + 8 <= x + 4 + u16(x + 2) ? u64(field) : damaged('a broken zip64 field');
            field += 8;
            return value;
          };
          size = size === 0xffffffff ? take() : size;
          packed = packed === 0xffffffff ? take() : packed;
          local = local === 0xffffffff ? take() : local;
          break;
        }
      }
      at = next;
      if (!inside(local, 30) || u32(local) !== 0x04034b50) {
        damaged(`${quoted(name)} has no entry where its directory says`);
      }
      const start = local + 30 + u16(local + 26) + u16(local + 28);
      if (start + packed > dirStart) {
        damaged(`${quoted(name)} lies beyond the zip's data`);
      }
      entries.push({ name, flags, method, packed, size, local, start });
    }
    // Each entry's header and data apart from every other's: no two names
    // for the same bytes. Together, then, no more packed bytes than the zip.
    const byPlace = entries.slice().sort((a, b) => a.local - b.local);
    for (let i = 1; i < byPlace.length; i++) {
      const before = byPlace[i - 1];
      if (byPlace[i].local < before.start + before.packed) {
        damaged(`${quoted(byPlace[i].name)} shares its data with ${quoted(before.name)}`);
      }
    }
    return entries;
  }

  // The bytes of one entry of zipEntries, refused unless they are exactly
  // the size it declares.
  function entryBytes(source, bytes, entry, fflate) {
    const damaged = (why) => refuse(`${shownSource(source)}: not a zip file, or a damaged one ` +
                                    `(${quoted(entry.name)} ${why})`);
    if (entry.flags & 1) {
      refuse(`${shownSource(source)}: refused: ${quoted(entry.name)} is encrypted`);
    }
    const data = bytes.subarray(entry.start, entry.start + entry.packed);
    if (entry.method === 0) {
      if (entry.packed !== entry.size) {
        damaged(`is stored as ${entry.packed} bytes but declares ${entry.size}`);
      }
      return data.slice();
    }
    if (entry.method !== 8) {
      refuse(`${shownSource(source)}: refused: ${quoted(entry.name)} is packed in a way the ` +
             `page does not read (method ${entry.method}); zip it again with plain deflate`);
    }
    // Deflated: a step at a time into room of the declared size, stopped as
    // soon as it gives more.
    const out = new Uint8Array(entry.size);
    let made = 0;
    let ended = false;
    const inflater = new fflate.Inflate((part, final) => {
      if (made + part.length > entry.size) {
        damaged(`unpacks to more than the ${entry.size} bytes it declares`);
      }
      out.set(part, made);
      made += part.length;
      ended = ended || final;
    });
    try {
      for (let at = 0; at < data.length && !ended; at += INFLATE_STEP) {
        inflater.push(data.subarray(at, Math.min(data.length, at + INFLATE_STEP)),
                      at + INFLATE_STEP >= data.length);
      }
      if (data.length === 0) {
        inflater.push(data, true);
      }
    } catch (error) {
      if (error instanceof StageError) {
        throw error;
      }
      damaged(`does not inflate: ${error.message}`);
    }
    if (made !== entry.size) {
      damaged(`unpacks to ${made} bytes, not the ${entry.size} it declares`);
    }
    return out;
  }

  // The two limits' refusals, for a zip, a folder or a download alike.
  function refuseTooMany(source) {
    refuse(`${shownSource(source)}: more than ${LIMITS.files} files in data/; ` +
           `a stage may hold at most ${LIMITS.files}`);
  }
  function refuseTooLarge(source) {
    refuse(`${shownSource(source)}: larger than ${MB}; a stage may unpack to at most ${MB}`);
  }

  // A chosen or dropped file's path in its folder (a drop sets jogoPath).
  function pathOf(file) {
    return file.jogoPath || file.webkitRelativePath || '';
  }

  // The parts of a name in a zip or a folder, '\\' taken as '/' (zips made on
  // Windows); '.' parts dropped. Refuses a name that would leave the stage's
  // folder, that no file system takes, that hides what it says (unseen
  // formatting characters) or that is deeper or longer than any stage's.
  function partsOf(source, name) {
    const from = shownSource(source);
    const shown = quoted(name);
    if (name.length > LIMITS.nameLength) {
      refuse(`${from}: refused: ${shown} is ${name.length} characters long; a stage's names ` +
             `may be at most ${LIMITS.nameLength}`);
    }
    const path = name.replace(/\\/g, '/');
    if (path.startsWith('/') || /^[A-Za-z]:/.test(path)) {
      refuse(`${from}: refused: ${shown} is an absolute name`);
    }
    if (/[\u0000-\u001f]/.test(path)) {
      refuse(`${from}: refused: ${shown} has a control character in its name`);
    }
    if (DISGUISING.test(path)) {
      refuse(`${from}: refused: ${shown} has an invisible formatting character in its name ` +
             '(one that hides or turns around the text beside it)');
    }
    const parts = path.split('/').filter((p) => p !== '' && p !== '.');
    if (parts.includes('..')) {
      refuse(`${from}: refused: ${shown} leaves the stage's folder`);
    }
    if (parts.length > LIMITS.depth) {
      refuse(`${from}: refused: ${shown} is ${parts.length - 1} folders deep; a stage's names ` +
             `may be at most ${LIMITS.depth - 1} deep`);
    }
    return parts;
  }

  // From [name, size] pairs (in the zip's or the folder's order, folders
  // left out), the files of the stage's data/ folder: the shallowest folder
  // named "data" (a zip of the stage's folder holds "name/data/...").
  // Returns [{path: 'data/...', from: name}]; files elsewhere are ignored.
  function stageEntries(source, named) {
    const from = shownSource(source);
    let root = null; // the parts before "data"
    const all = named.map(([name, size]) => ({ name, size, parts: partsOf(source, name) }));
    for (const e of all) {
      const at = e.parts.slice(0, -1).indexOf('data');
      if (at >= 0 && (root === null || at < root.length)) {
        root = e.parts.slice(0, at);
      }
    }
    if (root === null) {
      refuse(`${from}: no data/ folder in it (a stage is a folder named data, ` +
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
        refuse(`${from}: refused: ${quoted(path)} is in it twice`);
      }
      seen.add(path);
      bytes += e.size;
      if (files.length >= LIMITS.files) {
        refuseTooMany(source);
      }
      if (bytes > LIMITS.bytes) {
        refuse(`${from}: data/ unpacks to more than ${MB}; a stage may unpack to at most ${MB}`);
      }
      files.push({ path, from: e.name, size: e.size, parts: e.parts.slice(root.length) });
    }
    // Every folder the files need, made once (names are at most
    // LIMITS.depth deep): none may be a file.
    const folders = new Map(); // folder -> a file that needs it
    for (const f of files) {
      let folder = '';
      for (let i = 0; i < f.parts.length - 1; i++) {
        folder += (i > 0 ? '/' : '') + f.parts[i];
        if (!folders.has(folder)) {
          folders.set(folder, f.path);
        }
      }
    }
    for (const f of files) {
      if (folders.has(f.path)) {
        refuse(`${from}: refused: ${quoted(f.path)} is a file, and ${quoted(folders.get(f.path))} ` +
               'needs it to be a folder');
      }
      delete f.parts;
    }
    if (files.length === 0) {
      refuse(`${from}: its data/ folder is empty`);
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

  // The stage's files from the bytes of a zip: {path: Uint8Array}. First
  // the names and the sizes, checked against the zip (zipEntries), nothing
  // unpacked; then only the stage's files, each to exactly its size.
  function unzip(source, bytes) {
    if (bytes.length > LIMITS.bytes) {
      refuseTooLarge(source);
    }
    const fflate = loadFflate();
    const entries = zipEntries(source, bytes).filter((e) => !e.name.endsWith('/'));
    const wanted = stageEntries(source, entries.map((e) => [e.name, e.size]));
    const byName = new Map(entries.map((e) => [e.name, e]));
    const files = {};
    for (const f of wanted) {
      files[f.path] = entryBytes(source, bytes, byName.get(f.from), fflate);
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
      refuse(`${quoted(link)}: not a web address`);
    }
    const shown = shownSource(link);
    const elsewhere = (how = '') => refuse(`${shown}: ${how}only a stage on this site can be ` +
                                           'opened from a link');
    if (url.origin !== location.origin) {
      elsewhere();
    }
    // A server that stops sending is given up on, rather than leaving the
    // page on its loading bar for ever.
    const controller = new AbortController();
    let stalled = null;
    const watch = () => {
      clearTimeout(stalled);
      stalled = setTimeout(() => controller.abort(), STALL_MS);
    };
    const gaveUp = () => refuse(`Could not download ${shown}: the site sent nothing for ` +
                                `${STALL_MS / 1000} s`);
    const chunks = [];
    let size = 0;
    try {
      watch();
      let response;
      try {
        response = await fetch(url, { signal: controller.signal });
        // A redirect is followed only within the site: an open redirect on
        // it must not make a link to it a link to anywhere.
        if (response.url && new URL(response.url).origin !== location.origin) {
          controller.abort();
          elsewhere('it leads to another site; ');
        }
      } catch (error) {
        if (controller.signal.aborted) {
          gaveUp();
        }
        if (error instanceof StageError) {
          throw error;
        }
        refuse(`Could not download ${shown}: the site could not be reached`);
      }
      if (!response.ok) {
        // The status's words only when they are a few plain words.
        const words = /^[A-Za-z][A-Za-z -]{0,40}$/.test(response.statusText) ? response.statusText : '';
        refuse(`Could not download ${shown}: ${response.status} ${words}`.trim());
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
          refuse(`Could not download ${shown}: ${error.message}`);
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
    return { name: base.replace(/\.zip$/i, ''), source: base, zipParts: parts, url: url.href };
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
  //
  // The worker has LIMITS.openMs to answer, from its start: past that it is
  // ended and the stage refused. A stage within the limits opens in a few
  // seconds on a slow phone (docs/developers.md says how that was measured);
  // a stage built to keep the worker busy (or a browser that never starts
  // it) does not hold the page on "Unpacking the stage…" for ever.
  function openInWorker(s, onStep) {
    return new Promise((resolve, reject) => {
      let worker;
      const from = shownSource(s.source);
      try {
        worker = new Worker('stageworker.js');
      } catch (error) {
        refuse(`${from}: this browser cannot open a stage (no workers: ${error.message})`);
      }
      const limit = setTimeout(() => {
        worker.terminate();
        const seconds = LIMITS.openMs / 1000;
        reject(new StageError(`${from}: took more than ${seconds} s to unpack and check; ` +
                              `a stage must open in at most ${seconds} s`));
      }, LIMITS.openMs);
      worker.onmessage = (event) => {
        const answer = event.data;
        if (answer.step) {
          onStep(answer.step);
          return;
        }
        clearTimeout(limit);
        worker.terminate();
        if (answer.refused !== undefined) {
          reject(new StageError(answer.refused));
        } else {
          resolve({ name: s.name, files: answer.files, check: answer.check, url: s.url,
                    zipParts: answer.zipParts });
        }
      };
      worker.onerror = (event) => {
        event.preventDefault();
        clearTimeout(limit);
        worker.terminate();
        reject(new StageError(`${from}: could not be opened (${event.message || 'the ' +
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
    self.jogoStageRules = { LIMITS, OFFLINE, StageError, stageFiles, mount, unzip, quoted,
                            shownSource, titleName, plainLine };
    return;
  }

  window.jogoStages = {
    LIMITS, StageError, refuse, fetchBytes, joined, keep, kept, mount, pictures, imageDecoder,
    forgetAhead, quoted, titleName, plainLine, keepForOffline,
    begun: begin(),
    openFiles: (list) => open(() => fromFiles(Array.from(list))),
    openDrop: (dataTransfer) => open(() => fromDrop(dataTransfer)),
  };
})();
