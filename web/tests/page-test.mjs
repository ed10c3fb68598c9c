// The page in a real browser: headless Chromium, driven by puppeteer-core,
// against the page's folder served on the loopback. After every step the
// page's fields equal those quilmo-cli replay prints for the same steps, and
// the canvas's pixels those of quilmo-cli render for the same view.
//
//   node web/tests/page-test.mjs PAGE_DIR QUILMO_CLI QUILMO_MODELGEN
import { execFileSync } from 'node:child_process';
import { createRequire } from 'node:module';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { serve } from './page-server.mjs';

const [pageDir, cli, modelgen] = process.argv.slice(2);
const require = createRequire(path.join(pageDir, '..', 'npm', 'node_modules', 'x.js'));
const puppeteer = require('puppeteer-core');
const here = path.dirname(new URL(import.meta.url).pathname);
const repo = path.resolve(here, '..', '..');

// The model files of the table, made here.
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'quilmo-page-'));
fs.copyFileSync(path.join(repo, 'docs', 'house.mdl'), path.join(work, 'house.mdl'));
execFileSync(modelgen, ['model', '256K', path.join(work, 'model.mdl')]);
execFileSync(modelgen, ['noise', '512K', path.join(work, 'noise.mdl'), '7']);
execFileSync(modelgen, ['amplified', '100K', path.join(work, 'amplified.mdl')]);
// Patterns at every place within the vector blocks of the byte searches, and
// at a last byte that ends no block.
execFileSync(modelgen, ['model', '100003', path.join(work, 'odd.mdl'), '5']);
execFileSync(modelgen, ['packed-records', '8197', path.join(work, 'packed.mdl')]);

function replay(steps) {
  let out;
  try {
    out = execFileSync(cli, ['replay', '-q', '--', ...steps], { cwd: work, encoding: 'utf8',
      stdio: ['ignore', 'pipe', 'ignore'], maxBuffer: 256 << 20 });
  } catch (error) {
    out = error.stdout;  // a step that reported an error: every line is still printed
  }
  return out.trim().split('\n').map((line) => JSON.parse(line));
}

function rendered(file, state, scale) {
  const png = path.join(work, 'render.png');
  execFileSync(cli, ['render', file, '-o', png, '-q', '--scale', String(scale),
    '--magnification', state.fields.Label4.trim(),
    '--center', `${state.fields.Label14.trim()},${state.fields.Label15.trim()}`], { cwd: work });
  return fs.readFileSync(png).toString('base64');
}

let passed = 0;
let failed = 0;
function check(ok, what) {
  if (ok) {
    passed += 1;
  } else {
    failed += 1;
    console.log(`FAILED: ${what}`);
  }
}

const server = await serve(path.resolve(pageDir));
const address = `http://127.0.0.1:${server.address().port}/`;
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'quilmo-chromium-'));
const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  headless: true,
  userDataDir: profile,
  args: [...(process.getuid() === 0 ? ['--no-sandbox'] : []), '--disable-gpu', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--autoplay-policy=no-user-gesture-required'],
});

// A page at that device pixel ratio; with a polygon limit, the worker is
// started with that lower limit, as the page never asks itself.
async function openPage(scale, polygonLimit) {
  const page = await browser.newPage();
  await page.setViewport({ width: 800, height: 700, deviceScaleFactor: scale });
  if (polygonLimit) {
    await page.evaluateOnNewDocument((limit) => {
      const post = Worker.prototype.postMessage;
      Worker.prototype.postMessage = function (message, ...rest) {
        const start = message && message.type === 'start';
        return post.call(this, start ? { ...message, polygonLimit: limit } : message, ...rest);
      };
    }, polygonLimit);
  }
  page.on('pageerror', (error) => check(false, `page error: ${error.message}`));
  await page.goto(address);
  await settled(page, 0);
  return page;
}

// The state once the page has run everything it was given after `before` states.
async function settled(page, before) {
  await page.waitForFunction((n) => window.quilmoIdle() && window.quilmoStates.length > n,
                             { timeout: 120000 }, before);
  return page.evaluate(() => window.quilmoStates[window.quilmoStates.length - 1]);
}
const statesSoFar = (page) => page.evaluate(() => window.quilmoStates.length);

