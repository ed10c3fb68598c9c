// The page's worker: the viewer's core (quilmo-core.js) runs here, so that
// the page stays painted and takes clicks while a load walks a large file.
// Operations come in as messages and run one after the other, in order, as
// the window runs its events; after each, and every 50 ms of a load, the
// state and the canvas's pixels go back to the page.
'use strict';
importScripts('quilmo-core.js');

const OPERATIONS = {
  init: 0, choose: 1, load: 2, next: 3, prev: 4, show: 5, clear: 6,
  magnif: 7, right: 8, left: 9, up: 10, down: 11, reset: 12,
};

const files = new Map();
let core = null;
const waiting = [];

function snapshot() {
  const state = JSON.parse(core.UTF8ToString(core._quilmo_state()));
  state.memory = core.HEAPU8.length;  // the core's whole memory, in bytes
  const width = core._quilmo_canvas_width();
  const at = core._quilmo_pixels();
  const pixels = at === 0 ? null : core.HEAPU8.slice(at, at + width * width * 4);
  return { state, width, pixels };
}

function post(type, extra) {
  const shot = snapshot();
  const message = Object.assign({ type }, extra, shot);
  self.postMessage(message, shot.pixels ? [shot.pixels.buffer] : []);
}

function run(step, text) {
  const size = core.lengthBytesUTF8(text) + 1;
  const at = core._malloc(size);
  core.stringToUTF8(text, at, size);
  core._quilmo_run(OPERATIONS[step], at);
  core._free(at);
  post('state', { step });
}

function handle(message) {
  switch (message.type) {
    case 'start':
      core._quilmo_start(message.scale, message.polygonLimit || 0);
      run('init', '');
      break;
    case 'files':
      for (const file of message.files) {
        files.set(file.name, file);
      }
      break;
    case 'op':
      run(message.step, message.text || '');
      break;
  }
}

self.onmessage = (event) => {
  if (core === null) {
    waiting.push(event.data);
  } else {
    handle(event.data);
  }
};

QuilmoCore({
  quilmoFiles: files,
  onLoadProgress: (walked, length) => {
    post('progress', { walked, length });
    return true;
  },
}).then((module) => {
  core = module;
  for (const message of waiting.splice(0)) {
    handle(message);
  }
});
