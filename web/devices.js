// The page on every device: how to play in one line, the touch controls of a
// phone or tablet (they press the game's own keys), fullscreen, and the
// service worker that keeps the game playable offline. page.js runs the game;
// this file only listens to it (the body's data-phase, its log lines) and
// hands it keys.
'use strict';

(function () {
  const canvas = document.getElementById('canvas');
  const root = document.documentElement;

  // A finger is the main pointer, or the only one there is.
  const touch = matchMedia('(pointer: coarse)').matches ||
                (!matchMedia('(pointer: fine)').matches &&
                 ('ontouchstart' in window || navigator.maxTouchPoints > 0));
  root.classList.toggle('touch', touch);

  function element(tag, props, parent) {
    const node = Object.assign(document.createElement(tag), props);
    parent.appendChild(node);
    return node;
  }

  // --- Keys for the game ----------------------------------------------------
  // emscripten's SDL takes the DOM keyCode of the events on the canvas; the
  // events the page makes carry `fromPage` so that the fullscreen rule below
  // lets them through.
  const KEY = {
    up: { key: 'ArrowUp', code: 38 }, down: { key: 'ArrowDown', code: 40 },
    left: { key: 'ArrowLeft', code: 37 }, right: { key: 'ArrowRight', code: 39 },
    escape: { key: 'Escape', code: 27 },
  };
  function sendKey(type, which) {
    const event = new KeyboardEvent(type, { key: which.key, bubbles: true, cancelable: true });
    Object.defineProperty(event, 'keyCode', { value: which.code });
    Object.defineProperty(event, 'which', { value: which.code });
    event.fromPage = true;
    canvas.dispatchEvent(event);
  }

  function phase() {
    return document.body.dataset.phase;
  }

  // --- How to play ------------------------------------------------------------
  const help = element('p', { id: 'help' }, document.body);
  const HOW = touch ? 'Steer with the pad; End stops the game.'
                    : 'Arrow keys steer; Escape ends the game; F for fullscreen.';
  const AFTER_HIT = touch ? 'Ship lost: tap End to end the game.'
                          : 'Ship lost: press Escape to end the game.';
  const STAGE_OVER = touch ? 'Stage over! Tap End to play again or save the replay.'
                           : 'Stage over! Press Escape to play again or save the replay.';
  // A replay ends by itself.
  const REPLAY_OVER = 'Stage over.';
  const how = element('span', { textContent: HOW }, help);
  // An upright phone: the game is as wide as the screen, a third of its
  // height; sideways it is half as large again (CSS shows this upright only).
  if (touch) {
    element('span', { className: 'turn', textContent: ' Turn the phone sideways for a larger game.' },
            help);
  }
  window.addEventListener('jogo-ship-lost', function () {
    if (phase() === 'playing' && !help.classList.contains('stage-over')) {
      how.textContent = AFTER_HIT;
      help.classList.add('after-hit');
    }
  });
  // The stage's end: the ship flies off and the game waits for Escape, as it
  // always has; the page says what happened and how to play again.
  window.addEventListener('jogo-stage-ended', function () {
    how.textContent = window.jogoReplays.playing ? REPLAY_OVER : STAGE_OVER;
    help.classList.remove('after-hit');
    help.classList.add('stage-over');
  });

  // --- Touch controls ---------------------------------------------------------
  // A pad: each finger on it presses the arrows of its direction from the
  // pad's centre (eight ways, with a dead centre), and the keys held are those
  // of all fingers together, so two fingers can hold up and left as well as one
  // on the diagonal. The game sees exactly the keyboard's arrows.
  if (touch) {
    const controls = element('div', { id: 'touch' }, document.body);
    const pad = element('div', { id: 'pad' }, controls);
    pad.setAttribute('aria-label', 'Steering pad');
    for (const name of ['up', 'right', 'down', 'left']) {
      element('span', { className: 'arrow ' + name }, pad);
    }
    const end = element('button', { id: 'end', type: 'button', textContent: 'End' }, controls);

    const fingers = new Map(); // touch identifier -> its directions
    const held = new Set();
    function directions(t) {
      const box = pad.getBoundingClientRect();
      const dx = (t.clientX - (box.left + box.width / 2)) / (box.width / 2);
      const dy = (t.clientY - (box.top + box.height / 2)) / (box.height / 2);
      const out = new Set();
      if (Math.hypot(dx, dy) < 0.2) {
        return out;
      }
      // Within 67.5 degrees of an axis counts for it: diagonals press two.
      const angle = Math.atan2(dy, dx) * 180 / Math.PI; // 0 right, 90 down
      const near = (a) => Math.abs(((angle - a + 540) % 360) - 180) < 67.5;
      [['right', 0], ['down', 90], ['left', 180], ['up', 270]].forEach(function ([name, a]) {
        if (near(a)) {
          out.add(name);
        }
      });
      return out;
    }
    function update() {
      const want = new Set();
      fingers.forEach((set) => set.forEach((d) => want.add(d)));
      held.forEach(function (d) {
        if (!want.has(d)) {
          held.delete(d);
          sendKey('keyup', KEY[d]);
        }
      });
      want.forEach(function (d) {
        if (!held.has(d)) {
          held.add(d);
          sendKey('keydown', KEY[d]);
        }
      });
      pad.querySelectorAll('.arrow').forEach(function (arrow) {
        arrow.classList.toggle('on', held.has(arrow.classList[1]));
      });
    }
    function onTouch(event) {
      event.preventDefault();
      for (const t of event.changedTouches) {
        if (event.type === 'touchend' || event.type === 'touchcancel') {
          fingers.delete(t.identifier);
        } else {
          fingers.set(t.identifier, directions(t));
        }
      }
      update();
    }
    for (const type of ['touchstart', 'touchmove', 'touchend', 'touchcancel']) {
      pad.addEventListener(type, onTouch, { passive: false });
    }
    end.addEventListener('click', function () {
      if (phase() === 'playing' || phase() === 'loading') {
        sendKey('keydown', KEY.escape);
        sendKey('keyup', KEY.escape);
      }
    });
    // No long-press menus or double-tap zoom on the controls.
    controls.addEventListener('contextmenu', (event) => event.preventDefault());
  }

  // --- Fullscreen -------------------------------------------------------------
  // A button and the F key (the game ignores F). In fullscreen the browser
  // takes Escape to leave it; should it still hand the key to the page, the
  // page leaves fullscreen itself and the game does not see the key (nor its
  // release just after): leaving fullscreen never ends the game.
  if (document.fullscreenEnabled) {
    const button = element('button', { id: 'fullscreen', type: 'button',
                                        title: 'Fullscreen (F)' }, document.body);
    // Four corners, drawn: no font is sure to have a glyph for it.
    button.innerHTML = '<svg viewBox="0 0 16 16" width="18" height="18" fill="none" ' +
                       'stroke="currentColor" stroke-width="2"><path d="M1 5V1h4M11 1h4v4' +
                       'M15 11v4h-4M5 15H1v-4"/></svg>';
    button.setAttribute('aria-label', 'Fullscreen');
    const toggle = function () {
      if (document.fullscreenElement) {
        document.exitFullscreen().catch(function () {});
      } else {
        root.requestFullscreen().catch(function () {});
      }
      canvas.focus();
    };
    button.addEventListener('click', toggle);
    window.addEventListener('keydown', function (event) {
      if ((event.key === 'f' || event.key === 'F') && !event.ctrlKey && !event.metaKey &&
          !event.altKey && !event.fromPage && event.target.closest('input, textarea') === null) {
        toggle();
      }
    });

    let leftAt = -Infinity;
    let swallowUp = false;
    document.addEventListener('fullscreenchange', function () {
      if (!document.fullscreenElement) {
        leftAt = performance.now();
      }
    });
    window.addEventListener('keydown', function (event) {
      if (event.key === 'Escape' && !event.fromPage &&
          (document.fullscreenElement || performance.now() - leftAt < 500)) {
        event.stopPropagation();
        swallowUp = true;
        if (document.fullscreenElement) {
          document.exitFullscreen().catch(function () {});
        }
      }
    }, true);
    // The game ends on Escape's release too.
    window.addEventListener('keyup', function (event) {
      if (event.key === 'Escape' && !event.fromPage &&
          (swallowUp || document.fullscreenElement || performance.now() - leftAt < 500)) {
        event.stopPropagation();
        swallowUp = false;
      }
    }, true);
  }

  // --- Offline ----------------------------------------------------------------
  // The worker (sw.js) starts once the game plays, so that its first fetches
  // do not compete with the game's. A stage opened from a link is kept for
  // offline play by the page itself, once its check passed (stagestore.js).
  if ('serviceWorker' in navigator && location.protocol !== 'file:') {
    const start = function () {
      navigator.serviceWorker.register('sw.js').catch(function (error) {
        console.log('No offline play: ' + error);
      });
    };
    const watch = new MutationObserver(function () {
      if (phase() !== 'loading') {
        watch.disconnect();
        start();
      }
    });
    watch.observe(document.body, { attributes: true, attributeFilter: ['data-phase'] });
  }
})();
