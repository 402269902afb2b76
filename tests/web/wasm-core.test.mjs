// The WebAssembly core itself, under Node (its threads are Node's worker threads): the picture
// it writes is byte for byte what orvelo-cli convert writes for the same file and choices, and
// a picture sent over a stand-in WebHID device reaches the simulated device (the simulator
// module) whole. Skipped until scripts/build-web.sh and the native build have made both.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, copyFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const coreJs = path.join(root, 'build-web/core/bin/orvelo_core.js');
const simJs = path.join(root, 'build-web/core/bin/orvelo_sim.js');
const cli = path.join(root, 'build/bin/orvelo-cli');
// The test pictures where the build found them.
const testdata = process.env.ORVELO_TESTDATA ||
  (existsSync(cli) ? execFileSync(path.join(root, 'scripts/testdata-folder.sh'), { encoding: 'utf8' }).trim() : '');
const skip = !existsSync(coreJs) || !existsSync(simJs) || !existsSync(cli) || !existsSync(testdata)
  ? 'needs scripts/build-web.sh, build/bin/orvelo-cli and the test pictures' : false;
const require = createRequire(import.meta.url);

// The module's files read here: Node's fetch cannot read them by their paths.
async function load(file, factoryName) {
  const factory = require(file);
  const wasmBinary = readFileSync(file.replace(/\.js$/, '.wasm'));
  return factory({ wasmBinary, print: () => {}, printErr: () => {} });
}

// A view that records what the core tells it and lets a test wait for a call.
function recordingView() {
  const calls = [];
  const waiting = [];
  const view = new Proxy({}, {
    get: (_, name) => (...args) => {
      calls.push([name, ...args]);
      for (const w of [...waiting]) {
        if (w.match(name, args)) {
          waiting.splice(waiting.indexOf(w), 1);
          w.resolve(args);
        }
      }
    },
  });
  const next = (match, what, ms = 60000) => new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`no ${what} within ${ms} ms`)), ms);
    waiting.push({ match, resolve: (args) => { clearTimeout(timer); resolve(args); } });
  });
  return { view, calls, next };
}

const fits = ['stretch', 'crop', 'fit'];

// The cores' thread pools would keep this process alive once the tests are done.
after(() => setTimeout(() => process.exit(), 100));

