// The page's own part, against the stand-in core: its templates and identifiers, captions from
// the core in both languages, presses forwarded, questions, files, the preview, keyboard-only
// use, names for screen readers, the security policy, the service worker, the fallbacks.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { assertClean, launch, open, serve, standInSiteDir, whenRunning } from './harness.mjs';

const pictureIds = [1001, 1003, 1004, 1005, 1006, 1007, 1008, 1009, 1010, 1011, 1012, 1013, 1014,
  1015, 1016, 1017];
const testIds = Array.from({ length: 15 }, (_, i) => 1003 + i);
const firmwareIds = [1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009, 1010];

let server;
let browser;
before(async () => {
  server = await serve(standInSiteDir());
  browser = await launch({ language: 'en' });
});
after(async () => {
  await browser?.close();
  await server?.stop();
});

async function openPage(options = {}) {
  const page = await open(browser, server.url + (options.query || ''), options);
  await whenRunning(page);
  return page;
}

const presses = (page) => page.evaluate(() => globalThis.standIn.presses);
const captionOf = (page, selector) => page.$eval(selector, (e) => e.textContent.trim());

describe('templates and controls', () => {
  test('each page and dialog carries its template, each control its identifier', async () => {
    const page = await openPage();
    const found = await page.evaluate((groups) => groups.map(([t, ids]) =>
      ids.filter((id) => !document.querySelector(`[data-template="${t}"] [data-id="${id}"]`))),
    [[130, pictureIds], [131, testIds], [133, firmwareIds], [100, [1100, 1101, 1102]],
      [102, [1460, 1200, 1201, 1202, 1203, 1004]]]);
    assert.deepEqual(found, [[], [], [], [], []], 'missing identifiers per template');
    assert.ok(await page.$('[data-connect="hid"]'));
    assert.ok(await page.$('[data-connect="serial"]'));
    await assertClean(assert, page);
    await page.close();
  });

  test('captions come from the core in its language', async () => {
    const page = await openPage();
    assert.equal(await captionOf(page, '[data-template="130"] [data-id="1003"]'), 'open file');
    assert.equal(await captionOf(page, '[data-template="131"] [data-id="1003"]'), '2.4G图标');
    assert.equal(await captionOf(page, '[data-template="133"] [data-id="1007"] legend'), 'port');
    assert.deepEqual(await page.$$eval('[data-template="130"] [data-id="1011"] option', (o) =>
      o.map((x) => x.textContent)), ['stretch', 'crop', 'fit']);
    assert.equal(await captionOf(page, '[data-template="102"] [data-id="1200"]'), 'device not found');
    assert.equal(await captionOf(page, '[data-opens="100"]'), 'About orvelo...', 'the mnemonic\'s mark left out');
    await page.close();
  });
});

describe('presses reach the core', () => {
  test('the picture page\'s buttons and choices', async () => {
    const page = await openPage();
    for (const id of [1005, 1007, 1006]) await page.click(`[data-template="130"] [data-id="${id}"]`);
    await page.select('[data-template="130"] [data-id="1001"]', '1');
    await page.select('[data-template="130"] [data-id="1011"]', '2');
    await page.click('[data-template="130"] [data-id="1012"] input');
    await page.$eval('[data-template="130"] [data-id="1016"]', (e) => {
      e.value = '#202020';
      e.dispatchEvent(new Event('input', { bubbles: true }));
    });
    assert.deepEqual(await presses(page), [['syncTime'], ['pictureOrTime'], ['format'],
      ['choosePictureKind', 1], ['chooseFit', 2], ['chooseSmooth', true], ['chooseBackground', 0x202020]]);
    await page.close();
  });

  test('the test page sends each of its fifteen requests', async () => {
    const page = await openPage();
    await page.click('[role="tab"][aria-controls="page-131"]');
    for (const id of testIds) await page.click(`[data-template="131"] [data-id="${id}"]`);
    assert.deepEqual(await presses(page), testIds.map((id) => ['testPageRequest', id - 1003]));
    await page.close();
  });

  test('a disabled control sends nothing', async () => {
    const page = await openPage();
    assert.equal(await page.$eval('[data-template="130"] [data-id="1004"]', (e) => e.disabled), true);
    await page.click('[data-template="130"] [data-id="1004"]');
    await page.evaluate(() => globalThis.standIn.view.setEnabled('SendPicture', true));
    await page.click('[data-template="130"] [data-id="1004"]');
    assert.deepEqual(await presses(page), [['sendPicture']]);
    await page.close();
  });
});

