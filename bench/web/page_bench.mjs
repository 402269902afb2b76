// The page's figures, measured in Debian's Chromium, headless, each beside its peer in the same
// run:
// - a conversion in the page (the 12-megapixel photo smoothed, the 380-frame GIF fitted), from
//   the file's bytes handed to the core to "jpg.bin" written and the preview drawn, beside
//   `orvelo-cli convert` doing the same job on the same file as a whole process; the two take
//   turns, medians of the runs, and the bytes of both are compared once;
// - the site's transfer size, every file compressed on its own as a static host sends it;
// - from navigation to a page that takes a file (the core started and its first state drawn),
//   beside a blank page's load from the same server, on a first visit and on a second.
//
//   node bench/web/page_bench.mjs [runs]     (scripts/bench.sh runs it; needs
//   scripts/build-web.sh, build/bin/orvelo-cli, the test pictures and tests/web's packages)
import { spawnSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, symlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { gzipSync, brotliCompressSync, constants as zlib } from 'node:zlib';
import { builtSite, launch, root, serve } from '../../tests/web/harness.mjs';

const runs = Math.max(1, Number(process.argv[2]) || 7);
const cli = path.join(root, 'build', 'bin', 'orvelo-cli');
const testdata = process.env.ORVELO_TESTDATA ||
  spawnSync(path.join(root, 'scripts', 'testdata-folder.sh'), { encoding: 'utf8' }).stdout.trim();

const jobs = [
  { name: '12 MP photo, smooth', file: 'jpeg/baseline/large/phone_12mp_4032x3024_420.jpg',
    choices: { fit: 0, smooth: true, gifFit: false }, args: ['--smooth'] },
  { name: '380-frame GIF, fitted', file: 'gif/valid/wuffs_gifplayer_muybridge_380_frames.gif',
    choices: { fit: 0, smooth: false, gifFit: true }, args: ['--gif-fit'] },
];

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};
const ms = (value) => value.toFixed(1);

// The site served with a blank page beside it (bench/blank.html).
function benchSite() {
  const site = mkdtempSync(path.join(tmpdir(), 'orvelo-web-bench-'));
  for (const name of readdirSync(builtSite)) symlinkSync(path.join(builtSite, name), path.join(site, name));
  mkdirSync(path.join(site, 'bench'));
  writeFileSync(path.join(site, 'bench', 'blank.html'), '<!doctype html><meta charset="utf-8"><title>blank</title>\n');
  return site;
}

// Run in the page before its own scripts: takes the core the page makes and the calls its view
// gets, with the time of each.
function watchCore() {
  let factory;
  // The times of the start's steps, since navigation: the core's script run, its module and
  // thread pool ready, the session started, its first state drawn.
  const bench = { core: null, scriptRun: null, moduleReady: null, started: null, firstState: null, waiting: [],
    chosenAt: null, conversion: null };
  globalThis.bench = bench;
  bench.next = (name) => new Promise((resolve) => bench.waiting.push({ name, resolve }));
  const called = (name) => {
    const now = performance.now();
    // The page's first state ends with the firmware dialog's.
    if (name === 'firmwareDialog' && bench.firstState === null) bench.firstState = now;
    for (const w of bench.waiting.filter((w) => w.name === name)) {
      bench.waiting.splice(bench.waiting.indexOf(w), 1);
      w.resolve(now);
    }
  };
  addEventListener('change', (e) => {
    if (e.target.matches?.('[data-file="picture"]')) bench.chosenAt = performance.now();
  }, true);
  Object.defineProperty(globalThis, 'createOrveloCore', {
    configurable: true,
    set(f) {
      factory = f;
      bench.scriptRun = performance.now();
    },
    get() {
      return factory && ((...args) => factory(...args).then((core) => {
        bench.moduleReady = performance.now();
        bench.core = core;
        // A picture handed over, timed until the core has done the press: "jpg.bin" written
        // and the preview drawn. The firmware dialog's refresh, pressed after it, answers once
        // the presses before it are done.
        const openPicture = core.openPicture;
        core.openPicture = (...a) => {
          const handed = performance.now();
          openPicture.apply(core, a);
          const drawn = bench.next('showFrame');
          const done = bench.next('firmwareDialog');
          core.firmwareDialog();
          Promise.all([drawn, done]).then(([drawnAt, doneAt]) =>
            bench.conversion?.({ chosen: bench.chosenAt, handed, end: Math.max(drawnAt, doneAt) }));
        };
        const start = core.start;
        core.start = (options) => {
          bench.started = performance.now();
          const view = options.view;
          const watched = new Proxy(view, {
            get: (target, name) => {
              const value = target[name];
              if (typeof value !== 'function') return value;
              return (...a) => {
                const result = value.apply(target, a);
                called(name);
                return result;
              };
            },
          });
          return start.call(core, { ...options, view: watched });
        };
        return core;
      }));
    },
  });
}

