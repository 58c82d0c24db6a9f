// The tests' web server: folders to serve, each a site (the built page with
// the shipped data, or with a data package of a test's own), with what a
// test asks of a site's network (a pace, a slow link, a held file, gzip).
'use strict';

const { execFileSync } = require('child_process');
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const zlib = require('zlib');

const SOURCE_DIR = path.resolve(__dirname, '..', '..');
const WEB_DIR = path.resolve(process.env.JOGO_WEB_DIR || path.join(SOURCE_DIR, 'build', 'web'));
const PACK_DATA = path.join(__dirname, '..', '..', 'tools', 'packdata.py');

// The test servers running, by their address, so that a WebDriver page's
// scripts can be put into the pages its site serves.
const SERVERS = new Map();

// The site's files as `make web` lists them (sitefiles.js) in the build
// folder `from`: the page and the game, and the data package apart; read
// when a site is first made, so a test of the harness alone needs no build.
// Each build by its own list: a benchmark's baseline may hold other files.
// jogo-data.js is how builds before jogo-data.json loaded their package (a
// baseline may be one).
const siteFiles = new Map(); // build folder -> its files
function builtSiteFiles(from) {
  if (!siteFiles.has(from)) {
    const list = path.join(from, 'sitefiles.js');
    if (!fs.existsSync(list)) {
      throw new Error(`no ${list}: build the page first (make web)`);
    }
    const built = require(list);
    siteFiles.set(from, { game: built.game, data: [...built.data, 'jogo-data.js'] });
  }
  return siteFiles.get(from);
}

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.png': 'image/png',
  '.webmanifest': 'application/manifest+json',
  '.json': 'application/json',
};

// A folder of sites, one per test, served at http://127.0.0.1:PORT/NAME/.
class Server {
  constructor() {
    this.root = fs.mkdtempSync(path.join(os.tmpdir(), 'jogo-web-'));
    this.sites = 0;
    this.injections = new Map(); // site name -> script put first into its HTML
    this.paces = new Map(); // site name -> bytes a second it sends at most
    this.links = new Map(); // site name -> the one slow link all its responses share
    this.gzipSites = new Set(); // sites whose files go out gzip-compressed when asked
    this.gzipped = new Map(); // file -> { mtimeMs, body } compressed once
    this.sent = new Map(); // site name -> [[file, bytes as sent], ...]
    this.holds = new Map(); // 'site/file' -> the hold on that file (hold())
    this.redirects = new Map(); // 'site/file' -> where a request for it is sent (redirect())
    this.corsSites = new Set(); // sites whose files any site's page may fetch
    this.server = http.createServer((request, response) => this.serve(request, response));
  }

  async start() {
    await new Promise((resolve) => this.server.listen(0, '127.0.0.1', resolve));
    this.base = `http://127.0.0.1:${this.server.address().port}`;
    SERVERS.set(this.base, this);
  }

  // The site's HTML with `source` run first, before any script of its own.
  inject(site, source) {
    this.injections.set(site, source);
  }

  // What the site sent, each response's body as it went out (compressed when
  // it was): { bytes, files: [[name below the site, bytes], ...] }.
  served(site) {
    const files = this.sent.get(site) || [];
    return { bytes: files.reduce((sum, [, bytes]) => sum + bytes, 0), files };
  }

  // The file's body gzip-compressed (level 9: a server's precompressed copy).
  gzipOf(file, body) {
    const mtimeMs = fs.statSync(file).mtimeMs;
    const kept = this.gzipped.get(file);
    if (kept && kept.mtimeMs === mtimeMs) {
      return kept.body;
    }
    const packed = zlib.gzipSync(body, { level: 9 });
    this.gzipped.set(file, { mtimeMs, body: packed });
    return packed;
  }

  // The site behind one slow link, as a phone's network: each response waits
  // `latency` ms (a round trip) before it starts, then all the site's
  // responses under way share `bytesPerSecond`, whoever asked (the page, its
  // workers, its service worker).
  link(site, { bytesPerSecond, latency = 0 }) {
    this.links.set(site, { bytesPerSecond, latency, sending: [], timer: null });
  }

