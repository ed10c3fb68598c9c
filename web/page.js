// The window quilmo11 on a page: its controls at their places in twips, each
// event sent to the core in the worker (worker.js) in order, and the state
// that comes back shown in the same fields. The drive and directory lists
// give way to a file chooser and a drop zone.
'use strict';

const TWIPS_PER_PIXEL = 15;

// Name, kind, caption, left, top, width, height (twips), font points, class.
const CONTROLS = [
  ['Command1', 'button', 'EXIT', 9840, 8400, 1095, 495, 12, 'window'],
  ['Command2', 'button', 'Next Poly', 5760, 8400, 1455, 495, 12, 'disabled'],
  ['Command3', 'button', 'Magnif >', 7560, 8400, 1215, 495, 12, ''],
  ['Command4', 'button', 'Clear', 240, 8400, 975, 495, 12, ''],
  ['Command5', 'button', 'Prev. Poly', 4080, 8400, 1455, 495, 12, 'disabled'],
  ['Command6', 'button', '< Show', 2520, 8400, 1215, 495, 12, 'disabled'],
  ['Command7', 'button', 'R', 9360, 6960, 615, 495, 13.5, 'window'],
  ['Command8', 'button', 'L', 7440, 6960, 615, 495, 13.5, 'window'],
  ['Command9', 'button', 'U', 8400, 6360, 615, 495, 13.5, 'window'],
  ['Command10', 'button', 'D', 8400, 7560, 615, 495, 13.5, 'window'],
  ['Command11', 'button', 'RST CTR', 10200, 6840, 735, 735, 12, 'window'],
  ['Label1', 'field', '', 7800, 4800, 2775, 255, 8.25, ''],
  ['Label2', 'field', '', 1320, 240, 855, 375, 12, ''],
  ['Label3', 'field', '', 3840, 240, 855, 375, 12, ''],
  ['Label4', 'field', '', 9000, 8400, 615, 495, 18, ''],
  ['Label5', 'caption', 'No. Poly =', 120, 240, 1215, 375, 12, ''],
  ['Label6', 'caption', 'Addr. Poly =', 2400, 240, 1455, 375, 12, ''],
  ['Label7', 'field', '', 6360, 240, 855, 375, 12, ''],
  ['Label8', 'caption', 'Addr. Pts. =', 4920, 240, 1455, 375, 12, ''],
  ['Label9', 'caption', 'Poly #', 1440, 8880, 975, 375, 13.5, 'gray'],
  ['Label10', 'caption', 'Color =', 7560, 5280, 975, 375, 12, ''],
  ['Label11', 'field', '', 8520, 5280, 2175, 375, 12, ''],
  ['Label12', 'caption', 'Color Addr. =', 7560, 5640, 1695, 375, 12, ''],
  ['Label13', 'field', '', 9240, 5640, 1455, 375, 12, ''],
  ['Label14', 'field', '', 8400, 6960, 855, 255, 12, ''],
  ['Label15', 'field', '', 8400, 7200, 855, 255, 12, ''],
  ['Label16', 'caption', 'X=', 8160, 6960, 255, 255, 12, ''],
  ['Label17', 'caption', 'Y=', 8160, 7200, 255, 255, 12, ''],
  ['Label18', 'caption', 'Move Center:', 7440, 6360, 855, 495, 9.75, 'gray'],
  ['Text1', 'text', '', 1440, 8400, 855, 495, 12, ''],
  ['File1', 'list', '', 7800, 2280, 2775, 2400, 8.25, ''],
  ['Picture1', 'canvas', '', 120, 840, 7095, 7095, 0, ''],
  // Where the drive and directory lists stand in the window.
  ['dropZone', 'chooser', '', 7800, 240, 2775, 1860, 8.25, ''],
];

// Name, from x, from y, to x, to y (twips).
const LINES = [
  ['Line1', 10080, 6240, 7320, 6240],
  ['Line2', 7320, 8160, 7320, 6240],
  ['Line3', 10080, 6240, 10080, 8160],
  ['Line4', 7320, 8160, 10080, 8160],
  ['Line5', 7200, 4440, 7440, 4440],
  ['Line6', 3720, 7920, 3720, 8160],
];

// The button of each operation.
const BUTTONS = {
  Command2: 'next', Command3: 'magnif', Command4: 'clear', Command5: 'prev',
  Command6: 'show', Command7: 'right', Command8: 'left', Command9: 'up',
  Command10: 'down', Command11: 'reset',
};

