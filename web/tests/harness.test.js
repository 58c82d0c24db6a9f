// The harness the browser tests stand on, in the engine under test: what the
// test server sends (paced, compressed, with a page's own scripts), and what
// each engine's driver hands the tests (errors thrown into the page, keys,
// the window's size, a chosen file), each on a tiny page of its own.
'use strict';

const assert = require('assert/strict');
const fs = require('fs');
const http = require('http');
const path = require('path');
const zlib = require('zlib');
const { after, before, describe, it } = require('node:test');

const h = require('./harness');

const session = h.useBrowser({ before, after });

// A site serving `index` as its index.html instead of the game's page.
function tinySite(index) {
  return session.server.site(null, { without: ['index.html'], extra: { 'index.html': index } });
}

// GET `url` with `headers`: the status, the headers, the body as sent, and
// how long it took (ms).
function get(url, headers = {}) {
  return new Promise((resolve, reject) => {
    const start = Date.now();
    http.get(url, { headers }, (response) => {
      const parts = [];
      response.on('data', (part) => parts.push(part));
      response.on('end', () => resolve({ status: response.statusCode, headers: response.headers,
                                         body: Buffer.concat(parts), ms: Date.now() - start }));
    }).on('error', reject);
  });
}

describe('the test server', () => {
  it('sends gzip to a client that asks on a gzip site, and counts each body as it went out',
     async () => {
       const body = Buffer.from('jogo '.repeat(20000));
       const cases = [
         { name: 'gzip site, asked', gzip: true, ask: 'gzip, deflate', packed: true },
         { name: 'gzip site, not asked', gzip: true, ask: 'identity', packed: false },
         { name: 'plain site, asked', gzip: false, ask: 'gzip', packed: false },
       ];
       for (const c of cases) {
         const url = session.server.site(null, { extra: { 'words.txt': body }, gzip: c.gzip });
         const site = new URL(url).pathname.split('/')[1];
         const got = await get(new URL('words.txt', url).href, { 'Accept-Encoding': c.ask });
         assert.equal(got.status, 200, c.name);
         assert.equal(got.headers['content-encoding'], c.packed ? 'gzip' : undefined, c.name);
         assert.deepEqual(c.packed ? zlib.gunzipSync(got.body) : got.body, body, c.name);
         assert.deepEqual(session.server.served(site),
                          { bytes: got.body.length, files: [['words.txt', got.body.length]] },
                          c.name);
       }
     });

  it('paces a site to the rate asked, and no other site', async () => {
    const body = Buffer.alloc(60000, 7);
    const slow = session.server.site(null, { extra: { 'a.bin': body } });
    const fast = session.server.site(null, { extra: { 'a.bin': body } });
    session.server.pace(new URL(slow).pathname.split('/')[1], 100000);
    const paced = await get(new URL('a.bin', slow).href);
    const free = await get(new URL('a.bin', fast).href);
    assert.deepEqual(paced.body, body);
    // 60 KB at 100 KB/s: 0.6 s at the least, whatever the machine's load.
    assert.ok(paced.ms >= 500, `paced in ${paced.ms} ms`);
    assert.ok(free.ms < paced.ms, `unpaced in ${free.ms} ms, paced in ${paced.ms} ms`);
  });

  it('sends a linked site\'s responses over one link: a round trip each, the rate shared',
     async () => {
       const body = Buffer.alloc(50000, 3);
       const url = session.server.site(null, { extra: { 'a.bin': body, 'b.bin': body,
                                                        'tiny.txt': 'x' } });
       session.server.link(new URL(url).pathname.split('/')[1],
                           { bytesPerSecond: 100000, latency: 300 });
       const tiny = await get(new URL('tiny.txt', url).href);
       assert.equal(tiny.body.toString(), 'x');
       assert.ok(tiny.ms >= 290, `a byte in ${tiny.ms} ms, under the round trip`);
       // Alone, each would take 0.3 + 0.5 s; together 0.3 + 1 s.
       const both = await Promise.all(['a.bin', 'b.bin'].map((f) => get(new URL(f, url).href)));
       for (const got of both) {
         assert.deepEqual(got.body, body);
         assert.ok(got.ms >= 1200, `50 KB of 100 KB shared at 100 KB/s in ${got.ms} ms`);
       }
     });

  it('holds a file part way until the test lets it go, then sends the rest', async () => {
    const body = Buffer.from(Array.from({ length: 5000 }, (_, i) => i % 251));
    const url = session.server.site(null, { extra: { 'a.bin': body } });
    const site = new URL(url).pathname.split('/')[1];
    const cases = [{ name: 'half unless said', bytes: undefined, first: 2500 },
                   { name: 'as many bytes as said', bytes: 100, first: 100 },
                   { name: 'nothing', bytes: 0, first: 0 }];
    for (const c of cases) {
      const held = session.server.hold(site, 'a.bin', { bytes: c.bytes });
      const parts = [];
      let released = false;
      const got = new Promise((resolve, reject) => {
        http.get(new URL('a.bin', url).href, (response) => {
          response.on('data', (part) => parts.push([released, part]));
          response.on('end', resolve);
        }).on('error', reject);
      });
      await held.sent;
      // Whatever came before the release is the first part exactly.
      await new Promise((resolve) => setImmediate(resolve));
      released = true;
      held.release();
      await got;
      const before = Buffer.concat(parts.filter(([r]) => !r).map(([, p]) => p));
      assert.ok(before.length <= c.first, `${c.name}: ${before.length} bytes before the release`);
      assert.deepEqual(Buffer.concat(parts.map(([, p]) => p)), body, c.name);
    }
  });

  it('puts a site\'s own script first into its pages, and only its own', async () => {
    const page = '<!doctype html><html><head><title>t</title></head><body></body></html>';
    const mine = tinySite(page);
    const other = tinySite(page);
    session.server.inject(new URL(mine).pathname.split('/')[1], 'window.x = "</script>";');
    const got = (await get(mine)).body.toString();
    assert.match(got, /^<!doctype html><html><head><script>window\.x = "<\\\/script>";<\/script><title>/);
    assert.equal((await get(other)).body.toString(), page);
  });
});