  // Sends `body` over the site's link (link()), a twentieth of a second's
  // bytes every 50 ms shared evenly among the responses under way.
  sendOverLink(link, response, body) {
    setTimeout(() => {
      link.sending.push({ response, body, sent: 0 });
      if (link.timer) {
        return;
      }
      const tick = () => {
        let budget = link.bytesPerSecond / 20;
        link.sending = link.sending.filter((s) => !s.response.destroyed);
        while (budget >= 1 && link.sending.length > 0) {
          const share = Math.max(1, Math.floor(budget / link.sending.length));
          for (const s of link.sending) {
            const end = Math.min(s.body.length, s.sent + share);
            s.response.write(s.body.subarray(s.sent, end));
            budget -= end - s.sent;
            s.sent = end;
            if (s.sent === s.body.length) {
              s.response.end();
            }
          }
          link.sending = link.sending.filter((s) => s.sent < s.body.length);
        }
        link.timer = link.sending.length > 0 ? setTimeout(tick, 50) : null;
      };
      link.timer = setTimeout(tick, 0);
    }, link.latency);
  }

  // Holds the site's `file` (its name below the site) part way: each
  // response for it sends its first `bytes` (half the body unless said),
  // then waits until `release()`, whatever the machine's speed. `sent` resolves
  // when the first part of a response has gone out. A server that stops ends
  // what it holds.
  hold(site, file, { bytes } = {}) {
    let release;
    const released = new Promise((resolve) => {
      release = resolve;
    });
    let sent;
    const hold = { bytes, released, sent: new Promise((resolve) => {
      sent = resolve;
    }) };
    hold.markSent = sent;
    this.holds.set(`${site}/${file}`, hold);
    return { release: () => release(), sent: hold.sent };
  }

  // A request for the site's `file` (its name below the site) answered with
  // a redirect (302) to `location`, an address of this site or any other.
  redirect(site, file, location) {
    this.redirects.set(`${site}/${file}`, location);
  }

  // The site's files sent to a page of any site that asks (CORS), as a site
  // that shares its files would.
  shareWithAnySite(site) {
    this.corsSites.add(site);
  }

  // The site's files sent at `bytesPerSecond` at most, each on its own (what
  // Chromium's network emulation does, for the engines without one).
  pace(site, bytesPerSecond) {
    this.paces.set(site, bytesPerSecond);
  }

  serve(request, response) {
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    const file = path.join(this.root, path.normalize(name));
    if (!file.startsWith(this.root + path.sep)) {
      response.writeHead(403).end();
      return;
    }
    const redirect = this.redirects.get(name.slice(1));
    if (redirect) {
      response.writeHead(302, { Location: redirect, 'Cache-Control': 'no-store' }).end();
      return;
    }
    fs.readFile(file, (error, body) => {
      if (error) {
        response.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found');
        return;
      }
      const site = name.split('/')[1];
      const injected = this.injections.get(site);
      if (injected && path.extname(file) === '.html') {
        body = Buffer.from(body.toString('utf8').replace(
          /<head>/i, () => `<head><script>${injected.replace(/<\/script/gi, '<\\/script')}</script>`));
      }
      const headers = {
        'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
        'Cache-Control': 'no-store',
      };
      if (this.corsSites.has(site)) {
        headers['Access-Control-Allow-Origin'] = '*';
      }
      if (this.gzipSites.has(site) && /\bgzip\b/.test(request.headers['accept-encoding'] || '')) {
        body = injected ? zlib.gzipSync(body, { level: 9 }) : this.gzipOf(file, body);
        headers['Content-Encoding'] = 'gzip';
        headers.Vary = 'Accept-Encoding';
      }
      headers['Content-Length'] = body.length;
      response.writeHead(200, headers);
      if (!this.sent.has(site)) {
        this.sent.set(site, []);
      }
      this.sent.get(site).push([name.slice(site.length + 2), body.length]);
      const hold = this.holds.get(name.slice(1));
      if (hold) {
        const part = Math.min(body.length, hold.bytes === undefined ? body.length >> 1
                                                                    : hold.bytes);
        response.write(body.subarray(0, part), () => hold.markSent());
        hold.released.then(() => {
          if (!response.destroyed) {
            response.end(body.subarray(part));
          }
        });
        return;
      }
      const link = this.links.get(site);
      if (link) {
        this.sendOverLink(link, response, body);
        return;
      }
      const pace = this.paces.get(site);
      if (!pace) {
        response.end(body);
        return;
      }
      // A twentieth of a second's bytes every 50 ms.
      const step = Math.max(1, Math.floor(pace / 20));
      let sent = 0;
      const send = () => {
        if (response.destroyed) {
          return;
        }
        const end = Math.min(body.length, sent + step);
        response.write(body.subarray(sent, end));
        sent = end;
        if (sent < body.length) {
          setTimeout(send, 50);
        } else {
          response.end();
        }
      };
      send();
    });
  }

