// The stage the game ships with, as the page fetches it: its data package
// (jogo.data) and the package's index (jogo-data.json).
'use strict';

(function () {
  const { refuse, partsOf, fetchBytes, joined } = self.jogoStages;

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

  Object.assign(self.jogoStages, { shipped });
})();