// A conversion in the page as a user makes one: the file given to "open file"'s input, read by
// the browser and handed to the core, until the core has done the press. Resolves to the
// milliseconds from the file chosen, and of them the core's.
async function convertInPage(page, job) {
  const input = await page.$('[data-template="130"] [data-file="picture"]');
  await input.evaluate((e) => { e.value = ''; });
  const timed = page.evaluate(() => new Promise((resolve) => { globalThis.bench.conversion = resolve; }));
  await input.uploadFile(path.join(testdata, job.file));
  const { chosen, handed, end } = await timed;
  await input.dispose();
  return { whole: end - chosen, core: end - handed };
}

async function pageJpgBinHash(page) {
  return page.evaluate(async () => {
    const bytes = globalThis.bench.core.readFile('jpg.bin');
    if (!bytes) return null;
    const digest = await crypto.subtle.digest('SHA-256', bytes.slice());
    return Array.from(new Uint8Array(digest), (b) => b.toString(16).padStart(2, '0')).join('');
  });
}

function convertNative(job, out) {
  const started = process.hrtime.bigint();
  const result = spawnSync(cli, ['convert', path.join(testdata, job.file), '-o', out, ...job.args], { stdio: 'ignore' });
  const elapsed = Number(process.hrtime.bigint() - started) / 1e6;
  if (result.status !== 0) throw new Error(`orvelo-cli convert ${job.file} failed (${result.status})`);
  return elapsed;
}

async function conversions(browser, url, work) {
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(watchCore);
  await page.goto(url, { waitUntil: 'load' });
  await page.waitForFunction(() => globalThis.bench.firstState !== null, { timeout: 60000 });
  for (const job of jobs) {
    const out = path.join(work, 'jpg.bin');
    await page.evaluate((c) => {
      const { core } = globalThis.bench;
      core.chooseFit(c.fit);
      core.chooseSmooth(c.smooth);
      core.chooseGifFit(c.gifFit);
      core.chooseBackground(0);
    }, job.choices);
    // Once each first, unmeasured: the page's code compiled and warm, the file in the cache,
    // and the two outputs compared.
    await convertInPage(page, job);
    convertNative(job, out);
    const same = (await pageJpgBinHash(page)) === createHash('sha256').update(readFileSync(out)).digest('hex');
    if (!same) process.exitCode = 1;
    const wholes = [];
    const cores = [];
    const natives = [];
    const ratios = [];
    for (let i = 0; i < runs; ++i) {
      const native = convertNative(job, out);
      const inPage = await convertInPage(page, job);
      natives.push(native);
      wholes.push(inPage.whole);
      cores.push(inPage.core);
      ratios.push(inPage.whole / native);
    }
    console.log(`${job.name}: page ${ms(median(wholes))} ms from the file chosen (best ${ms(Math.min(...wholes))}; ` +
      `the core's part ${ms(median(cores))}), orvelo-cli convert ${ms(median(natives))} ms ` +
      `(best ${ms(Math.min(...natives))}), median of ${runs}; the same bytes: ${same ? 'yes' : 'NO'}`);
    console.log(`${job.name}: page / native ratio ${median(ratios).toFixed(2)}`);
  }
  await page.close();
}

