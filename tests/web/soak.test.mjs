// The soak in the page: 200 picture downloads over the stand-in WebHID device with random
// faults from the simulator (a dropped reply, a corrupted reply, an unplug), each ending as its
// fault calls for; the WebAssembly memory, the page's JavaScript heap and its DOM stay flat
// from the first tenth to the end. Skipped until the core is built.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { hasRealCore, launch, root, serve } from './harness.mjs';
import { deviceSite, openWithDevice, testdata } from './device-harness.mjs';

const skip = hasRealCore() ? false : 'the WebAssembly core is not built (scripts/build-web.sh)';
const downloads = Number(process.env.ORVELO_WEB_SOAK || 200);

// The memory the core's WebAssembly module makes (not the stand-in's simulators'), kept so
// that its size can be read.
function watchMemories() {
  const Memory = WebAssembly.Memory;
  globalThis.wasmMemories = [];
  WebAssembly.Memory = function (descriptor) {
    const memory = new Memory(descriptor);
    if (/orvelo_core/.test(new Error().stack)) globalThis.wasmMemories.push(memory);
    return memory;
  };
  WebAssembly.Memory.prototype = Memory.prototype;
}

// A random generator of our own, so that a failing run can be repeated with its seed.
function generator(seed) {
  let s = seed >>> 0;
  return () => {
    s = (s * 1664525 + 1013904223) >>> 0;
    return s / 2 ** 32;
  };
}

test(`${downloads} downloads with random faults, memory flat`, { skip, timeout: 60 * 60 * 1000 }, async () => {
  const seed = Number(process.env.ORVELO_WEB_SOAK_SEED || Date.now() % 100000);
  const random = generator(seed);
  const file = testdata('jpeg/baseline/peacock_420_100x75.jpg');
  const out = path.join(mkdtempSync(path.join(tmpdir(), 'orvelo-web-soak-')), 'jpg.bin');
  execFileSync(path.join(root, 'build', 'bin', 'orvelo-cli'), ['convert', file, '-o', out], { stdio: 'ignore' });
  const expected = readFileSync(out);

  const server = await serve(deviceSite());
  const browser = await launch();
  try {
    const page = await openWithDevice(browser, server.url, 'hid', { before: [watchMemories] });
    const cdp = await page.createCDPSession();
    const measure = async () => {
      await cdp.send('HeapProfiler.collectGarbage');
      const metrics = await page.metrics();
      const wasm = await page.evaluate(() => globalThis.wasmMemories.reduce((n, m) => n + m.buffer.byteLength, 0));
      return { wasm, js: metrics.JSHeapUsedSize, nodes: metrics.Nodes, listeners: metrics.JSEventListeners };
    };
    await page.openPicture(file);
    const outcomes = { clean: 0, recovered: 0, failed: 0, unplugged: 0 };
    let tenth = null;
    for (let i = 0; i < downloads; ++i) {
      const roll = random();
      const fault = roll < 0.55 ? 'none' : roll < 0.7 ? 'drop' : roll < 0.85 ? 'corrupt' : 'unplug';
      const nth = 1 + Math.floor(random() * 60);
      // A device that holds nothing yet, so that a picture it holds afterwards is this one.
      await page.format();
      if (fault === 'drop') await page.evaluate((n) => globalThis.standInDevice.fault({ dropReply: n }), nth);
      if (fault === 'corrupt') await page.evaluate((n) => globalThis.standInDevice.fault({ corruptReply: n }), nth);
      if (fault === 'unplug') await page.evaluate((n) => globalThis.standInDevice.unplugAfter(n), 2 + (nth % 30));
      const held = await page.sendAndWait();
      const context = `download ${i}, fault ${fault} at ${nth}, seed ${seed}`;
      if (fault === 'none') {
        assert.ok(held && Buffer.from(held).equals(expected), `${context}: the device holds the picture`);
        outcomes.clean += 1;
      } else if (held) {
        // A fault the link recovered from, or one after the last reply: the picture is whole.
        assert.ok(Buffer.from(held).equals(expected), `${context}: the bytes`);
        outcomes.recovered += 1;
      } else {
        const panes = await page.panes();
        assert.ok(panes[0] !== '' || panes[1] !== '', `${context}: the page says why (${JSON.stringify(panes)})`);
        outcomes[fault === 'unplug' ? 'unplugged' : 'failed'] += 1;
      }
      await page.evaluate(() => globalThis.standInDevice.fault({ reset: true }));
      await page.evaluate(() => globalThis.standInDevice.unplugAfter(0));
      if (!(await page.evaluate(() => globalThis.standInDevice.counts().plugged))) {
        await page.evaluate(() => globalThis.standInDevice.plug());
        await page.reconnect();
      }
      if (i + 1 === Math.ceil(downloads / 10)) tenth = await measure();
    }
    const end = await measure();
    console.log(`soak (seed ${seed}): ${JSON.stringify(outcomes)}; first tenth ${JSON.stringify(tenth)}; end ${JSON.stringify(end)}`);
    assert.ok(tenth.wasm > 0, 'the core\'s memory found');
    assert.equal(end.wasm, tenth.wasm, 'WebAssembly memory grew');
    assert.ok(end.nodes <= tenth.nodes + 50, `DOM nodes ${tenth.nodes} -> ${end.nodes}`);
    assert.ok(end.listeners <= tenth.listeners + 20, `listeners ${tenth.listeners} -> ${end.listeners}`);
    // The JavaScript heap after a collection: within a quarter of what it was (plus a little
    // for the compiler's own caches), not growing with every download.
    assert.ok(end.js <= tenth.js * 1.25 + 2 * 1024 * 1024, `JavaScript heap ${tenth.js} -> ${end.js}`);
    assert.ok(outcomes.clean > 0);
  } finally {
    await browser.close();
    await server.stop();
  }
});
