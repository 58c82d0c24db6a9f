// Replays in the browser: the runs kept as fixtures (recorded with the
// native game) play the same here, line for line; a run played here is
// offered as a file when the game is over, and plays the same natively and
// here again; a replay dropped on the page plays; a replay that cannot play
// says why. Every wait is on what the page shows, with a timeout.
//
// The native comparisons need the native game: JOGO_NATIVE_GAME names it
// (make test builds it first and sets it).
'use strict';

const assert = require('assert/strict');
const { spawnSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { after, before, describe, it } = require('node:test');

const h = require('./harness');

const session = h.useBrowser({ before, after });

const FIXTURES = path.join(h.SOURCE_DIR, 'tests', 'fixtures', 'replays');
const NATIVE = process.env.JOGO_NATIVE_GAME || '';
const noNative = NATIVE && fs.existsSync(NATIVE) ? false
                                                 : 'no native game (set JOGO_NATIVE_GAME)';
const SUMMARY = /^Replay:: (\S+): (\d+) frames, (\d+) lines as recorded$/;

// The files under `dir`/data, as {'fase1.txt': bytes, 'img/a.png': bytes}.
function dataOf(dir) {
  const files = {};
  const walk = (at, prefix) => {
    for (const entry of fs.readdirSync(at, { withFileTypes: true })) {
      const full = path.join(at, entry.name);
      if (entry.isDirectory()) {
        walk(full, `${prefix}${entry.name}/`);
      } else {
        files[prefix + entry.name] = fs.readFileSync(full);
      }
    }
  };
  walk(path.join(dir, 'data'), '');
  return files;
}

// The stages of the kept runs: the shipped one (the built data package) and
// the small ones beside their replays.
const RUNS = [
  { name: 'the shipped stage', data: undefined, replay: path.join(FIXTURES, 'shipped.replay'),
    stage: h.SOURCE_DIR },
  ...['collision', 'flyout', 'many'].map((name) => ({
    name: `the ${name} stage`, data: dataOf(path.join(FIXTURES, name)),
    replay: path.join(FIXTURES, name, 'run.replay'), stage: path.join(FIXTURES, name),
  })),
];
const COLLISION = RUNS.find((r) => r.name === 'the collision stage');

// The native game's lines for `replayFile` verified on the stage folder
// `stage`: {status, lines, errors}.
function nativeVerify(replayFile, stage) {
  const run = spawnSync(NATIVE, ['--replay', replayFile, '--verify', stage],
                        { encoding: 'utf8', timeout: 120000 });
  const lines = (text) => text.split('\n').filter((l) => l !== '');
  return { status: run.status, lines: lines(run.stdout), errors: lines(run.stderr) };
}

// The page on a site of `stage`'s data with `extra` files, at `query`;
// `watch` as for h.openGame.
async function openOn(stage, query, extra = {}, watch = undefined) {
  const url = session.server.site(stage.data, { extra }) + query;
  return h.openGame(session.browser, url, { watch });
}

// Runs in the page before its scripts: each file the page offers through a
// blob: address, kept by that address in `window.jogoOffered` (the page's
// policy lets it fetch nothing but its own site, a blob: address included).
function watchOffers() {
  window.jogoOffered = new Map();
  const make = URL.createObjectURL;
  URL.createObjectURL = (blob) => {
    const address = make.call(URL, blob);
    window.jogoOffered.set(address, blob);
    return address;
  };
}

// Runs in the page before its scripts: when (ms of the page's clock) the
// page first showed each phase, in `window.jogoPhases`.
function watchPhases() {
  window.jogoPhases = {};
  new MutationObserver(() => {
    const phase = document.body && document.body.dataset.phase;
    if (phase && !(phase in window.jogoPhases)) {
      window.jogoPhases[phase] = performance.now();
    }
  }).observe(document, { attributes: true, subtree: true, attributeFilter: ['data-phase'] });
}

// Waits until the page, loaded again at ?opened-replay, is over; returns
// its overlay's text. Asked afresh each time, of whichever page is there
// then, so that a wait begun as the page reloads is never left on the one
// that went; a timeout says what the page showed.
async function overAfterReload(page, timeout) {
  const deadline = Date.now() + timeout;
  let seen = 'nothing yet';
  for (;;) {
    try {
      seen = await page.evaluate(() => ({
        search: location.search, phase: document.body && document.body.dataset.phase,
        overlay: document.getElementById('overlay') && document.getElementById('overlay').innerText,
      }));
      if (seen.search === '?opened-replay' && seen.phase === 'over') {
        return seen.overlay;
      }
    } catch (error) {
      if (error.webdriver === 'invalid session id') {
        throw error; // no page will come back: the browser ended it
      }
      seen = `no page to ask (${error.message})`; // between the two pages
    }
    if (Date.now() > deadline) {
      throw new Error(`the replay's page not over at ?opened-replay after ${timeout} ms; ` +
                      `it shows ${JSON.stringify(seen)}`);
    }
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

// The ticks of a replay's frames, in order.
function frameTicks(text) {
  return Array.from(text.matchAll(/^frame (\d+) \d+$/gm), (m) => Number(m[1]));
}

// A window's lines without the one of its opening, which a verification,
// with no window, never prints.
function withoutWindow(lines) {
  return lines.filter((line) => line !== 'UI:: inicializacao ok');
}

// The page's log, its summary line (named for where the page keeps the
// replay) set apart.
async function playedLines(page) {
  const lines = await h.logLines(page);
  return { lines: lines.slice(0, -1), summary: lines[lines.length - 1] };
}

describe('replays kept from the native game', () => {
  for (const run of RUNS) {
    it(`verifies ${run.name}'s run with the native game's lines`, async () => {
      const page = await openOn(run, '?replay=runs/run.replay&verify',
                                { 'runs/run.replay': fs.readFileSync(run.replay) });
      try {
        const shown = await h.waitPhase(page, 'over', 90000);
        assert.match(shown, /The replay plays the same here/);
        const { lines, summary } = await playedLines(page);
        const frames = fs.readFileSync(run.replay, 'latin1').match(/^frame /gm).length;
        const [, name, played] = SUMMARY.exec(summary) || [];
        assert.equal(name, 'run.replay', summary);
        assert.equal(Number(played), frames);
        // The frames' lines as the run printed them, in order.
        const recorded = fs.readFileSync(run.replay, 'latin1').split('\n')
                           .filter((l) => l.startsWith('log ')).map((l) => l.slice(4));
        const tail = lines.slice(lines.length - recorded.length);
        assert.deepEqual(tail, recorded);
        if (!noNative) {
          const native = nativeVerify(run.replay, run.stage);
          assert.equal(native.status, 0, native.errors.join('\n'));
          assert.deepEqual(lines, native.lines.slice(0, -1));
        }
        assert.deepEqual(h.pageErrors(page), []);
      } finally {
        await page.closeAll();
      }
    });
  }

  it('plays a dropped replay in the window at its pace, the same lines as verified', async (t) => {
    const page = await openOn(COLLISION, '', {}, watchPhases);
    try {
      await h.waitPhase(page, 'playing', 60000);
      // The page keeps the replay and loads itself again to play it.
      await page.evaluate((text) => {
        const transfer = new DataTransfer();
        transfer.items.add(new File([text], 'collision.replay'));
        document.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true,
                                                       cancelable: true }));
      }, fs.readFileSync(COLLISION.replay, 'latin1'));
      // Shown in the window: frames are drawn, then the run is over (the
      // page's phases as they came, however quickly the test looks).
      const shown = await overAfterReload(page, 90000);
      assert.match(shown, /Replay over/);
      const phases = await page.evaluate(() => window.jogoPhases);
      assert.ok(phases.playing < phases.over, `phases shown: ${JSON.stringify(phases)}`);
      const { lines, summary } = await playedLines(page);
      assert.match(summary, /^Replay:: collision\.replay: 1131 frames, \d+ lines as recorded$/);
      // Its pace, against the recording's own clock in the same run: a frame
      // is never played before its time since the first has come, so the
      // run takes its recorded time at least (a slow machine may take
      // longer); and the frames that are due are played one after another,
      // one frame shown for several played, not one each (recorded at about
      // 350 frames a second, the run would take six times as long played
      // one a screen's frame).
      const ticks = frameTicks(fs.readFileSync(COLLISION.replay, 'latin1'));
      const recordedMs = ticks[ticks.length - 1] - ticks[0];
      const pace = await page.evaluate(() => ({ shown: window.jogoPage.stats.frames,
                                                ms: window.jogoPhases.over -
                                                    window.jogoPage.stats.firstFrameMs }));
      t.diagnostic(`${ticks.length} frames recorded over ${recordedMs} ms played in ` +
                   `${pace.ms.toFixed(0)} ms, ${pace.shown} of them shown`);
      assert.ok(pace.ms >= 0.95 * recordedMs,
                `played in ${pace.ms.toFixed(0)} ms, ahead of its ${recordedMs} ms as recorded`);
      assert.ok(pace.shown <= ticks.length / 2,
                `${pace.shown} frames shown for the ${ticks.length} played: not one after another`);
      assert.ok(lines.includes('Control:: NPC/PC collision'), lines.join('\n'));
      if (!noNative) {
        const native = nativeVerify(COLLISION.replay, COLLISION.stage);
        assert.equal(native.status, 0, native.errors.join('\n'));
        assert.deepEqual(withoutWindow(lines), native.lines.slice(0, -1));
      }
      // Played again from the same page, or the stage without it.
      assert.equal(await page.evaluate(() => document.getElementById('again').textContent),
                   'Watch again');
      assert.match(await page.evaluate(() => document.getElementById('shipped').href),
                   /\/index\.html$/);
    } finally {
      await page.closeAll();
    }
  });
});