// Runs orvelo-cli convert in a folder of its own; its jpg.bin.
function cliConvert(picture, { fit, smooth, background, gifFit }) {
  const dir = mkdtempSync(path.join(tmpdir(), 'orvelo-convert-'));
  try {
    const args = ['convert', picture, '--fit', fits[fit], '--background', background.toString(16).padStart(6, '0')];
    if (smooth) args.push('--smooth');
    if (gifFit) args.push('--gif-fit');
    execFileSync(cli, args, { cwd: dir, stdio: 'ignore' });
    return readFileSync(path.join(dir, 'jpg.bin'));
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

describe('the WebAssembly core', { skip }, () => {
  let core;
  let recorder;
  before(async () => {
    core = await load(coreJs);
    recorder = recordingView();
    // The page's first state ends with the firmware dialog's.
    const shown = recorder.next((name) => name === 'firmwareDialog', 'the first state');
    core.start({ view: recorder.view, language: 'en', simulate: true, settings: {} });
    await shown;
  });
  after(() => core?.close());

  // Each press runs in order on the session thread: the firmware dialog's answer comes after
  // everything pressed before it has been done.
  const settled = async () => {
    const done = recorder.next((name) => name === 'firmwareDialog', 'the firmware dialog');
    core.firmwareDialog();
    await done;
  };

  const cases = [
    ['jpeg/baseline/peacock_444_100x75.jpg', { fit: 0, smooth: false, background: 0 }],
    ['jpeg/baseline/ijg_testorig_420_227x149.jpg', { fit: 1, smooth: false, background: 0 }],
    ['jpeg/baseline/photoshop_dri25_444_exifthumb_200x200.jpg', { fit: 2, smooth: true, background: 0x204060 }],
    ['jpeg/baseline/iptc_422_exifthumb_640x480.jpg', { fit: 0, smooth: true, background: 0 }],
    ['jpeg/baseline/iptc_422_exifthumb_640x480.jpg', { fit: 1, smooth: true, background: 0 }],
    ['jpeg/baseline/hopper_com_marker_420_128x128.jpg', { fit: 2, smooth: false, background: 0xffffff }],
    ['gif/valid/giflib_porsche_87a_trailing_garbage.gif', { fit: 0, smooth: false, background: 0, gifFit: false }],
    ['gif/valid/giflib_porsche_87a_trailing_garbage.gif', { fit: 2, smooth: false, background: 0x102030, gifFit: true }],
  ];
  for (const [file, choices] of cases) {
    test(`${file} ${JSON.stringify(choices)}: jpg.bin as orvelo-cli convert writes it`, async () => {
      const picture = path.join(testdata, file);
      core.chooseFit(choices.fit);
      core.chooseSmooth(choices.smooth);
      core.chooseBackground(choices.background);
      core.chooseGifFit(!!choices.gifFit);
      core.openPicture(path.basename(file), new Uint8Array(readFileSync(picture)), false);
      await settled();
      const page = core.readFile('jpg.bin');
      assert.ok(page, 'the core wrote no jpg.bin');
      assert.ok(Buffer.from(page).equals(cliConvert(picture, choices)), 'jpg.bin differs from orvelo-cli convert');
    });
  }

  test('a refused picture is said why and leaves jpg.bin as it was', async () => {
    const before = core.readFile('jpg.bin');
    const note = recorder.next((name, args) => name === 'setNote' && args[0] !== '', 'a note');
    core.openPicture('cmyk.jpg', new Uint8Array(readFileSync(path.join(testdata, 'jpeg/refuse/cmyk_sof0_adobe0_32x32.jpg'))), false);
    const [text] = await note;
    assert.match(text, /CMYK/);
    await settled();
    assert.deepEqual(core.readFile('jpg.bin'), before);
  });
});

// The JPEG decoder's vector kernels as WebAssembly runs them give the plain kernels' bytes,
// on random and far out-of-range input that no test picture reaches.
const kernelsCheck = path.join(root, 'build-web/test/jpeg_kernels_check.js');
test('the JPEG kernels in WebAssembly give the plain kernels\' bytes',
  { skip: existsSync(kernelsCheck) ? false : 'needs scripts/build-web.sh' }, () => {
    const out = execFileSync(process.execPath, ['--no-experimental-fetch', kernelsCheck], { encoding: 'utf8' });
    assert.match(out, /every kernel gives the plain version's bytes/);
  });

// A WebHID device as the browser gives one, the simulator module behind it.
function standInHid(sim) {
  const device = new EventTarget();
  Object.assign(device, {
    vendorId: 0x1ea7, productId: 0x005a, opened: false,
    collections: [{ inputReports: [{ items: [{ reportSize: 8, reportCount: 64 }] }],
      outputReports: [{ items: [{ reportSize: 8, reportCount: 64 }] }] }],
    async open() { this.opened = true; },
    async sendReport(id, data) {
      assert.equal(id, 0);
      assert.equal(data.length, 64);
      sim.hidOutput(new Uint8Array(data));
    },
  });
  sim.onReport = (bytes) => {
    const event = new Event('inputreport');
    event.reportId = 0;
    event.data = new DataView(new Uint8Array(bytes).buffer);
    device.dispatchEvent(event);
  };
  const hid = new EventTarget();
  hid.getDevices = async () => [device];
  return hid;
}

describe('a download over WebHID', { skip }, () => {
  test('the simulated device holds what the page converted', async () => {
    const sim = await load(simJs);
    globalThis.navigator = { hid: standInHid(sim) };
    const core = await load(coreJs);
    const { view, next } = recordingView();
    const connected = next((name, args) => name === 'setPaneText' && args[0] === 0 && /connect/.test(args[1]), 'the device connected');
    core.start({ view, language: 'en', simulate: false, settings: {} });
    core.hidConnect();
    await connected;
    const shown = next((name) => name === 'showFrame', 'the picture');
    core.openPicture('peacock.jpg', new Uint8Array(readFileSync(path.join(testdata, 'jpeg/baseline/peacock_420_100x75.jpg'))), false);
    await shown;
    const ended = next((name, args) => name === 'setPaneText' && args[0] === 2 && /ok|fail/.test(args[1]), 'the end of the download');
    core.sendPicture();
    const [, text] = await ended;
    assert.match(text, /dwonload picture ok/);
    const stored = sim.state().pictures.find((p) => p.slot === 2);
    assert.ok(stored, 'nothing stored in slot 2');
    assert.ok(Buffer.from(stored.bytes).equals(Buffer.from(core.readFile('jpg.bin'))));
    core.close();
    delete globalThis.navigator;
  });
});
