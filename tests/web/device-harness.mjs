// The page with the real core and a stand-in device: the built site served with the simulator
// module beside it (test/), the stand-in made before the page's scripts, and the steps a user
// takes (connect, open a picture, choose, send) as helpers on the page.
import { mkdtempSync, readdirSync, readFileSync, rmSync, symlinkSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { builtSite, open, root, whenRunning } from './harness.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const standInDevices = readFileSync(path.join(here, 'stand-in-devices.js'), 'utf8');

// The test pictures: where the build found them (scripts/web-tests.sh says), else beside the
// project.
export function testdata(relative) {
  return path.resolve(root, process.env.ORVELO_TESTDATA || '../shared/testdata', relative);
}

let site = null;
// build-web/site/ with build-web/test/ as its test/ folder.
export function deviceSite() {
  if (site) return site;
  site = mkdtempSync(path.join(tmpdir(), 'orvelo-web-site-'));
  for (const name of readdirSync(builtSite)) symlinkSync(path.join(builtSite, name), path.join(site, name));
  symlinkSync(path.join(root, 'build-web', 'test'), path.join(site, 'test'));
  process.on('exit', () => rmSync(site, { recursive: true, force: true }));
  return site;
}

// Counts what each canvas was given, so that a test can wait for the next picture.
function countFrames() {
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (...args) {
    this.canvas.dataset.frames = String(Number(this.canvas.dataset.frames || 0) + 1);
    return put.apply(this, args);
  };
}

// Counts the ends of the picture page's busy spells: "send file" turned off while a download
// runs and on again when it has ended, however it ended.
function countDownloads() {
  globalThis.downloadsEnded = 0;
  addEventListener('DOMContentLoaded', () => {
    const send = document.querySelector('[data-template="130"] [data-id="1004"]');
    let wasOff = send.disabled;
    new MutationObserver(() => {
      if (wasOff && !send.disabled) globalThis.downloadsEnded += 1;
      wasOff = send.disabled;
    }).observe(send, { attributes: true, attributeFilter: ['disabled'] });
  });
}

const preview = '[data-template="130"] [data-id="1017"]';
const send = '[data-template="130"] [data-id="1004"]';

export async function openWithDevice(browser, url, link, { connect = true, dpr = 1, before = [] } = {}) {
  const page = await open(browser, url, { dpr,
    before: [...before, new Function(`globalThis.standInLink = '${link}';`), standInDevices, countFrames, countDownloads] });
  await whenRunning(page);
  await page.evaluate(() => globalThis.standInDevice.ready.then(() => true));

  // The file chooser that `open` brings up. The interception is made sure of before the press
  // (a round trip to the page after asking for it): a chooser opened first would be missed.
  page.fileChooser = async (open) => {
    const chooser = page.waitForFileChooser({ timeout: 30000 });
    await page.evaluate(() => 0);
    await open();
    return chooser;
  };

  page.deviceState = () => page.evaluate(() => {
    const s = globalThis.standInDevice.state();
    return { ...s, pictures: s.pictures.map((p) => ({ slot: p.slot, bytes: Array.from(p.bytes) })),
      firmware: s.firmware && Array.from(s.firmware) };
  });
  page.panes = () => page.$$eval('[data-id="1200"], [data-id="1201"], [data-id="1202"]',
    (panes) => panes.map((p) => p.textContent));
  page.frames = () => page.$eval(preview, (c) => Number(c.dataset.frames || 0));

  // The connect button pressed; the core opens the device (or has already, on its arrival).
  page.reconnect = async () => {
    await page.click(`[data-connect="${link}"]`);
    await page.waitForFunction(() => globalThis.standInDevice.counts().open, { timeout: 10000 });
  };

  // Opens a picture with "open file"; resolves to the line under the preview once the core has
  // drawn the picture or said why it refused it.
  page.openPicture = async (file) => {
    const frames = await page.frames();
    const note = await page.$eval('[data-template="130"] [data-id="1009"]', (e) => e.textContent);
    const chooser = await page.fileChooser(() => page.click('[data-template="130"] [data-id="1003"]'));
    await chooser.accept([file]);
    // A new preview, or a new word under it: the line is emptied first when a file is taken, so
    // an empty line alone says nothing yet.
    await page.waitForFunction((frames, note) => {
      const now = document.querySelector('[data-template="130"] [data-id="1009"]').textContent;
      return Number(document.querySelector('[data-template="130"] [data-id="1017"]').dataset.frames || 0) > frames ||
        (now !== note && now !== '');
    }, { timeout: 60000 }, frames, note);
    return page.$eval('[data-template="130"] [data-id="1009"]', (e) => e.textContent);
  };

  // One choice, made as a user makes it, then the new picture awaited.
  const choose = async (name, value) => {
    const changed = await page.evaluate((name, value) => {
      const c = (id) => document.querySelector(`[data-template="130"] [data-id="${id}"]`);
      const target = { fit: c(1011), smooth: c(1012)?.querySelector('input'), gifFit: c(1014)?.querySelector('input'),
        background: c(1016) }[name];
      const current = name === 'fit' ? target.selectedIndex : name === 'background' ? target.value : target.checked;
      if (current === value) return false;
      if (name === 'fit') {
        target.selectedIndex = value;
        target.dispatchEvent(new Event('change', { bubbles: true }));
      } else if (name === 'background') {
        target.value = value;
        target.dispatchEvent(new Event('input', { bubbles: true }));
      } else {
        target.click();
      }
      return true;
    }, name, value);
    // The presses reach the core in order: the send after a choice sends the picture made with it.
    return changed;
  };

  // Formats the device through the page (the question answered Yes), so that a picture it
  // holds afterwards is one sent after this.
  page.format = async () => {
    const count = (await page.deviceState()).formatted;
    await page.click('[role="tab"][aria-controls="page-130"]');
    // Just after a device arrives the core may not have its link up yet and says "not sent":
    // asked again until the device has been formatted.
    for (let attempt = 0; ; ++attempt) {
      await page.click('[data-template="130"] [data-id="1006"]');
      await page.waitForSelector('dialog[data-question][open]');
      await page.click('dialog[data-question] [data-answer="yes"]');
      await page.waitForSelector('dialog[data-question]:not([open])');
      try {
        await page.waitForFunction((n) => globalThis.standInDevice.state().formatted > n, { timeout: 3000 }, count);
        return;
      } catch (error) {
        if (attempt === 5) throw error;
      }
    }
  };

  // Presses "send file" and waits for the download's end; resolves to the picture the device
  // then holds (null when none).
  page.sendAndWait = async () => {
    await page.waitForFunction((s) => !document.querySelector(s).disabled, { timeout: 30000 }, send);
    const ended = await page.evaluate(() => globalThis.downloadsEnded);
    await page.click(send);
    await page.waitForFunction((n) => globalThis.downloadsEnded > n, { timeout: 120000 }, ended);
    const pictures = (await page.deviceState()).pictures;
    return pictures.length ? pictures.at(-1).bytes : null;
  };

  // Opens the picture with the choices and sends it to a freshly formatted device; resolves to
  // the bytes the device holds.
  page.sendPicture = async (file, choices = {}) => {
    await page.format();
    await page.openPicture(file);
    const all = { fit: 0, smooth: false, background: '#000000', ...choices };
    await choose('fit', all.fit);
    await choose('background', all.background);
    await choose('smooth', all.smooth);
    if (choices.gifFit !== undefined) {
      await page.waitForSelector('[data-template="130"] [data-id="1014"]:not([hidden])');
      await choose('gifFit', choices.gifFit);
    }
    return page.sendAndWait();
  };

  page.sendFirmware = async (file) => {
    await page.click('[data-id="1460"]');
    await page.waitForSelector('dialog[data-template="133"][open]');
    const chooser = await page.fileChooser(() => page.click('[data-template="133"] [data-id="1005"]'));
    await chooser.accept([file]);
    await page.waitForFunction(() => !document.querySelector('[data-template="133"] [data-id="1006"]').disabled &&
      document.querySelector('[data-template="133"] [data-id="1009"]').textContent.includes('update.img'), { timeout: 10000 });
    await page.click('[data-template="133"] [data-id="1006"]');
    await page.waitForFunction(() => globalThis.standInDevice.state().firmware?.length > 0, { timeout: 120000 });
    await page.keyboard.press('Escape');
    return (await page.deviceState()).firmware;
  };

  // A one-shot button: pressed, and the frames it sent arrived.
  page.pressAndWait = async (selector) => {
    const reports = (await page.evaluate(() => globalThis.standInDevice.counts())).reportsIn;
    await page.click(selector);
    await page.waitForFunction((n) => globalThis.standInDevice.counts().reportsIn > n, { timeout: 10000 }, reports);
  };

  // Tab until the element has the focus.
  page.tabTo = async (selector) => {
    for (let i = 0; i < 60; ++i) {
      if (await page.evaluate((s) => document.activeElement === document.querySelector(s), selector)) return;
      await page.keyboard.press('Tab');
    }
    throw new Error(`${selector} not reached by Tab`);
  };

  if (connect) await page.reconnect();
  return page;
}
