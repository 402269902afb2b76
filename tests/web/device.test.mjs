// The page with the WebAssembly core, on a stand-in WebHID device and, in a second run, a
// stand-in Web Serial port, both played by the simulator module: pictures downloaded and held
// byte for byte as orvelo-cli convert writes them, a GIF, firmware, every one-shot button,
// the format question, a refused picture, the device unplugged during a download, Chinese,
// keyboard-only use. Skipped until the core is built (scripts/build-web.sh).
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { assertClean, hasRealCore, launch, open, root, serve, whenRunning } from './harness.mjs';
import { deviceSite, openWithDevice, testdata } from './device-harness.mjs';

const skip = hasRealCore() ? false : 'the WebAssembly core is not built (scripts/build-web.sh)';
const cli = path.join(root, 'build', 'bin', 'orvelo-cli');
const work = mkdtempSync(path.join(tmpdir(), 'orvelo-web-device-'));

// What orvelo-cli convert writes for the picture and choices.
function converted(file, args) {
  const out = path.join(work, `expected-${Math.random().toString(16).slice(2)}.bin`);
  execFileSync(cli, ['convert', file, '-o', out, ...args], { stdio: 'ignore' });
  return readFileSync(out);
}

const pictures = [
  { file: 'jpeg/baseline/peacock_420_100x75.jpg', choices: {}, args: [] },
  { file: 'jpeg/baseline/ijg_testorig_420_227x149.jpg', choices: { fit: 1, smooth: true }, args: ['--fit', 'crop', '--smooth'] },
  { file: 'jpeg/baseline/iptc_422_exifthumb_640x480.jpg', choices: { fit: 2, background: '#202020' },
    args: ['--fit', 'fit', '--background', '202020'] },
  { file: 'jpeg/baseline/peacock_gray_100x75.jpg', choices: { fit: 2, smooth: true }, args: ['--fit', 'fit', '--smooth'] },
  { file: 'gif/valid/wuffs_harvesters_1165x859.gif', choices: { gifFit: true }, args: ['--gif-fit'] },
  { file: 'gif/valid/giflib_x_trans_interlaced_transparent.gif', choices: {}, args: [] },
];

