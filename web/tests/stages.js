// Small stages of the tests' own, as files below data/: plain colours that a
// test can find on the canvas, and a background whose rows all differ so that
// a scroll shows as a shift.
'use strict';

const { encodePng, solidPng } = require('./png');

const COLOURS = {
  ship: [255, 0, 255, 255],
  shipBoom: [255, 0, 0, 255],
  enemy: [0, 0, 255, 255],
  enemyBoom: [255, 255, 0, 255],
};

// Grey level of background row y: no two nearby rows alike, no period.
function rowGrey(y) {
  return 20 + (Math.imul(y + 1, 2654435761) >>> 24) % 200;
}

function background(height) {
  return encodePng(800, height, (x, y) => {
    const v = rowGrey(y);
    return [v, v, v, 255];
  });
}

// A stage: a background `height` rows tall; a ship of `shipSize` [w, h]
// that explodes in one long frame; enemies (40x40) at the given times, each
// exploding in one long frame too.
function stage({ height = 2000, shipSize = [40, 30], enemies = [] } = {}) {
  const lines = ['data/img/bg.png', String(enemies.length)];
  for (const time of enemies) {
    lines.push(`data/npc.txt ${time} 0 0`);
  }
  return {
    'fase1.txt': lines.join('\n') + '\n',
    'pc_1.txt': '2\ndata/img/ship.png 2 100\ndata/img/ship_boom.png 5 60000\n',
    'npc.txt': 'straight none 0 none 1400 100 1\n2\n' +
               'data/img/enemy.png 2 100\ndata/img/enemy_boom.png 5 60000\n',
    'img/bg.png': background(height),
    'img/ship.png': solidPng(shipSize[0], shipSize[1], COLOURS.ship),
    'img/ship_boom.png': solidPng(shipSize[0], shipSize[1], COLOURS.shipBoom),
    'img/enemy.png': solidPng(40, 40, COLOURS.enemy),
    'img/enemy_boom.png': solidPng(40, 40, COLOURS.enemyBoom),
  };
}

// Which row of a `height`-row background (the stage's) the canvas's top row
// shows, from its left strip (x 0..149, where neither the centred ship nor an
// enemy ever is): each of its rows one grey, that of the background row it
// shows, so the pixels exactly as decoded. Null when the rows are not the
// background's; the greys seen go with it, to say so.
async function backgroundTop(page, height) {
  const greys = await page.evaluate(() => {
    const data = document.getElementById('canvas').getContext('2d')
                   .getImageData(0, 0, 150, 600).data;
    const rows = [];
    for (let y = 0; y < 600; y++) {
      const i = y * 150 * 4;
      const uniform = data.subarray(i, i + 150 * 4)
                        .every((v, k) => v === (k % 4 === 3 ? 255 : data[i]));
      rows.push(uniform ? data[i] : -1);
    }
    return rows;
  });
  for (let top = 0; top <= height - 600; top++) {
    if (greys.every((g, y) => g === rowGrey(top + y))) {
      return { top, greys };
    }
  }
  return { top: null, greys };
}

module.exports = { COLOURS, backgroundTop, stage, rowGrey };
