// Zips made by hand, byte by byte, for the tests of hostile stages: what a
// zip's directory says (names, sizes, where each entry's data lies) is the
// test's to choose, true or not.
'use strict';

const zlib = require('zlib');

// A zip of `entries`, in order: each {name, body} with
// - `method`: 0 (stored, the default) or 8 (`body` deflated here);
// - `size`: the unpacked size its headers declare (the body's own unless said);
// - `sameAs`: the index of an earlier entry whose header and data this one's
//   directory entry points at (no data of its own);
// - `utf8`: its name flagged as UTF-8 (true unless false).
// Returns a Buffer.
function handZip(entries) {
  const locals = [];
  const central = [];
  const placed = []; // [offset, packed length, declared size, method]
  let offset = 0;
  for (const e of entries) {
    const name = Buffer.from(e.name);
    const flags = e.utf8 === false ? 0 : 0x800;
    if (e.sameAs !== undefined) {
      placed.push(placed[e.sameAs]);
    } else {
      const plain = Buffer.from(e.body);
      const method = e.method || 0;
      const data = method === 8 ? zlib.deflateRawSync(plain) : plain;
      const size = e.size === undefined ? plain.length : e.size;
      const local = Buffer.alloc(30);
      local.writeUInt32LE(0x04034b50, 0);
      local.writeUInt16LE(20, 4);
      local.writeUInt16LE(flags, 6);
      local.writeUInt16LE(method, 8);
      local.writeUInt32LE(zlib.crc32(plain), 14);
      local.writeUInt32LE(data.length, 18);
      local.writeUInt32LE(size, 22);
      local.writeUInt16LE(name.length, 26);
      locals.push(local, name, data);
      placed.push([offset, data.length, size, method, zlib.crc32(plain)]);
      offset += 30 + name.length + data.length;
    }
    const [at, packed, size, method, crc] = placed[placed.length - 1];
    const entry = Buffer.alloc(46);
    entry.writeUInt32LE(0x02014b50, 0);
    entry.writeUInt16LE(20, 4);
    entry.writeUInt16LE(20, 6);
    entry.writeUInt16LE(flags, 8);
    entry.writeUInt16LE(method, 10);
    entry.writeUInt32LE(crc, 16);
    entry.writeUInt32LE(packed, 20);
    entry.writeUInt32LE(size, 24);
    entry.writeUInt16LE(name.length, 28);
    entry.writeUInt32LE(at, 42);
    central.push(entry, name);
  }
  const directory = Buffer.concat(central);
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0);
  end.writeUInt16LE(entries.length, 8);
  end.writeUInt16LE(entries.length, 10);
  end.writeUInt32LE(directory.length, 12);
  end.writeUInt32LE(offset, 16);
  return Buffer.concat([...locals, directory, end]);
}

// `files` ({name: text or bytes}) as handZip's entries, deflated.
function deflated(files) {
  return Object.entries(files).map(([name, body]) => ({
    name, body: typeof body === 'string' ? Buffer.from(body) : body, method: 8 }));
}

module.exports = { handZip, deflated };