// Runs a step and gives the state after it.
async function step(page, text) {
  const before = await statesSoFar(page);
  await runStep(page, text);
  return settled(page, before);
}

// What the page's state and replay's line hold alike.
const comparable = (state) => JSON.stringify({ fields: state.fields, count: state.count,
  current: state.current, navigation_enabled: state.navigation_enabled, beeps: state.beeps,
  error: state.error || null });

// Runs one step as a user does it on the page.
async function runStep(page, step) {
  const option = (name) => `#File1 option[value="${name}"]`;
  if (step.startsWith('choose=')) {
    await page.click(option(step.slice(7)));
  } else if (step === 'load') {
    const chosen = await page.$eval('#File1', (list) => list.value);
    if (chosen) {
      await page.click(option(chosen), { clickCount: 2 });
    } else {
      await page.focus('#File1');
      await page.keyboard.press('Enter');
    }
  } else if (step.startsWith('show=')) {
    await page.$eval('#Text1', (box, text) => { box.value = text; }, step.slice(5));
    await page.click('#Command6');
  } else {
    const buttons = { next: 'Command2', prev: 'Command5', clear: 'Command4', magnif: 'Command3',
      right: 'Command7', left: 'Command8', up: 'Command9', down: 'Command10', reset: 'Command11' };
    await page.click(`#${buttons[step]}`);
  }
}

async function canvasEquals(page, png) {
  return page.evaluate(async (data) => {
    const image = new Image();
    image.src = `data:image/png;base64,${data}`;
    await image.decode();
    const picture = document.getElementById('Picture1');
    if (image.width !== picture.width || image.height !== picture.height) return false;
    const scratch = new OffscreenCanvas(image.width, image.height);
    const context = scratch.getContext('2d');
    context.drawImage(image, 0, 0);
    const expected = context.getImageData(0, 0, image.width, image.height).data;
    const shown = picture.getContext('2d').getImageData(0, 0, image.width, image.height).data;
    return expected.every((value, k) => value === shown[k]);
  }, png);
}

// Steps, and the scale of the screen. A load whose view is set before it
// gives the picture that render gives for that view.
const TABLE = [
  { scale: 1, steps: ['choose=house.mdl', 'load', 'next', 'next', 'prev', 'show=9', 'show=x',
    'show=99', 'clear', 'next'] },
  { scale: 2, steps: ['choose=house.mdl', 'magnif', 'right', 'up', 'up', 'load', 'next', 'reset'] },
  { scale: 1.5, steps: ['choose=model.mdl', 'magnif', 'magnif', 'left', 'down', 'load', 'next',
    'show=40', 'prev', 'magnif'] },
  { scale: 1, steps: ['load', 'choose=noise.mdl', 'load', 'next', 'choose=model.mdl', 'load'] },
  { scale: 1, steps: ['choose=odd.mdl', 'load', 'show=2', 'next', 'choose=packed.mdl', 'load',
    'show=3', 'prev'] },
];

for (const { scale, steps } of TABLE) {
  const page = await openPage(scale);
  const chooser = await page.$('#fileChooser');
  await chooser.uploadFile(...['house.mdl', 'model.mdl', 'noise.mdl', 'odd.mdl', 'packed.mdl'].map((f) => path.join(work, f)));
  const expected = replay(steps);
  const start = await settled(page, 0);
  check(JSON.stringify(start.fields) === JSON.stringify(expected[0].fields), `start fields of ${steps}`);
  let file = null;
  for (let k = 0; k < steps.length; k++) {
    if (steps[k].startsWith('choose=')) file = steps[k].slice(7);
    const state = await step(page, steps[k]);
    const want = expected[k + 1];
    const what = `${steps.slice(0, k + 1).join(' ')} (scale ${scale})`;
    check(comparable(state) === comparable(want),
          `${what}: ${comparable(state)} != ${comparable(want)}`);
    if (want.error) {
      const shown = await page.$eval('#message', (box) => !box.hidden && box.textContent);
      check(shown && shown.includes(want.error), `${what}: the message ${want.error} is shown`);
      await page.click('#messageOk');
    }
    if (steps[k] === 'load' && file) {
      check(await canvasEquals(page, rendered(file, state, scale)), `${what}: canvas equals render's`);
    }
  }
  await page.close();
}