function transferSize(site) {
  let raw = 0;
  let gzip = 0;
  let brotli = 0;
  const files = [];
  for (const name of readdirSync(site)) {
    const file = path.join(site, name);
    if (!statSync(file).isFile()) continue;
    const bytes = readFileSync(file);
    const g = gzipSync(bytes, { level: 9 }).length;
    const b = brotliCompressSync(bytes, { params: { [zlib.BROTLI_PARAM_QUALITY]: 11, [zlib.BROTLI_PARAM_SIZE_HINT]: bytes.length } }).length;
    raw += bytes.length;
    gzip += g;
    brotli += b;
    files.push(`  ${name}: ${bytes.length} bytes, gzip ${g}, brotli ${b}`);
  }
  console.log(files.join('\n'));
  const kb = (n) => (n / 1024).toFixed(1);
  console.log(`site: ${kb(raw)} KB, gzip -9 ${kb(gzip)} KB, brotli ${kb(brotli)} KB (each file on its own)`);
}

// Milliseconds from navigation to the page taking a file: the core started and its first
// state drawn (the file input then works); beside a blank page's load event on the same server.
async function readiness(browser, url) {
  const page = { first: [], again: [] };
  const blank = { first: [], again: [] };
  const steps = { first: [], again: [] };
  const loadEnd = () => performance.getEntriesByType('navigation')[0].loadEventEnd;
  for (let i = 0; i < runs; ++i) {
    // A new profile each time: a first visit, nothing cached, the service worker installed.
    const context = await browser.createBrowserContext();
    const tab = await context.newPage();
    await tab.evaluateOnNewDocument(watchCore);
    for (const visit of ['first', 'again']) {
      await tab.goto(new URL('bench/blank.html', url).href, { waitUntil: 'load' });
      blank[visit].push(await tab.evaluate(loadEnd));
      await tab.goto(url, { waitUntil: 'load' });
      await tab.waitForFunction(() => globalThis.bench && globalThis.bench.firstState !== null, { timeout: 60000 });
      const ready = await tab.evaluate(() => {
        const open = document.querySelector('[data-template="130"] [data-id="1003"]');
        const usable = !document.getElementById('window').hidden && !open.disabled;
        const b = globalThis.bench;
        const nav = performance.getEntriesByType('navigation')[0];
        return usable ? { at: b.firstState, steps: [nav.domContentLoadedEventEnd, b.scriptRun, b.moduleReady, b.started] } : null;
      });
      if (ready === null) throw new Error('the page drew its first state, but "open file" is not usable');
      page[visit].push(ready.at);
      steps[visit].push(ready.steps);
    }
    await context.close();
  }
  for (const visit of ['first', 'again']) {
    const p = median(page[visit]);
    const b = median(blank[visit]);
    console.log(`ready to take a file, ${visit === 'first' ? 'first visit' : 'second visit'}: ` +
      `page ${ms(p)} ms, blank page ${ms(b)} ms, median of ${runs}; ratio ${(p / b).toFixed(1)}`);
    const step = (i) => ms(median(steps[visit].map((s) => s[i])));
    console.log(`  its steps (medians): document loaded ${step(0)} ms, core's script run ${step(1)}, ` +
      `module and thread pool ready ${step(2)}, session started ${step(3)}, first state drawn ${ms(p)}`);
  }
}

const site = benchSite();
const work = mkdtempSync(path.join(tmpdir(), 'orvelo-web-bench-out-'));
const server = await serve(site);
const browser = await launch();
try {
  console.log(`Chromium ${await browser.version()}, ${runs} runs each`);
  transferSize(builtSite);
  await readiness(browser, server.url);
  await conversions(browser, server.url, work);
} finally {
  await browser.close();
  await server.stop();
  rmSync(work, { recursive: true, force: true });
  rmSync(site, { recursive: true, force: true });
}
