// What the player opens on the page, from the stage bar's buttons or by a
// drop: a stage, a .zip file taken as it is or a folder of which only the
// stage's files are read, kept in the browser (stagestore.js) and the page
// reloaded to play it; or a replay, which replays.js keeps and plays.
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

  const openFiles = (list) => open(() => fromFiles(Array.from(list)));
  const openDrop = (dataTransfer) => open(() => fromDrop(dataTransfer));

  // --- The stage bar, and a drop on the page -------------------------------
  const openStatus = document.getElementById('open-status');
  const replays = window.jogoReplays;

  // Opening a stage keeps it and reloads the page to play it; what is refused
  // before that is said beside the button.
  function opening(promise) {
    openStatus.textContent = 'Opening…';
    document.getElementById('drop-hint').hidden = true;
    promise.catch(function (error) {
      openStatus.textContent = error.message;
    });
  }
  const zipInput = document.getElementById('open-zip');
  const folderInput = document.getElementById('open-folder');
  document.getElementById('open-stage').addEventListener('click', function () {
    zipInput.click();
  });
  document.getElementById('open-dir').addEventListener('click', function () {
    folderInput.click();
  });
  // A stage, or a replay to play on the stage this page plays.
  function openChosen(files) {
    if (files.length === 1 && replays.looksLikeReplay(files[0])) {
      opening(replays.open(files[0]));
    } else {
      opening(openFiles(files));
    }
  }
  for (const input of [zipInput, folderInput]) {
    input.addEventListener('change', function () {
      if (input.files.length > 0) {
        openChosen(input.files);
      }
    });
  }
  document.addEventListener('dragover', function (event) {
    if (event.dataTransfer && Array.from(event.dataTransfer.types).includes('Files')) {
      event.preventDefault();
      document.body.classList.add('dropping');
    }
  });
  document.addEventListener('dragleave', function (event) {
    if (event.relatedTarget === null) {
      document.body.classList.remove('dropping');
    }
  });
  document.addEventListener('drop', function (event) {
    document.body.classList.remove('dropping');
    if (event.dataTransfer && event.dataTransfer.files.length > 0) {
      event.preventDefault();
      const files = event.dataTransfer.files;
      opening(files.length === 1 && replays.looksLikeReplay(files[0])
                ? replays.open(files[0]) : openDrop(event.dataTransfer));
    }
  });
})();