// Each status caption reads whole on one line and ends before the field it
// names, as in the window.
{
  const page = await openPage(1);
  const CAPTIONS = [['Label5', 'Label2'], ['Label6', 'Label3'], ['Label8', 'Label7'],
    ['Label10', 'Label11'], ['Label12', 'Label13']];
  for (const [caption, field] of CAPTIONS) {
    const at = await page.evaluate((c, f) => {
      const range = document.createRange();
      const words = document.getElementById(c);
      range.selectNodeContents(words.firstElementChild || words);
      const text = range.getBoundingClientRect();
      const box = document.getElementById(c).getBoundingClientRect();
      return { right: text.right, height: text.height, line: parseFloat(getComputedStyle(
        document.getElementById(c)).lineHeight) || text.height,
        boxBottom: box.bottom, bottom: text.bottom, field: document.getElementById(f).getBoundingClientRect().left };
    }, caption, field);
    check(at.right <= at.field && at.height < 1.5 * at.line && at.bottom <= at.boxBottom,
          `${caption} ends at ${at.right} before ${field} at ${at.field}, on one line: ${at.height}`);
  }
  await page.close();
}

// A file dropped onto the page is listed and loads as one chosen.
{
  const page = await openPage(1);
  const bytes = [...fs.readFileSync(path.join(work, 'house.mdl'))];
  await page.evaluate((content) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([new Uint8Array(content)], 'dropped.mdl'));
    transfer.items.add(new File(['not a model'], 'notes.txt'));
    document.getElementById('Picture1').dispatchEvent(
        new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, bytes);
  const names = await page.$$eval('#File1 option', (options) => options.map((o) => o.value));
  check(JSON.stringify(names) === '["dropped.mdl"]', `the drop lists the model file only: ${names}`);
  fs.copyFileSync(path.join(work, 'house.mdl'), path.join(work, 'dropped.mdl'));
  const expected = replay(['choose=dropped.mdl', 'load']);
  await step(page, 'choose=dropped.mdl');
  const state = await step(page, 'load');
  check(comparable(state) === comparable(expected[2]), `a dropped file loads: ${comparable(state)}`);
  await page.close();
}

// A file gone since it was chosen gives the window's message, and the page
// works on.
{
  const page = await openPage(1);
  const gone = path.join(work, 'gone.mdl');
  fs.copyFileSync(path.join(work, 'house.mdl'), gone);
  await (await page.$('#fileChooser')).uploadFile(gone, path.join(work, 'house.mdl'));
  fs.unlinkSync(gone);
  const expected = replay(['choose=gone.mdl', 'load']);
  await step(page, 'choose=gone.mdl');
  const state = await step(page, 'load');
  check(state.error === expected[2].error && /No such file/.test(state.error),
        `the unreadable file's message: ${state.error}`);
  check(await page.$eval('#message', (box) => !box.hidden && box.textContent.includes('gone.mdl')),
        'the message is shown in the page');
  await page.click('#messageOk');
  await step(page, 'choose=house.mdl');
  check((await step(page, 'load')).count === 10, 'the page loads another file after the message');
  await page.close();
}

// The message box holds `text`; OK closes it.
async function messageShown(page, text, what) {
  const shown = await page.$eval('#message', (box) => !box.hidden && box.textContent);
  check(shown && shown.includes(text), `${what}: the message "${text}" is shown, not "${shown}"`);
  if (!shown) return;
  await page.click('#messageOk');
  check(await page.$eval('#message', (box) => box.hidden), `${what}: OK closes the message`);
}