for (const link of ['hid', 'serial']) {
  describe(`over ${link === 'hid' ? 'WebHID' : 'Web Serial'}`, { skip }, () => {
    let server;
    let browser;
    let page;
    before(async () => {
      server = await serve(deviceSite());
      browser = await launch({ language: 'en' });
      page = await openWithDevice(browser, server.url, link);
    });
    after(async () => {
      if (page) await assertClean(assert, page);
      await browser?.close();
      await server?.stop();
    });

    test('connects, with the link\'s line settings on a serial port', async () => {
      const counts = await page.evaluate(() => globalThis.standInDevice.counts());
      assert.ok(counts.opens >= 1, JSON.stringify(counts));
      if (link === 'serial') {
        assert.deepEqual(counts.lineSettings, { baudRate: 115200, dataBits: 8, stopBits: 1, parity: 'none', flowControl: 'none' });
      }
    });

    for (const picture of pictures) {
      test(`${path.basename(picture.file)} ${picture.args.join(' ')}: the device holds what orvelo-cli writes`, async () => {
        const expected = converted(testdata(picture.file), picture.args);
        const held = await page.sendPicture(testdata(picture.file), picture.choices);
        assert.equal(held.length, expected.length, 'size');
        assert.ok(Buffer.from(held).equals(expected), 'bytes');
      });
    }

    test('a firmware download', async () => {
      const firmware = Buffer.alloc(40000);
      for (let i = 0; i < firmware.length; ++i) firmware[i] = (i * 7919 + (i >> 8)) & 0xff;
      const file = path.join(work, 'update.img');
      writeFileSync(file, firmware);
      const held = await page.sendFirmware(file);
      assert.ok(Buffer.from(held).equals(firmware));
    });

    test('every one-shot button reaches the device', async () => {
      const before = await page.deviceState();
      const icons = [0x0000, 0x0001, 0x0002, 0x0004, 0x0100, 0x0200, 0x0400, 0x0800, 0x0000, 0x1000];
      await page.click('[role="tab"][aria-controls="page-131"]');
      for (const [i, mask] of icons.entries()) {
        await page.pressAndWait(`[data-template="131"] [data-id="${1003 + i}"]`);
        await page.waitForFunction((m) => globalThis.standInDevice.state().icons === m, { timeout: 10000 }, mask);
      }
      await page.pressAndWait('[data-template="131"] [data-id="1013"]');
      const normal = (await page.deviceState()).battery;
      await page.pressAndWait('[data-template="131"] [data-id="1014"]');
      await page.waitForFunction((b) => globalThis.standInDevice.state().battery !== b, { timeout: 10000 }, normal);
      await page.pressAndWait('[data-template="131"] [data-id="1016"]');
      await page.pressAndWait('[data-template="131"] [data-id="1017"]');
      await page.click('[role="tab"][aria-controls="page-130"]');
      await page.pressAndWait('[data-template="130"] [data-id="1005"]');
      await page.waitForFunction((c) => globalThis.standInDevice.state().clock !== c, { timeout: 10000 }, before.clock);
      await page.pressAndWait('[data-template="130"] [data-id="1007"]');
      await page.waitForFunction((d) => globalThis.standInDevice.state().displayMode !== d, { timeout: 10000 }, before.displayMode);
    });

    test('reset asks first: No sends nothing, Yes formats', async () => {
      const reports = async () => (await page.evaluate(() => globalThis.standInDevice.counts())).reportsIn;
      const start = await reports();
      const formatted = (await page.deviceState()).formatted;
      await page.click('[data-template="130"] [data-id="1006"]');
      await page.waitForSelector('dialog[data-question][open]');
      assert.equal(await page.evaluate(() => document.activeElement.dataset.answer), 'no');
      await page.keyboard.press('Enter');
      await page.waitForSelector('dialog[data-question]:not([open])');
      assert.equal(await reports(), start, 'nothing sent after No');
      await page.click('[data-template="130"] [data-id="1006"]');
      await page.waitForSelector('dialog[data-question][open]');
      await page.click('dialog[data-question] [data-answer="yes"]');
      await page.waitForFunction((n) => globalThis.standInDevice.state().formatted > n, { timeout: 10000 }, formatted);
    });

    test('a picture that cannot be used is refused in words', async () => {
      await page.openPicture(testdata('jpeg/refuse/' + refusedJpeg()));
      // The preview may still be playing an earlier GIF, whose frames end openPicture's wait
      // before the refusal's words arrive: the words are waited for themselves.
      const said = await page.waitForFunction(
        () => document.querySelector('[data-template="130"] [data-id="1009"]').textContent !== '',
        { timeout: 10000 }).then(() => true, () => false);
      assert.ok(said, 'the line under the preview says why');
    });

    test('a download the device refuses: the page says why, the device holds nothing', async () => {
      await page.format();
      await page.openPicture(testdata('jpeg/baseline/peacock_420_100x75.jpg'));
      await page.evaluate(() => globalThis.standInDevice.fault({ refuseStart: true }));
      try {
        assert.equal(await page.sendAndWait(), null);
        const panes = await page.panes();
        assert.notEqual(panes[1], '', `why, in pane 1: ${JSON.stringify(panes)}`);
      } finally {
        await page.evaluate(() => globalThis.standInDevice.fault({ reset: true, refuseStart: false }));
      }
    });

    test('unplugged during a download: the page says so, and works again when plugged in', async () => {
      await page.format();
      await page.openPicture(testdata('jpeg/baseline/iptc_422_exifthumb_640x480.jpg'));
      await page.evaluate(() => globalThis.standInDevice.unplugAfter(8));
      assert.equal(await page.sendAndWait(), null, 'nothing stored');
      const unplugged = await page.evaluate(() => globalThis.standInDevice.counts());
      assert.equal(unplugged.plugged, false);
      // The page keeps nothing on the device object once the device has gone.
      assert.equal(unplugged.deviceListeners, 0, 'listeners left on the unplugged device');
      const panes = await page.panes();
      assert.notEqual(panes[1], '', `why, in pane 1: ${JSON.stringify(panes)}`);
      await page.evaluate(() => globalThis.standInDevice.fault({ reset: true }));
      await page.evaluate(() => globalThis.standInDevice.plug());
      await page.reconnect();
      const file = testdata('jpeg/baseline/peacock_420_100x75.jpg');
      const held = await page.sendPicture(file, { fit: 0, smooth: false });
      assert.ok(Buffer.from(held).equals(converted(file, [])));
    });
  });
}