const px = (twips) => `${twips / TWIPS_PER_PIXEL}px`;
// The window's pixel size of a font of that many points.
const fontPixels = (points) => `${Math.floor(points * 96 / 72 + 1e-9)}px`;

const windowElement = document.getElementById('quilmo11');
const controls = {};

function createControls() {
  for (const [name, kind, caption, left, top, width, height, points, look] of CONTROLS) {
    let element;
    switch (kind) {
      case 'button':
        element = document.createElement('button');
        element.type = 'button';
        element.textContent = caption;
        if (look === 'disabled') element.disabled = true;
        if (look === 'window') element.classList.add('window');
        break;
      case 'field':
      case 'caption':
        element = document.createElement('div');
        element.className = kind;
        if (kind === 'caption') {
          // In a span, which squeezes the face where the window does.
          const words = document.createElement('span');
          words.textContent = caption;
          element.append(words);
        }
        if (look === 'gray') element.classList.add('gray');
        break;
      case 'text':
        element = document.createElement('input');
        element.type = 'text';
        element.autocomplete = 'off';
        break;
      case 'list':
        element = document.createElement('select');
        element.size = 2;  // a list box, not a drop-down
        element.setAttribute('aria-label', 'Model files');
        break;
      case 'canvas':
        element = document.createElement('canvas');
        break;
      case 'chooser': {
        element = document.createElement('div');
        const input = document.createElement('input');
        input.type = 'file';
        input.id = 'fileChooser';
        input.multiple = true;
        input.accept = '.mdl,.MDL';
        const hint = document.createElement('div');
        hint.textContent = 'Choose model files, or drop them onto the page.';
        element.append(input, hint);
        break;
      }
    }
    element.id = name;
    Object.assign(element.style, {
      left: px(left), top: px(top), width: px(width), height: px(height),
    });
    if (points > 0) element.style.fontSize = fontPixels(points);
    windowElement.append(element);
    controls[name] = element;
  }
  for (const [name, fromX, fromY, toX, toY] of LINES) {
    const line = document.createElement('div');
    line.id = name;
    line.className = 'line';
    Object.assign(line.style, {
      left: px(Math.min(fromX, toX)), top: px(Math.min(fromY, toY)),
      width: fromY === toY ? px(Math.abs(toX - fromX)) : '1px',
      height: fromX === toX ? px(Math.abs(toY - fromY)) : '1px',
    });
    windowElement.append(line);
  }
}

// Where "MS Sans Serif" is missing, the window draws its captions in DejaVu
// Sans Bold squeezed to three quarters of its width, narrower than DejaVu
// Sans Condensed, so that each fits before the field beside it; the page
// squeezes them alike.
function faceMissing(face) {
  const context = document.createElement('canvas').getContext('2d');
  const width = (font) => {
    context.font = font;
    return context.measureText('Addr. Pts. =').width;
  };
  return width(`bold 16px "${face}", monospace`) === width('bold 16px monospace');
}
if (faceMissing('MS Sans Serif')) windowElement.classList.add('squeezed');
createControls();
const picture = controls.Picture1;
const fileList = controls.File1;
const text1 = controls.Text1;
const message = document.getElementById('message');
const progress = document.getElementById('progress');
const mute = document.getElementById('mute');

// --- The beeps: 50 at the end of every load and recall, unless muted.
mute.checked = localStorage.getItem('quilmo-mute') === '1';
mute.addEventListener('change', () => localStorage.setItem('quilmo-mute', mute.checked ? '1' : '0'));
let audio = null;
const beepsHeard = [];  // the number of beeps of each operation that sounded
function beep(count) {
  if (count === 0 || mute.checked) return;
  beepsHeard.push(count);
  try {
    audio = audio || new AudioContext();
    const start = audio.currentTime;
    for (let k = 0; k < count; k++) {
      const tone = audio.createOscillator();
      const gain = audio.createGain();
      tone.type = 'square';
      tone.frequency.value = 880;
      gain.gain.value = 0.05;
      tone.connect(gain).connect(audio.destination);
      tone.start(start + k * 0.03);
      tone.stop(start + k * 0.03 + 0.02);
    }
  } catch (error) {
    // No sound here: the page works on.
  }
}

// --- The worker and what it sends back.
const worker = new Worker('worker.js');
let running = 0;     // operations sent and not yet answered
let lastText1 = '';  // what the core wrote into the number box last
const states = [];   // every state, for those who look (the tests)
window.quilmoStates = states;
window.quilmoIdle = () => running === 0;

