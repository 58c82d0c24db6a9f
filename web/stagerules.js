// A stage's rules in the browser game: the limits of a stage of the
// player's own (its files, its size, its names' depth and length, the time it
// may take to open), the names a stage may hold, and how a line shows a
// stranger's text. A player's own stage has every name and size checked on
// the way: nothing lands outside /stage/data, and it unpacks to at most
// LIMITS.bytes in at most LIMITS.files files. The page loads this first of
// the stage's files (index.html), and so do the workers that share the
// rules (stageworker.js, sw.js); each of the others adds its part to the
// self.jogoStages this one makes.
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
  // The entries a zip's directory or a dropped folder may list before it is
  // refused as too many, before any is read: far more than a stage's files,
  // since both list folders and files beside data/ too (a zip names each
  // file in 46 bytes at least).
  const ENTRIES_MOST = 4 * LIMITS.files + 1000;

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

  // The two limits' refusals, for a zip, a folder or a download alike.
  function refuseTooMany(source) {
    refuse(`${shownSource(source)}: more than ${LIMITS.files} files in data/; ` +
           `a stage may hold at most ${LIMITS.files}`);
  }
  function refuseTooLarge(source) {
    refuse(`${shownSource(source)}: larger than ${MB}; a stage may unpack to at most ${MB}`);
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

  self.jogoStages = {
    LIMITS, ENTRIES_MOST, StageError, refuse, quoted, plainLine, shownSource, titleName,
    refuseTooMany, refuseTooLarge, partsOf, stageEntries,
  };
})();