// The browser allows a page no question of its own while it goes: the browser's leave-page
// question asks instead, when the core's rule says closing must ask.
describe('leaving the page', { skip }, () => {
  test('the browser asks while firmware is being written, not during a picture download', async () => {
    const server = await serve(deviceSite());
    const browser = await launch({ language: 'en' });
    try {
      const page = await openWithDevice(browser, server.url, 'hid');
      const dialogs = [];
      let stay = false;
      page.on('dialog', (dialog) => {
        dialogs.push(dialog.type());
        // Stay while an update runs; otherwise let the page go, so that a question nobody
        // expected cannot hold the test up.
        if (stay) dialog.dismiss(); else dialog.accept();
      });
      const leave = () => page.evaluate(() => setTimeout(() => location.reload(), 0));
      const firmwareSend = '[data-template="133"] [data-id="1006"]';

      // Firmware, its device answering the start and one frame and then holding back.
      const file = path.join(work, 'leave.img');
      writeFileSync(file, Buffer.alloc(20000, 0x5a));
      await page.click('[data-id="1460"]');
      await page.waitForSelector('dialog[data-template="133"][open]');
      const chooser = await page.fileChooser(() => page.click('[data-template="133"] [data-id="1005"]'));
      await chooser.accept([file]);
      await page.waitForFunction((s) => !document.querySelector(s).disabled, { timeout: 10000 }, firmwareSend);
      await page.evaluate(() => globalThis.standInDevice.holdReplies(2));
      await page.click(firmwareSend);
      await page.waitForFunction((s) => document.querySelector(s).disabled, { timeout: 10000 }, firmwareSend);
      await page.evaluate(() => { globalThis.stillHere = true; });
      stay = true;
      await leave();
      for (let i = 0; i < 200 && dialogs.length === 0; ++i) await new Promise((r) => setTimeout(r, 25));
      assert.deepEqual(dialogs, ['beforeunload'], 'the browser asked');
      assert.equal(await page.evaluate(() => globalThis.stillHere), true, 'the page stayed');
      stay = false;
      await page.evaluate(() => globalThis.standInDevice.releaseReplies());
      await page.waitForFunction((s) => !document.querySelector(s).disabled, { timeout: 60000 }, firmwareSend);
      await page.keyboard.press('Escape');

      // A picture download is simply stopped: the page goes without a question.
      await page.openPicture(testdata('jpeg/baseline/peacock_420_100x75.jpg'));
      await page.evaluate(() => globalThis.standInDevice.holdReplies(2));
      const send = '[data-template="130"] [data-id="1004"]';
      await page.click(send);
      await page.waitForFunction((s) => document.querySelector(s).disabled, { timeout: 10000 }, send);
      await Promise.all([page.waitForNavigation({ timeout: 30000 }), leave()]);
      assert.deepEqual(dialogs, ['beforeunload'], 'no question for a picture download');
    } finally {
      await browser.close();
      await server.stop();
    }
  });
});

function refusedJpeg() {
  const names = execFileSync('ls', [testdata('jpeg/refuse')]).toString().split('\n').filter((n) => /progressive/i.test(n));
  return names[0] || execFileSync('ls', [testdata('jpeg/refuse')]).toString().split('\n')[0];
}

describe('in Chinese, by keyboard only', { skip }, () => {
  test('a picture sent with the keyboard alone, the panes in Chinese', async () => {
    const server = await serve(deviceSite());
    const browser = await launch({ language: 'zh' });
    try {
      const page = await openWithDevice(browser, server.url, 'hid', { connect: false });
      assert.equal(await page.evaluate(() => document.documentElement.lang), 'zh-CN');
      // Tab to the connect button and press it.
      await page.tabTo('[data-connect="hid"]');
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => globalThis.standInDevice.counts().opens >= 1, { timeout: 10000 });
      await page.tabTo('[data-template="130"] [data-id="1003"]');
      const chooser = await page.fileChooser(() => page.keyboard.press('Enter'));
      const file = testdata('jpeg/baseline/peacock_420_100x75.jpg');
      await chooser.accept([file]);
      await page.waitForFunction(() => !document.querySelector('[data-template="130"] [data-id="1004"]').disabled, { timeout: 20000 });
      await page.tabTo('[data-template="130"] [data-id="1004"]');
      await page.keyboard.press('Space');
      await page.waitForFunction(() => globalThis.downloadsEnded > 0, { timeout: 60000 });
      const held = (await page.deviceState()).pictures.at(-1).bytes;
      assert.ok(Buffer.from(held).equals(converted(file, [])));
      const panes = await page.panes();
      assert.ok(panes.some((p) => /[\u4e00-\u9fff]/.test(p)), `Chinese in the panes: ${JSON.stringify(panes)}`);
      await assertClean(assert, page);
    } finally {
      await browser.close();
      await server.stop();
    }
  });
});