  // A new site with the built game and, unless `data` says otherwise, the
  // shipped data package. `data` is either null (no data package at all) or
  // an object of files below data/ ({'fase1.txt': text, 'img/a.png': bytes}),
  // packed the way the build packs data/. `without` names built files the
  // site leaves out; `extra` holds more files to serve ({'stage.zip': bytes});
  // `from` is the built page's folder (WEB_DIR unless said); `gzip` sends its
  // files gzip-compressed to a browser that asks, as a web server would.
  // Returns the page's address.
  site(data, { without = [], extra = {}, from = WEB_DIR, gzip = false } = {}) {
    const name = `site${++this.sites}`;
    if (gzip) {
      this.gzipSites.add(name);
    }
    const dir = path.join(this.root, name);
    fs.mkdirSync(dir);
    const { game, data: dataFiles } = builtSiteFiles(from);
    for (const file of game.filter((f) => !without.includes(f))) {
      fs.mkdirSync(path.dirname(path.join(dir, file)), { recursive: true });
      fs.symlinkSync(path.join(from, file), path.join(dir, file));
    }
    if (data === undefined) {
      for (const file of dataFiles.filter((f) => fs.existsSync(path.join(from, f)))) {
        fs.symlinkSync(path.join(from, file), path.join(dir, file));
      }
    } else if (data !== null) {
      packData(data, dir);
    }
    for (const [file, body] of Object.entries(extra)) {
      fs.mkdirSync(path.dirname(path.join(dir, file)), { recursive: true });
      fs.writeFileSync(path.join(dir, file), body);
    }
    return `${this.base}/${name}/index.html`;
  }

  // Stops answering at once, as a server that went away: its port refuses.
  async halt() {
    if (this.server.listening) {
      const closed = new Promise((resolve) => this.server.close(resolve));
      this.server.closeAllConnections();
      await closed;
    }
  }

  async stop() {
    SERVERS.delete(this.base);
    await this.halt();
    fs.rmSync(this.root, { recursive: true, force: true });
  }
}

// Writes `files` under a scratch data/ and packs it into dir/jogo.data and
// dir/jogo-data.json, like the shipped package.
function packData(files, dir) {
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'jogo-data-'));
  try {
    for (const [name, body] of Object.entries(files)) {
      const file = path.join(scratch, 'data', name);
      fs.mkdirSync(path.dirname(file), { recursive: true });
      fs.writeFileSync(file, body);
    }
    execFileSync('python3', [PACK_DATA, path.join(scratch, 'data'), dir],
                 { stdio: ['ignore', 'ignore', 'pipe'] });
  } finally {
    fs.rmSync(scratch, { recursive: true, force: true });
  }
}
module.exports = { SOURCE_DIR, WEB_DIR, SERVERS, Server, packData };
