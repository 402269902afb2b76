// Screenshots of the page with the WebAssembly core and its simulated device (?simulate), in
// both languages at one and two device pixels per CSS pixel, into build-web/screenshots/: a
// picture opened and sent, the device's screen beside the preview. Skipped until the core is
// built.
import assert from 'node:assert/strict';
import path from 'node:path';
import { test } from 'node:test';
import { assertClean, hasRealCore, launch, open, screenshotDir, serve, whenRunning } from './harness.mjs';
import { deviceSite, testdata } from './device-harness.mjs';

const skip = hasRealCore() ? false : 'the WebAssembly core is not built (scripts/build-web.sh)';

for (const language of ['en', 'zh']) {
  for (const dpr of [1, 2]) {
    test(`the simulated device, sent a picture (${language}, ${dpr}x)`, { skip }, async () => {
      const server = await serve(deviceSite());
      const browser = await launch({ language });
      try {
        const page = await open(browser, `${server.url}?simulate`, { dpr, width: 900, height: 560 });
        await whenRunning(page);
        assert.equal(await page.$eval('#cannot-run', (e) => e.hidden), true);
        const waiting = page.waitForFileChooser();
        await page.evaluate(() => 0);  // the interception in place before the press
        await page.click('[data-template="130"] [data-id="1003"]');
        const chooser = await waiting;
        await chooser.accept([testdata('jpeg/baseline/iptc_422_exifthumb_640x480.jpg')]);
        const send = '[data-template="130"] [data-id="1004"]';
        await page.waitForFunction((s) => !document.querySelector(s).disabled, { timeout: 60000 }, send);
        await page.click(send);
        await page.waitForFunction((s) => !document.querySelector(s).disabled &&
          document.querySelector('[data-id="1202"]').textContent !== '', { timeout: 120000 }, send);
        assert.equal(await page.$eval('[data-device-screen]', (e) => e.hidden), false, 'the device\'s screen shown');
        const file = path.join(screenshotDir(), `core-picture-page-${language}-${dpr}x.png`);
        await (await page.$('#window')).screenshot({ path: file });
        await assertClean(assert, page);
      } finally {
        await browser.close();
        await server.stop();
      }
    });
  }
}
