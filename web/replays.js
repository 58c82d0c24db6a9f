// Replays in the browser: every run the page starts is recorded, and the
// player may save it once the game is over; a replay plays back from a link
// (index.html?replay=URL, with ?stage=URL for a stage of one's own), or
// dropped or opened on the page (kept in the browser across the reload that
// plays it). A replay file is the game's own (docs/replays.md): the game
// reads and writes it, the page only carries it. The page adds &verify to
// check a replay with no window, as jogo --replay FILE --verify does.
'use strict';

(function () {
  const stages = window.jogoStages;
  // Where the game writes the run it records: a folder of the page's own,
  // apart from the stage's.
  const RECORDED = '/runs/run.replay';

  // A name for the replay in the game's working folder, from the name the
  // player knows it by: its last part, if it is a plain file name.
  function localName(name) {
    const last = String(name).split(/[/\\]/).pop();
    return /^[A-Za-z0-9][A-Za-z0-9._ -]{0,99}$/.test(last) && last !== 'data' ? last
                                                                            : 'replay.replay';
  }

  function looksLikeReplay(file) {
    return /\.replay$/i.test(file.name);
  }

  // The replay the address asks for: null, or a promise of {name, bytes}.
  function requested() {
    const query = new URLSearchParams(location.search);
    if (query.has('replay')) {
      const link = query.get('replay');
      let url;
      try {
        url = new URL(link, location.href);
      } catch (error) {
        return Promise.reject(new stages.StageError(`${link}: not a web address`));
      }
      if (url.origin !== location.origin) {
        return Promise.reject(new stages.StageError(
          `${link}: only a replay on this site can be opened from a link`));
      }
      return stages.fetchBytes(link, () => {}).then(({ url, parts }) => {
        let name = url.pathname.split('/').pop();
        try {
          name = decodeURIComponent(name);
        } catch (error) {
          // Kept as the address has it.
        }
        return { name: localName(name), bytes: stages.joined(parts) };
      });
    }
    if (query.has('opened-replay')) {
      return stages.kept('replay').then(
        (r) => r || stages.refuse('No replay is opened in this browser any more'));
    }
    return null;
  }

  const wanted = requested();
  if (wanted) {
    wanted.catch(() => {}); // the page says why (page.js)
  }
  const verify = new URLSearchParams(location.search).has('verify');

  // The game's arguments for this page: the replay asked for, or the run
  // recorded.
  async function args(FS) {
    if (!wanted) {
      FS.mkdirTree('/runs');
      return ['--record', RECORDED];
    }
    const replay = await wanted;
    FS.writeFile(replay.name, replay.bytes);
    return ['--replay', replay.name].concat(verify ? ['--verify'] : []);
  }

  // The run the game recorded, as a file to save: null when there is none
  // (a replay played back, or no frame yet).
  function recorded(FS, stageName) {
    if (wanted) {
      return null;
    }
    let bytes;
    try {
      bytes = FS.readFile(RECORDED);
    } catch (error) {
      return null;
    }
    const at = new Date();
    const two = (n) => String(n).padStart(2, '0');
    const when = `${at.getFullYear()}${two(at.getMonth() + 1)}${two(at.getDate())}-` +
                 `${two(at.getHours())}${two(at.getMinutes())}${two(at.getSeconds())}`;
    const stage = stageName.replace(/[^A-Za-z0-9._-]+/g, '-').replace(/^[-.]+|-+$/g, '') ||
                  'stage';
    return new File([bytes], `${stage}-${when}.replay`, { type: 'text/plain' });
  }

  // Keeps a replay the player chose and reloads the page to play it on the
  // stage this page plays.
  async function open(file) {
    if (file.size > stages.LIMITS.bytes) {
      stages.refuse(`${file.name}: larger than any replay the page plays`);
    }
    const bytes = new Uint8Array(await file.arrayBuffer());
    await stages.keep({ name: localName(file.name), bytes }, 'replay');
    const next = new URL(location.href);
    next.searchParams.delete('replay');
    next.searchParams.delete('verify');
    next.searchParams.set('opened-replay', '');
    next.hash = '';
    location.assign(next.href.replace(/opened-replay=(&|$)/, 'opened-replay$1'));
  }

  // The same page with no replay: the stage played again.
  function stageOnly() {
    const next = new URL(location.href);
    for (const name of ['replay', 'opened-replay', 'verify']) {
      next.searchParams.delete(name);
    }
    return next.href.replace(/([?&][a-z]+)=(&|$)/g, '$1$2');
  }

  window.jogoReplays = {
    playing: wanted !== null, verify, wanted, args, recorded, open, looksLikeReplay, stageOnly,
  };
})();
