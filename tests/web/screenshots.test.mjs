// Screenshots of the page in both languages at one and two device pixels per CSS pixel, into
// build-web/screenshots/, to be looked at: the window with a picture and a download under way,
// the test page, the firmware dialog, a question and About. The stand-in core plays the calls.
import assert from 'node:assert/strict';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { assertClean, launch, open, screenshotDir, serve, standInSiteDir, whenRunning } from './harness.mjs';

let server;
let browser;
before(async () => {
  server = await serve(standInSiteDir());
  browser = await launch();
});
after(async () => {
  await browser?.close();
  await server?.stop();
});

// A picture for the preview: a sky, a sun and hills, made here.
function scene() {
  const w = 160, h = 128;
  const rgba = new Uint8ClampedArray(w * h * 4);
  for (let y = 0; y < h; ++y) {
    for (let x = 0; x < w; ++x) {
      const i = (y * w + x) * 4;
      const hill = y > 80 + 18 * Math.sin(x / 23);
      const sun = (x - 118) ** 2 + (y - 34) ** 2 < 180;
      rgba.set(hill ? [46, 139, 87, 255] : sun ? [245, 184, 0, 255] : [22 + y, 50 + y, 79 + y, 255], i);
    }
  }
  return Array.from(rgba);
}

const words = {
  en: { link: 'device is connect', transfer: 'dwonload picture....42%', question: 'Format the device? Every picture stored on it will be deleted.' },
  zh: { link: '设备已连接', transfer: '正在下载图片....42%', question: '要格式化设备吗？设备上保存的所有图片都会被删除。' },
};

for (const language of ['en', 'zh']) {
  for (const dpr of [1, 2]) {
    test(`screenshots (${language}, ${dpr}x)`, async () => {
      const page = await open(browser, server.url, { dpr, width: 760, height: 520,
        before: [new Function(`localStorage.setItem('orvelo.language', '${language}')`)] });
      await whenRunning(page);
      const w = words[language];
      await page.evaluate((pixels, w) => {
        const view = globalThis.standIn.view;
        view.showFrame(160, 128, new Uint8ClampedArray(pixels));
        view.setPaneText(0, w.link);
        view.setPaneText(2, w.transfer);
        view.setProgress(42);
        view.setEnabled('SendPicture', true);
      }, scene(), w);
      const dir = screenshotDir();
      const shot = async (name, element) => {
        const file = path.join(dir, `${name}-${language}-${dpr}x.png`);
        await (element ? (await page.$(element)).screenshot({ path: file }) : page.screenshot({ path: file }));
        return file;
      };
      await shot('picture-page', '#window');
      await page.click('[role="tab"][aria-controls="page-131"]');
      await shot('test-page', '#window');
      await page.click('[role="tab"][aria-controls="page-130"]');
      await page.click('[data-id="1460"]');
      await page.evaluate(() => globalThis.standIn.view.firmwareDialog({ note: '', file: 'update.img' }));
      await shot('firmware-dialog', 'dialog[data-template="133"]');
      await page.keyboard.press('Escape');
      await page.evaluate((q) => globalThis.standIn.view.ask(1, q), w.question);
      await shot('question');
      await page.keyboard.press('Escape');
      await page.click('[data-opens="100"]');
      await shot('about', 'dialog[data-template="100"]');
      await assertClean(assert, page);
      await page.evaluate(() => localStorage.clear());
      await page.close();
    });
  }
}
