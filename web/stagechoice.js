// A stage the player chooses or drops on the page: a .zip file, taken as it
// is, or a folder, of which only the stage's files are read; kept in the
// browser (stagestore.js) and the page reloaded to play it.
'use strict';

(function () {
  const { LIMITS, ENTRIES_MOST, refuse, refuseTooMany, refuseTooLarge, stageEntries,
          keep } = self.jogoStages;

  // A chosen or dropped file's path in its folder (a drop sets jogoPath).
  function pathOf(file) {
    return file.jogoPath || file.webkitRelativePath || '';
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
            if (out.length >= ENTRIES_MOST) {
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

  // Keeps what the player chose and reloads the page to play it.
  async function open(getStage) {
    const stage = await getStage();
    await keep(stage);
    const next = new URL(location.href);
    next.search = '?opened';
    next.hash = '';
    location.assign(next.href);
  }

  Object.assign(self.jogoStages, {
    openFiles: (list) => open(() => fromFiles(Array.from(list))),
    openDrop: (dataTransfer) => open(() => fromDrop(dataTransfer)),
  });
})();
