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

module.exports = { COLOURS, stage, rowGrey };
