// How fast the page is, on one core: a load of a 64 MiB model-like file in
// the page beside `quilmo-cli scan` and `render` of the same file, and how
// soon the page paints after it is opened from the local server. Prints the
// median of a few runs of each.
//
//   node web/bench/page-bench.mjs PAGE_DIR QUILMO_CLI QUILMO_MODELGEN [RUNS]
//
// Chromium, the scan and the model generator all run on core 0 (taskset).
import { execFileSync } from 'node:child_process';
import { createRequire } from 'node:module';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { serve } from '../tests/page-server.mjs';

const [pageDir, cli, modelgen, runsText] = process.argv.slice(2);
const runs = Number(runsText || 5);
const require = createRequire(path.join(pageDir, '..', 'npm', 'node_modules', 'x.js'));
const puppeteer = require('puppeteer-core');

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const seconds = (ms) => `${(ms / 1000).toFixed(3)} s`;

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'quilmo-page-bench-'));
const file = path.join(work, 'model-64M.mdl');
execFileSync(modelgen, ['model', '64M', file]);

// The scan on one core, from start to exit; and render, whose load draws
// every outline as the page's does.
const timed = (args) => {
  const times = [];
  for (let k = 0; k < runs; k++) {
    const start = process.hrtime.bigint();
    execFileSync('taskset', ['-c', '0', cli, ...args], { stdio: 'ignore' });
    times.push(Number(process.hrtime.bigint() - start) / 1e6);
  }
  return times;
};
const scans = timed(['scan', file]);
const renders = timed(['render', file, '-o', path.join(work, 'render.png')]);

// Chromium and every process it starts on core 0.
const chromium = path.join(work, 'chromium-on-core-0');
fs.writeFileSync(chromium,
  `#!/bin/sh\nexec taskset -c 0 ${process.env.CHROMIUM || '/usr/bin/chromium'} "$@"\n`,
  { mode: 0o755 });
const server = await serve(path.resolve(pageDir));
const address = `http://127.0.0.1:${server.address().port}/`;
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'quilmo-chromium-'));
const browser = await puppeteer.launch({
  executablePath: chromium, headless: true, userDataDir: profile,
  args: [...(process.getuid() === 0 ? ['--no-sandbox'] : []), '--disable-gpu', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync'],
});

// Opening the page in a fresh context (nothing cached): its first paint, and
// when the viewer's core has started and painted the canvas.
const firstPaints = [];
const ready = [];
for (let k = 0; k < runs; k++) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.goto(address);
  await page.waitForFunction(() => {
    if (window.quilmoStates && window.quilmoStates.length > 0) {
      window.readyAt = window.readyAt || performance.now();
    }
    return window.readyAt;
  }, { polling: 5 });
  const times = await page.evaluate(() => ({
    paint: performance.getEntriesByName('first-paint')[0].startTime, ready: window.readyAt }));
  firstPaints.push(times.paint);
  ready.push(times.ready);
  await context.close();
}

// The load, from the double-click on its name to the state after it.
const loads = [];
const page = await browser.newPage();
await page.goto(address);
await page.waitForFunction(() => window.quilmoStates.length > 0 && window.quilmoIdle());
await (await page.$('#fileChooser')).uploadFile(file);
await page.click('#File1 option');
await page.waitForFunction(() => window.quilmoStates.length > 1 && window.quilmoIdle());
let count = 0;
for (let k = 0; k < runs; k++) {
  const result = await page.evaluate(() => new Promise((resolve) => {
    const before = window.quilmoStates.length;
    const start = performance.now();
    document.getElementById('File1').dispatchEvent(new MouseEvent('dblclick', { bubbles: true }));
    const poll = () => {
      if (window.quilmoStates.length > before && window.quilmoIdle()) {
        resolve({ ms: performance.now() - start, count: window.quilmoStates.at(-1).count });
      } else {
        setTimeout(poll, 5);
      }
    };
    poll();
  }));
  loads.push(result.ms);
  count = result.count;
}

await browser.close();
server.close();
fs.rmSync(work, { recursive: true, force: true });
fs.rmSync(profile, { recursive: true, force: true });

const scan = median(scans);
const load = median(loads);
console.log(`medians of ${runs} runs, one core:`);
console.log(`  quilmo-cli scan, 64 MiB model:   ${seconds(scan)}`);
console.log(`  quilmo-cli render of it:         ${seconds(median(renders))}`);
console.log(`  the page's load of it:           ${seconds(load)} (${(load / scan).toFixed(2)} times the scan,` +
            ` ${(load / median(renders)).toFixed(2)} times the render, ${count} polygons)`);
console.log(`  the page's first paint:          ${seconds(median(firstPaints))}`);
console.log(`  the page ready, canvas painted:  ${seconds(median(ready))}`);