describe('a run played in the browser', () => {
  it('is offered as a replay when the game is over, which plays the same natively and here',
     async () => {
       const page = await openOn(COLLISION, '', {}, `(${watchOffers})();`);
       let replay;
       let played;
       try {
         await h.waitPhase(page, 'playing', 60000);
         await page.keyboard.down('ArrowLeft');
         // Held until the game has recorded a frame steered left (it writes
         // each frame as it plays it) and an enemy has come on screen.
         try {
           await page.waitForFunction(() => /^frame \d+ 2$/m.test(
             window.Module.FS.readFile('/runs/run.replay', { encoding: 'utf8' })),
                                      { timeout: 30000, polling: 100 });
         } catch (error) {
           const recorded = await page.evaluate(() => window.Module.FS.readFile(
             '/runs/run.replay', { encoding: 'utf8' }).split('\n').slice(-5).join('\n'));
           throw new Error(`no frame steered left recorded in 30 s with the left arrow held; ` +
                           `the recording ends:\n${recorded}`);
         }
         await h.waitLine(page, /^Control:: enemy on screen, time: \d+$/, { timeout: 30000 });
         await page.keyboard.up('ArrowLeft');
         await page.keyboard.press('Escape');
         await h.waitPhase(page, 'over', 60000);
         played = await h.logLines(page);
         const offer = await page.evaluate(async () => {
           const link = document.getElementById('save-replay');
           return { hidden: link.hidden, name: link.download,
                    text: await window.jogoOffered.get(link.href).text() };
         });
         assert.equal(offer.hidden, false);
         assert.match(offer.name, /^Jogo-\d{8}-\d{6}\.replay$/);
         replay = offer.text;
       } finally {
         await page.closeAll();
       }
       assert.match(replay, /^jogo-replay 1\n/);
       assert.match(replay, /^frame \d+ 2$/m, 'no frame steered left');
       const frames = replay.match(/^frame /gm).length;
       assert.match(replay, new RegExp(`\\nend ${frames}\\n$`));

       // Natively: the same lines, the game's own included.
       if (!noNative) {
         const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'jogo-replay-'));
         try {
           const file = path.join(scratch, 'web.replay');
           fs.writeFileSync(file, replay);
           const native = nativeVerify(file, COLLISION.stage);
           assert.equal(native.status, 0, native.errors.join('\n'));
           assert.deepEqual(native.lines.slice(0, -1), withoutWindow(played));
         } finally {
           fs.rmSync(scratch, { recursive: true, force: true });
         }
       }

       // Here again, in the window.
       const again = await openOn(COLLISION, '?replay=runs/web.replay', { 'runs/web.replay': replay });
       try {
         await h.waitPhase(again, 'over', 90000);
         const { lines, summary } = await playedLines(again);
         assert.match(summary, new RegExp(`^Replay:: web\\.replay: ${frames} frames, ` +
                                          '\\d+ lines as recorded$'));
         assert.deepEqual(lines, played);
         // A replay is not offered again as a run of its own.
         assert.equal(await again.evaluate(() => document.getElementById('save-replay').hidden),
                      true);
       } finally {
         await again.closeAll();
       }
     });
});