describe(`the ${h.ENGINE} driver`, () => {
  // Chromium's CDP reports an error that the page took (preventDefault) all
  // the same, and the harness leaves it so. Firefox's BiDi reports a rejection
  // the page took too (the game's exit, which the page takes, would be one):
  // in Firefox, as in WebKit, the errors are read in the page (webdriver.js).
  it('reports the errors thrown into the page', async () => {
    const url = tinySite(`<!doctype html><html><head></head><body><script>
      addEventListener('unhandledrejection', (e) => {
        if (e.reason === 'taken') e.preventDefault();
      });
      addEventListener('error', (e) => {
        if (e.error && e.error.taken) e.preventDefault();
      });
    </script></body></html>`);
    const page = await h.openGame(session.browser, url);
    try {
      await page.evaluate(() => {
        setTimeout(() => {
          throw new Error('thrown');
        });
        setTimeout(() => {
          throw Object.assign(new Error('caught'), { taken: true });
        });
        Promise.reject(new Error('rejected'));
        Promise.reject('taken');
        // Thrown after all the others: once it is reported, so are they.
        setTimeout(() => setTimeout(() => {
          throw new Error('last');
        }));
      });
      const end = Date.now() + 20000;
      while (!h.pageErrors(page).some((e) => e.endsWith('last'))) {
        assert.ok(Date.now() < end, `the last error not reported in 20 s; reported: ` +
                                    JSON.stringify(h.pageErrors(page)));
        // Each command brings WebDriver's pages' reports back with it.
        await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 50)));
      }
      const errors = h.pageErrors(page);
      const expected = h.ENGINE === 'chromium' ? ['caught', 'last', 'rejected', 'taken', 'thrown']
                                               : ['last', 'rejected', 'thrown'];
      assert.deepEqual(expected.map((word) => errors.filter((e) => e.endsWith(word)).length),
                       expected.map(() => 1), JSON.stringify(errors));
      assert.equal(errors.length, expected.length, JSON.stringify(errors));
    } finally {
      await page.closeAll();
    }
  });

  it('passes keys to the page as a keyboard would, with their key codes', async () => {
    const url = tinySite(`<!doctype html><html><head></head><body><script>
      window.keys = [];
      for (const type of ['keydown', 'keyup']) {
        addEventListener(type, (e) => keys.push(\`\${type} \${e.key} \${e.keyCode}\`));
      }
    </script></body></html>`);
    const page = await h.openGame(session.browser, url);
    try {
      await page.keyboard.down('ArrowLeft');
      await page.keyboard.down('ArrowRight');
      await page.keyboard.up('ArrowLeft');
      await page.keyboard.up('ArrowRight');
      await page.keyboard.press('Escape');
      await page.keyboard.press('f');
      await page.waitForFunction(() => window.keys.length >= 8, { timeout: 20000 });
      assert.deepEqual(await page.evaluate(() => window.keys),
                       ['keydown ArrowLeft 37', 'keydown ArrowRight 39', 'keyup ArrowLeft 37',
                        'keyup ArrowRight 39', 'keydown Escape 27', 'keyup Escape 27',
                        'keydown f 70', 'keyup f 70']);
    } finally {
      await page.closeAll();
    }
  });

  it('opens a window of the size asked, and runs a watch before the page\'s scripts',
     async () => {
       const url = tinySite('<!doctype html><html><head><script>window.order.push("page")' +
                            '</script></head><body></body></html>');
       const page = await h.openGame(session.browser, url, {
         width: 640, height: 480, watch: () => {
           window.order = ['watch'];
         } });
       try {
         assert.deepEqual(await page.evaluate(() => [innerWidth, innerHeight]), [640, 480]);
         assert.deepEqual(await page.evaluate(() => window.order), ['watch', 'page']);
         await page.setViewport({ width: 800, height: 600 });
         assert.deepEqual(await page.evaluate(() => [innerWidth, innerHeight]), [800, 600]);
       } finally {
         await page.closeAll();
       }
     });

  it('keeps what a page shows: its screenshot, the game\'s lines, its console and state',
     async () => {
       const url = tinySite(`<!doctype html><html><head></head><body data-phase="playing">
         <div id="overlay">Over it</div><div id="log-lines"><div>first line</div>
         <div>second line</div></div>
         <script>console.log('said in the console');</script></body></html>`);
       const page = await h.openGame(session.browser, url);
       const dir = fs.mkdtempSync(path.join(session.server.root, 'evidence-'));
       try {
         await page.waitForFunction(() => document.readyState === 'complete', { timeout: 20000 });
         await page.evaluate(() => 0); // WebDriver's console comes back with a command
         await h.keepEvidence([page], dir);
         const png = fs.readFileSync(path.join(dir, 'screenshot.png'));
         assert.equal(png.subarray(1, 4).toString(), 'PNG');
         const read = (name) => fs.readFileSync(path.join(dir, name), 'utf8');
         assert.equal(read('game-lines.txt'), 'first line\nsecond line\n');
         assert.match(read('console.txt'), /said in the console/);
         assert.match(read('page.txt'), /^address: http:.*\nphase: playing\noverlay: Over it\n$/);
       } finally {
         await page.closeAll();
       }
     });

  it('hands a file input the file chosen when the page opens its chooser', async () => {
       const file = path.join(session.server.root, 'chosen.txt');
       fs.writeFileSync(file, 'the chosen one');
       const url = tinySite(`<!doctype html><html><head></head><body>
         <button id="open">Open</button><input id="input" type="file" hidden>
         <script>
           document.getElementById('open').onclick = () => document.getElementById('input').click();
           document.getElementById('input').onchange = async (e) => {
             window.chosen = [e.target.files[0].name, await e.target.files[0].text()];
           };
         </script></body></html>`);
       const page = await h.openGame(session.browser, url);
       try {
         const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('#open')]);
         await chooser.accept([file]);
         const chosen = await page.waitForFunction(() => window.chosen, { timeout: 20000 });
         assert.deepEqual(await chosen.jsonValue(), ['chosen.txt', 'the chosen one']);
       } finally {
         await page.closeAll();
       }
     });
});
