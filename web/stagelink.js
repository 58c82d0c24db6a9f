// A stage's link (index.html?stage=URL): the zip downloaded, from the page's
// site only, in parts, at most LIMITS.bytes of it; a download that stalls is
// given up. The shipped stage and a linked replay come the same way.
'use strict';

(function () {
  const { LIMITS, StageError, refuse, quoted, shownSource, refuseTooLarge } = self.jogoStages;

  const STALL_MS = 20000; // a download that sends nothing this long is given up

  // The bytes at `link` (relative to the page), from this site only: a link
  // never makes the page fetch from elsewhere. At most `limit` bytes; each
  // part reported to onProgress(bytes, total), total 0 when the server does
  // not say. Returns {url, parts}, the parts as they came (joined); a stage's
  // are joined in its worker: 64 MB copied at once would hold up the page.
  async function fetchBytes(link, onProgress, limit = LIMITS.bytes) {
    let url;
    try {
      url = new URL(link, location.href);
    } catch (error) {
      refuse(`${quoted(link)}: not a web address`);
    }
    const shown = shownSource(link);
    const elsewhere = (how = '') => refuse(`${shown}: ${how}only a stage on this site can be ` +
                                           'opened from a link');
    if (url.origin !== location.origin) {
      elsewhere();
    }
    // A server that stops sending is given up on, rather than leaving the
    // page on its loading bar for ever.
    const controller = new AbortController();
    let stalled = null;
    const watch = () => {
      clearTimeout(stalled);
      stalled = setTimeout(() => controller.abort(), STALL_MS);
    };
    const gaveUp = () => refuse(`Could not download ${shown}: the site sent nothing for ` +
                                `${STALL_MS / 1000} s`);
    const chunks = [];
    let size = 0;
    try {
      watch();
      let response;
      try {
        response = await fetch(url, { signal: controller.signal });
        // A redirect is followed only within the site: an open redirect on
        // it must not make a link to it a link to anywhere.
        if (response.url && new URL(response.url).origin !== location.origin) {
          controller.abort();
          elsewhere('it leads to another site; ');
        }
      } catch (error) {
        if (controller.signal.aborted) {
          gaveUp();
        }
        if (error instanceof StageError) {
          throw error;
        }
        refuse(`Could not download ${shown}: the site could not be reached`);
      }
      if (!response.ok) {
        // The status's words only when they are a few plain words.
        const words = /^[A-Za-z][A-Za-z -]{0,40}$/.test(response.statusText) ? response.statusText : '';
        refuse(`Could not download ${shown}: ${response.status} ${words}`.trim());
      }
      const declared = Number(response.headers.get('Content-Length'));
      if (declared > limit) {
        refuseTooLarge(link);
      }
      // Read as it comes, to stop at the limit whatever the server said.
      const reader = response.body.getReader();
      for (;;) {
        let part;
        try {
          watch();
          part = await reader.read();
        } catch (error) {
          if (controller.signal.aborted) {
            gaveUp();
          }
          refuse(`Could not download ${shown}: ${error.message}`);
        }
        if (part.done) {
          break;
        }
        size += part.value.length;
        if (size > limit) {
          reader.cancel();
          refuseTooLarge(link);
        }
        chunks.push(part.value);
        onProgress(size, declared || 0);
      }
    } finally {
      clearTimeout(stalled);
    }
    return { url, parts: chunks };
  }

  // A zip at `link`, as fetchBytes fetches it, in parts (openInWorker joins them).
  async function download(link, onProgress) {
    const { url, parts } = await fetchBytes(link, onProgress);
    let base = url.pathname.split('/').pop() || 'stage';
    try {
      base = decodeURIComponent(base);
    } catch (error) {
      // Shown as the address has it.
    }
    return { name: base.replace(/\.zip$/i, ''), source: base, zipParts: parts, url: url.href };
  }

  Object.assign(self.jogoStages, { fetchBytes, download });
})();
