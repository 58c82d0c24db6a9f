// A stage's files from the zip or the folder it came in, by the stage's
// rules (stagerules.js), and the files written into the game's file system
// as /stage/data/..., the game then running in /stage. A stage of the
// player's own is unpacked off the page's thread, in a worker of its own
// (stageworker.js, which loads this file and fflate.js to read zip files),
// so the page answers throughout, however large or hostile the zip.
'use strict';

(function () {
  const { LIMITS, ENTRIES_MOST, StageError, refuse, quoted, shownSource, refuseTooMany,
          refuseTooLarge, stageEntries } = self.jogoStages;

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

  // The files of a kept or downloaded stage, {name, source, zip}, {name,
  // source, zipParts} (a download's parts) or {name, source, folder},
  // unpacked by the stage's rules (stagerules.js): {path: bytes}.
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

  // Writes the stage's files under /stage/data and makes /stage the working
  // directory, where the game looks for data/fase1.txt.
  // The file system keeps each file's bytes as they are (canOwn), with no
  // copy: nothing else writes to them.
  const ROOT = '/stage';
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

  Object.assign(self.jogoStages, { unzip, joined, stageFiles, mount });
})();