// A load past the polygon limit ends as every load does, on the limit-th
// polygon with its 50 beeps, then says so; the polygons it entered recall.
{
  const limit = 300;
  const page = await openPage(1, limit);
  await (await page.$('#fileChooser')).uploadFile(path.join(work, 'model.mdl'));
  const whole = replay(['choose=model.mdl', 'load', `show=${limit}`, 'show=1']);
  check(whole[2].count > limit, `model.mdl has more than ${limit} polygons: ${whole[2].count}`);
  await step(page, 'choose=model.mdl');
  const state = await step(page, 'load');
  const polygon = (s) => JSON.stringify(['Label3', 'Label7', 'Label11', 'Label13'].map((f) => s.fields[f]));
  check(state.count === limit && state.fields.Label2 === ` ${limit}` && state.beeps === 50 &&
        state.navigation_enabled && polygon(state) === polygon(whole[3]) && !state.error,
        `the limit: ${comparable(state)} ends on polygon ${limit}: ${polygon(whole[3])}`);
  const notice = `"model.mdl": more polygons than the viewer can index; the first ${limit} are shown`;
  check(state.limit === notice, `the limit's notice: ${state.limit}`);
  await messageShown(page, notice, 'the limit');
  const next = await step(page, 'next');
  check(next.current === 1 && polygon(next) === polygon(whole[4]) && !next.limit,
        `after the limit, Next Poly recalls polygon 1: ${comparable(next)}`);
  await page.close();
}

// Memory running out in the worker during a load (the worker's memory may
// grow by only 8 MiB more, as a browser refuses to grow it) gives the
// window's message; the worker lives on and loads the next file.
{
  const page = await openPage(1);
  await (await page.$('#fileChooser')).uploadFile(path.join(work, 'amplified.mdl'),
                                                  path.join(work, 'house.mdl'));
  const [worker] = page.workers();
  await worker.evaluate((room) => {
    const grow = WebAssembly.Memory.prototype.grow;
    const cap = self.quilmoCap = { room, bytes: null };
    WebAssembly.Memory.prototype.grow = function (pages) {
      if (cap.room !== null && cap.bytes === null) cap.bytes = this.buffer.byteLength + cap.room;
      if (cap.room !== null && this.buffer.byteLength + pages * 65536 > cap.bytes) {
        throw new RangeError('WebAssembly.Memory.grow(): Maximum memory size exceeded');
      }
      return grow.call(this, pages);
    };
  }, 8 << 20);
  await step(page, 'choose=amplified.mdl');
  const state = await step(page, 'load');
  const error = 'out of memory while loading "amplified.mdl"';
  check(state.error === error, `out of memory: ${state.error}`);
  await messageShown(page, error, 'out of memory');
  await worker.evaluate(() => { self.quilmoCap.room = null; });
  await step(page, 'choose=house.mdl');
  const house = await step(page, 'load');
  const expected = replay(['choose=house.mdl', 'load']);
  check(comparable(house) === comparable(expected[2]), `after running out: ${comparable(house)}`);
  await page.close();
}

// A file of 1 GiB: the worker's memory stays far below the file's size, and
// the page's timers fire and its picture is repainted while the load runs.
{
  const big = path.join(work, 'big.mdl');
  fs.closeSync(fs.openSync(big, 'w'));
  fs.truncateSync(big, 1 << 30);
  const fd = fs.openSync(big, 'r+');
  fs.writeSync(fd, fs.readFileSync(path.join(work, 'model.mdl')), 0, 256 << 10, 1 << 29);
  fs.closeSync(fd);
  const page = await openPage(1);
  await (await page.$('#fileChooser')).uploadFile(big);
  await step(page, 'choose=big.mdl');
  await page.evaluate(() => {
    window.ticks = 0;
    window.timer = setInterval(() => { window.ticks += 1; }, 20);
  });
  const state = await step(page, 'load');
  const seen = await page.evaluate(() => ({ ticks: window.ticks, progress: window.quilmoProgress }));
  const expected = replay(['choose=big.mdl', 'load']);
  check(comparable(state) === comparable(expected[2]), `1 GiB: ${comparable(state)}`);
  check(state.memory < 256 * 1024 * 1024, `1 GiB: the worker's memory ${state.memory} stays bounded`);
  check(seen.ticks >= 5 && seen.progress >= 3, `1 GiB: timers fired ${seen.ticks}, repaints ${seen.progress}`);
  await page.close();
  fs.unlinkSync(big);
}

await browser.close();
server.close();
fs.rmSync(work, { recursive: true, force: true });
fs.rmSync(profile, { recursive: true, force: true });
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