describe('files', () => {
  test('a picture chosen with the file chooser and one dropped', async () => {
    const page = await openPage();
    const waiting = page.waitForFileChooser();
    await page.evaluate(() => 0);  // the interception in place before the press
    await page.click('[data-template="130"] [data-id="1003"]');
    const chooser = await waiting;
    assert.equal(await page.$eval('[data-file="picture"]', (e) => e.accept), '.jpg,.jpeg,.gif');
    const file = `${process.env.TMPDIR || '/tmp'}/orvelo-web-chosen.gif`;
    (await import('node:fs')).writeFileSync(file, Buffer.from('GIF89a\x01\x00\x01\x00', 'latin1'));
    await chooser.accept([file]);
    await page.waitForFunction(() => globalThis.standIn.presses.length === 1);
    await page.evaluate(() => {
      const data = new DataTransfer();
      data.items.add(new File([new Uint8Array([0xff, 0xd8, 0xff, 0xe0])], '照片.jpg'));
      const target = document.querySelector('[data-template="130"]');
      target.dispatchEvent(new DragEvent('dragover', { dataTransfer: data, bubbles: true, cancelable: true }));
      target.dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
    });
    await page.waitForFunction(() => globalThis.standIn.presses.length === 2);
    assert.deepEqual(await presses(page), [
      ['openPicture', 'orvelo-web-chosen.gif', { bytes: 10, first: [0x47, 0x49, 0x46, 0x38] }, false],
      ['openPicture', '照片.jpg', { bytes: 4, first: [0xff, 0xd8, 0xff, 0xe0] }, true]]);
    await page.close();
  });

  test('no drop while the core takes none', async () => {
    const page = await openPage();
    await page.evaluate(() => {
      globalThis.standIn.view.setEnabled('Drop', false);
      const data = new DataTransfer();
      data.items.add(new File([new Uint8Array([1])], 'a.jpg'));
      document.querySelector('[data-template="130"]').dispatchEvent(
        new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
    });
    assert.deepEqual(await presses(page), []);
    await page.close();
  });
});

describe('questions', () => {
  const cases = [
    { name: 'Enter answers No', keys: ['Enter'], yes: false },
    { name: 'Esc answers No', keys: ['Escape'], yes: false },
    { name: 'Yes must be chosen', keys: ['Shift+Tab', 'Enter'], yes: true },
  ];
  for (const c of cases) {
    test(c.name, async () => {
      const page = await openPage();
      await page.evaluate(() => globalThis.standIn.view.ask(7, 'Format the device?'));
      await page.waitForSelector('dialog[data-question][open]');
      assert.equal(await page.evaluate(() => document.activeElement.dataset.answer), 'no');
      for (const key of c.keys) {
        if (key === 'Shift+Tab') {
          await page.keyboard.down('Shift');
          await page.keyboard.press('Tab');
          await page.keyboard.up('Shift');
        } else {
          await page.keyboard.press(key);
        }
      }
      await page.waitForFunction(() => globalThis.standIn.presses.length > 0);
      assert.equal(await page.$('dialog[data-question][open]'), null);
      assert.deepEqual(await presses(page), [['answer', 7, c.yes]]);
      await page.close();
    });
  }

  test('a message waits for the question before it', async () => {
    const page = await openPage();
    await page.evaluate(() => {
      globalThis.standIn.view.ask(1, 'first?');
      globalThis.standIn.view.showMessage('then this');
    });
    await page.waitForSelector('dialog[data-question][open]');
    assert.equal(await page.$('dialog[data-message][open]'), null);
    await page.keyboard.press('Escape');
    await page.waitForSelector('dialog[data-message][open]');
    assert.equal(await captionOf(page, '#message-text'), 'then this');
    await page.keyboard.press('Enter');
    await page.waitForSelector('dialog[data-message]:not([open])');
    await page.close();
  });
});

describe('the preview', () => {
  for (const dpr of [1, 1.5, 2, 3]) {
    test(`drawn at a whole factor of device pixels (ratio ${dpr})`, async () => {
      const page = await openPage({ dpr });
      const size = await page.evaluate(() => {
        const rgba = new Uint8ClampedArray(160 * 128 * 4).fill(255);
        globalThis.standIn.view.showFrame(160, 128, rgba);
        const r = document.querySelector('[data-template="130"] [data-id="1017"]').getBoundingClientRect();
        return [r.width * devicePixelRatio, r.height * devicePixelRatio];
      });
      const factor = Math.max(1, Math.round(dpr));
      assert.deepEqual(size.map(Math.round), [160 * factor, 128 * factor]);
      await page.close();
    });
  }

  test('dragged with the pointer and moved by the arrow keys only while the core allows', async () => {
    const page = await openPage();
    const preview = '[data-template="130"] [data-id="1017"]';
    const choices = (cropDrag) => page.evaluate((cropDrag) => globalThis.standIn.view.showChoices(
      { fit: 1, smooth: false, gifFit: false, background: 0, gifLine: '', cropDrag }), cropDrag);
    await choices(false);
    assert.equal(await page.$eval(preview, (e) => e.tabIndex), -1);
    await choices(true);
    assert.equal(await page.$eval(preview, (e) => e.getAttribute('aria-description')),
      'drag the picture to choose the part that shows');
    await page.focus(preview);
    await page.keyboard.press('ArrowLeft');
    await page.keyboard.press('ArrowDown');
    const box = await (await page.$(preview)).boundingBox();
    await page.mouse.move(box.x + 50, box.y + 50);
    await page.mouse.down();
    await page.mouse.move(box.x + 60, box.y + 45);
    await page.mouse.up();
    const got = await presses(page);
    assert.deepEqual(got.slice(0, 2), [['moveCrop', -1, 0], ['moveCrop', 0, 1]]);
    assert.deepEqual(got.at(-2), ['dragCrop', 10, -5]);
    assert.deepEqual(got.at(-1), ['dropCrop']);
    await page.close();
  });

  test('the choices shown as the core says, the GIF line only with its words', async () => {
    const page = await openPage();
    await page.evaluate(() => globalThis.standIn.view.showChoices({ fit: 2, smooth: true, gifFit: true,
      background: 0x123456, gifLine: 'the GIF is larger than the screen', cropDrag: false }));
    const shown = await page.evaluate(() => {
      const c = (id) => document.querySelector(`[data-template="130"] [data-id="${id}"]`);
      return [c(1011).value, c(1012).querySelector('input').checked, c(1014).querySelector('input').checked,
        c(1016).value, c(1013).hidden, c(1014).hidden];
    });
    assert.deepEqual(shown, ['2', true, true, '#123456', false, false]);
    await page.close();
  });
});

describe('keyboard and screen readers', () => {
  test('every control of the picture page and the window is reached by Tab and named', async () => {
    const page = await openPage();
    await page.evaluate(() => globalThis.standIn.view.setEnabled('SendPicture', true));
    const reached = new Set();
    for (let i = 0; i < 40; ++i) {
      await page.keyboard.press('Tab');
      const here = await page.evaluate(() => {
        const e = document.activeElement;
        const holder = e.closest('[data-id]') || e;
        return holder.dataset?.id || holder.dataset?.connect || (e.getAttribute('role') === 'tab' ? 'tab' : e.tagName);
      });
      reached.add(here);
    }
    for (const id of ['1460', 'hid', '1000', '1001', '1003', '1004', '1005', '1006', '1007', '1008', '1011',
      '1012', '1016']) {
      assert.ok(reached.has(id), `${id} reached by Tab (reached: ${[...reached]})`);
    }
    const unnamed = await page.evaluate(async () => [...document.querySelectorAll(
      '#window button, #window select, #window input:not([type=file]), #window progress')]
      .filter((e) => !e.closest('[hidden]'))
      .filter((e) => !(e.getAttribute('aria-label') || e.textContent.trim() || e.labels?.[0]?.textContent.trim()))
      .map((e) => e.outerHTML));
    assert.deepEqual(unnamed, []);
    const tree = await page.accessibility.snapshot();
    const names = [];
    // A list without a caption (the picture's kind) is read out by the item it shows.
    const walk = (n) => {
      if (['button', 'combobox', 'checkbox'].includes(n.role)) names.push(n.name || n.value);
      (n.children || []).forEach(walk);
    };
    walk(tree);
    assert.ok(names.length > 10);
    assert.ok(names.every((n) => n && n.trim()), `every control named: ${JSON.stringify(names)}`);
    await page.close();
  });

  test('the test page is chosen and used by keyboard', async () => {
    const page = await openPage();
    await page.focus('[role="tab"][aria-selected="true"]');
    await page.keyboard.press('ArrowRight');
    assert.equal(await page.$eval('#page-131', (e) => e.hidden), false);
    await page.keyboard.press('Tab');
    await page.keyboard.press('Enter');
    await page.keyboard.press('Tab');
    await page.keyboard.press('Space');
    assert.deepEqual(await presses(page), [['testPageRequest', 0], ['testPageRequest', 1]]);
    await page.close();
  });

  test('the firmware dialog opens from the menu by keyboard and Esc closes it', async () => {
    const page = await openPage();
    await page.focus('[data-id="1460"]');
    await page.keyboard.press('Enter');
    await page.waitForSelector('dialog[data-template="133"][open]');
    await page.keyboard.press('Escape');
    await page.waitForSelector('dialog[data-template="133"]:not([open])');
    await page.close();
  });
});

describe('languages', () => {
  test('the switch stores the choice, reloads, and the core speaks Chinese', async () => {
    const page = await openPage();
    assert.equal(await page.evaluate(() => globalThis.standIn.started.language), 'en');
    await Promise.all([page.waitForNavigation(), page.select('[data-language]', 'zh')]);
    await whenRunning(page);
    assert.equal(await page.evaluate(() => document.documentElement.lang), 'zh-CN');
    assert.equal(await page.evaluate(() => globalThis.standIn.started.language), 'zh');
    assert.equal(await captionOf(page, '[data-template="130"] [data-id="1003"]'), '打开图片');
    assert.equal(await page.$eval('[data-language]', (e) => e.value), 'zh');
    await Promise.all([page.waitForNavigation(), page.select('[data-language]', 'en')]);
    await whenRunning(page);
    await page.close();
  });

  test('the browser\'s language by default', async () => {
    const zhBrowser = await launch({ language: 'zh' });
    try {
      const page = await open(zhBrowser, server.url);
      await whenRunning(page);
      await page.evaluate(() => localStorage.removeItem('orvelo.language'));
      await page.reload();
      await whenRunning(page);
      assert.equal(await page.evaluate(() => globalThis.standIn.started.language), 'zh');
    } finally {
      await zhBrowser.close();
    }
  });

  test('choices kept through the core\'s settings', async () => {
    const page = await openPage();
    await page.evaluate(() => globalThis.standIn.view.storeSetting('fit', '2'));
    await page.reload();
    await whenRunning(page);
    assert.deepEqual(await page.evaluate(() => globalThis.standIn.started.settings), { fit: '2' });
    await page.evaluate(() => localStorage.clear());
    await page.close();
  });
});

describe('what the browser lacks', () => {
  const lacks = [
    { name: 'WebHID', remove: () => { delete Navigator.prototype.hid; }, selector: '[data-connect="hid"]',
      en: 'no WebHID', zh: '不支持 WebHID' },
    { name: 'Web Serial', remove: () => { delete Navigator.prototype.serial; }, selector: '[data-connect="serial"]',
      en: 'no Web Serial', zh: '没有 Web Serial' },
  ];
  for (const lack of lacks) {
    for (const language of ['en', 'zh']) {
      test(`without ${lack.name} a word instead of the button (${language})`, async () => {
        const page = await openPage({ before: [lack.remove,
          new Function(`localStorage.setItem('orvelo.language', '${language}')`)] });
        const word = await page.$eval(lack.selector, (e) => [e.tagName, e.textContent]);
        assert.equal(word[0], 'SPAN');
        assert.ok(word[1].includes(lack[language]), word[1]);
        await page.evaluate(() => localStorage.clear());
        await page.close();
      });
    }
  }

  test('without WebAssembly threads the page says so', async () => {
    const page = await openPage({ before: [() => { delete globalThis.SharedArrayBuffer; }] });
    assert.equal(await page.$eval('#cannot-run', (e) => e.hidden), false);
    assert.match(await captionOf(page, '#cannot-run'), /WebAssembly with threads/);
    assert.equal(await page.$eval('#window', (e) => e.hidden), true);
    await page.close();
  });
});

describe('security and offline', () => {
  test('the server sends the isolation headers and the policy; the page is isolated', async () => {
    const page = await browser.newPage();
    const response = await page.goto(server.url);
    const h = response.headers();
    assert.equal(h['cross-origin-opener-policy'], 'same-origin');
    assert.equal(h['cross-origin-embedder-policy'], 'require-corp');
    assert.match(h['content-security-policy'], /default-src 'self'/);
    assert.equal(await page.evaluate(() => crossOriginIsolated), true);
    await page.close();
  });

  test('a request to another origin is stopped by the policy', async () => {
    const page = await openPage();
    await page.evaluate(() => fetch('http://192.0.2.1/x').catch(() => {}));
    await page.waitForFunction(() => globalThis.policyViolations.length > 0);
    const { violations } = await page.check();
    assert.match(violations[0], /connect-src/);
    await page.close();
  });

  test('on a host without the headers the service worker isolates the page, and it works offline', async () => {
    const plain = await serve(standInSiteDir(), { plain: true });
    const context = await browser.createBrowserContext();
    try {
      const page = await open(context, plain.url);
      await page.waitForFunction(() => !document.getElementById('window').hidden, { timeout: 15000 });
      assert.equal(await page.evaluate(() => crossOriginIsolated), true);
      await assertClean(assert, page);
      // The host gone: the page comes from the service worker's copy.
      await plain.stop();
      await page.goto(`${plain.url}?simulate`);
      await whenRunning(page);
      assert.equal(await page.evaluate(() => crossOriginIsolated), true);
      assert.equal(await page.$eval('#window', (e) => e.hidden), false);
    } finally {
      await context.close();
      await plain.stop().catch(() => {});
    }
  });
});