function paint(width, pixels) {
  if (!pixels) return;
  if (picture.width !== width) {
    picture.width = width;
    picture.height = width;
  }
  const image = new ImageData(new Uint8ClampedArray(pixels.buffer), width, width);
  picture.getContext('2d').putImageData(image, 0, 0);
}

function showFields(state) {
  for (const [name, text] of Object.entries(state.fields)) {
    if (name === 'Text1') {
      if (text !== lastText1) {
        text1.value = text;
        lastText1 = text;
      }
    } else {
      controls[name].textContent = text;
      controls[name].title = text;
    }
  }
  for (const name of ['Command2', 'Command5', 'Command6']) {
    controls[name].disabled = !state.navigation_enabled;
  }
}

function showMessage(text) {
  document.getElementById('messageText').textContent = text;
  message.hidden = false;
  document.getElementById('messageOk').focus();
}
document.getElementById('messageOk').addEventListener('click', () => {
  message.hidden = true;
  fileList.focus();
});

worker.onmessage = (event) => {
  const data = event.data;
  showFields(data.state);
  paint(data.width, data.pixels);
  if (data.type === 'progress') {
    window.quilmoProgress = (window.quilmoProgress || 0) + 1;
    progress.textContent = `${Math.floor(100 * data.walked / Math.max(data.length, 1))} % searched, ` +
        `${data.state.count} polygons`;
    return;
  }
  running -= 1;
  document.body.style.cursor = running > 0 ? 'progress' : '';
  if (data.step === 'load') progress.textContent = '';
  states.push(Object.assign({ step: data.step }, data.state));
  beep(data.state.beeps);
  if (data.state.error) showMessage(data.state.error);
  if (data.state.limit) showMessage(data.state.limit);
};

function send(step, text) {
  running += 1;
  document.body.style.cursor = 'progress';
  worker.postMessage({ type: 'op', step, text });
}

worker.postMessage({ type: 'start', scale: window.devicePixelRatio || 1 });
running += 1;
Object.assign(picture.style, { width: px(7095), height: px(7095) });

// --- File1: the model files chosen or dropped, in the window's order.
const collator = new Intl.Collator('en', { sensitivity: 'accent' });
const listed = new Map();
const isModelFile = (name) => /\.mdl$/i.test(name) && !name.startsWith('.');

function addFiles(fileArray) {
  const chosen = fileArray.filter((file) => isModelFile(file.name));
  if (chosen.length === 0) return;
  worker.postMessage({ type: 'files', files: chosen });
  for (const file of chosen) listed.set(file.name, file);
  const selected = fileList.value;
  const names = [...listed.keys()].sort(collator.compare);
  fileList.replaceChildren(...names.map((name) => new Option(name, name)));
  fileList.value = selected;
}

document.getElementById('fileChooser').addEventListener('change', (event) => {
  addFiles([...event.target.files]);
  event.target.value = '';
});
document.addEventListener('dragover', (event) => {
  event.preventDefault();
  windowElement.classList.add('dragging');
});
document.addEventListener('dragleave', () => windowElement.classList.remove('dragging'));
document.addEventListener('drop', (event) => {
  event.preventDefault();
  windowElement.classList.remove('dragging');
  addFiles([...event.dataTransfer.files]);
});

// A click on a name chooses it; keys that move the choice choose the name
// they land on; a double-click or Enter loads the file chosen.
let chosenName = null;
function choose() {
  if (fileList.value === '') return;
  chosenName = fileList.value;
  send('choose', chosenName);
}
fileList.addEventListener('click', (event) => {
  if (event.target instanceof HTMLOptionElement) choose();
});
fileList.addEventListener('keyup', (event) => {
  if (['ArrowUp', 'ArrowDown', 'Home', 'End', 'PageUp', 'PageDown'].includes(event.key) &&
      fileList.value !== chosenName) {
    choose();
  }
});
fileList.addEventListener('dblclick', () => send('load'));
fileList.addEventListener('keydown', (event) => {
  if (event.key === 'Enter') {
    event.preventDefault();
    send('load');
  }
});

for (const [name, step] of Object.entries(BUTTONS)) {
  controls[name].addEventListener('click', () => send(step, step === 'show' ? text1.value : ''));
}
// EXIT ends the viewer, and a load with it, where it is.
controls.Command1.addEventListener('click', () => {
  worker.terminate();
  for (const element of windowElement.querySelectorAll('button, input, select')) {
    element.disabled = true;
  }
  document.body.style.cursor = '';
  window.close();
});
fileList.focus();