describe('a replay that cannot play here', () => {
  const cases = [
    { name: 'a run of another stage',
      query: '?replay=runs/other.replay', extra: { 'runs/other.replay': RUNS[0].replay },
      heading: 'The replay stopped',
      line: /^jogo: other\.replay: line \d+: recorded on another stage: data\/\S+ differs/ },
    { name: 'bytes that are no replay, verified',
      query: '?replay=runs/bad.replay&verify', extra: { 'runs/bad.replay': 'hello\n' },
      heading: 'The replay does not play the same here', line: /^jogo: bad\.replay: line 1: / },
    { name: 'a replay on another site',
      query: '?replay=http://example.invalid/x.replay', extra: {},
      heading: 'The replay could not be opened',
      line: /^http:\/\/example\.invalid\/x\.replay: only a replay on this site can be opened/ },
    { name: 'a replay that is not there',
      query: '?replay=runs/missing.replay', extra: {},
      heading: 'The replay could not be opened',
      line: /^Could not download runs\/missing\.replay: 404/ },
  ];
  for (const c of cases) {
    it(`says why for ${c.name}`, async () => {
      const extra = {};
      for (const [file, body] of Object.entries(c.extra)) {
        extra[file] = body.startsWith('/') ? fs.readFileSync(body) : body;
      }
      const page = await openOn(COLLISION, c.query, extra);
      try {
        const shown = await h.waitPhase(page, 'failed', 60000);
        assert.match(shown, new RegExp(c.heading));
        const error = await page.evaluate(() => document.getElementById('error').textContent);
        assert.match(error.split('\n')[0], c.line);
        assert.match(await page.evaluate(() => document.getElementById('shipped').textContent),
                     /Play the stage/);
        assert.deepEqual(h.pageErrors(page), []);
      } finally {
        await page.closeAll();
      }
    });
  }
});
