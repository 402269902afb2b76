// Sets the page up from the core's description of its templates and forwards every press to
// the core. What a press does, and what the page shows after it, is the core's to say.
import { $, $$, control } from './dom.js';
import { makeView, previewScale } from './view.js';

const settingPrefix = 'orvelo.setting.';
// WebHID's chooser lists only the device (USB vendor 0x1EA7, product 0x005A).
const hidFilters = [{ vendorId: 0x1ea7, productId: 0x005a }];

// core.pages(): { templates: [{ id, caption?, controls: [{ id, kind, caption, items?, name?,
// description?, accept? }] }], texts: { key: text } } (as a JSON string or an object).
// Asked before the core starts, so in the language it will start with.
function readDescription(core, language) {
  const raw = core.pages(language);
  const description = typeof raw === 'string' ? JSON.parse(raw) : raw;
  const templates = Array.isArray(description.templates)
    ? description.templates
    : Object.entries(description.templates || {}).map(([id, t]) => ({ id: Number(id), ...t }));
  return { templates, texts: description.texts || {} };
}

// The windows' captions mark a keyboard mnemonic with '&' ("&Help"); a page shows the letter.
const withoutMnemonic = (text) => text.replace(/&(.)/g, '$1');

function setCaption(element, c) {
  const caption = withoutMnemonic(c.caption ?? '');
  if (element instanceof HTMLSelectElement) {
    const chosen = element.selectedIndex;
    element.replaceChildren(...(c.items || []).map((item, i) => new Option(item, String(i))));
    if (chosen >= 0 && chosen < element.options.length) element.selectedIndex = chosen;
    if (caption) element.setAttribute('aria-label', caption);
  } else if (element instanceof HTMLFieldSetElement) {
    $('legend', element).textContent = caption;
  } else if (element.classList.contains('check')) {
    $('span', element).textContent = caption;
  } else if (element instanceof HTMLInputElement || element instanceof HTMLCanvasElement ||
             element instanceof HTMLProgressElement || element instanceof HTMLImageElement) {
    if (caption) {
      element.setAttribute('aria-label', caption);
      element.title = caption;
    }
  } else {
    element.textContent = caption;
  }
  if (c.name) element.setAttribute('aria-label', c.name);
  if (c.description) element.dataset.description = c.description;
  if (c.accept) element.dataset.accept = [].concat(c.accept).join(',');
}

function applyDescription({ templates, texts }) {
  for (const t of templates) {
    const root = $(`[data-template="${t.id}"]`);
    if (!root) continue;
    if (t.caption && root instanceof HTMLDialogElement) {
      const heading = $('h2', root);
      if (heading) heading.textContent = t.caption;
    }
    for (const c of t.controls || []) {
      const element = control(t.id, c.id);
      if (element) setCaption(element, c);
    }
  }
  for (const element of $$('[data-text]')) {
    const text = texts[element.dataset.text];
    if (text !== undefined) element.textContent = withoutMnemonic(text);
  }
  if (texts.title) document.title = texts.title;
  const preview = control(130, 1017);
  if (texts.previewName && !preview.hasAttribute('aria-label')) {
    preview.setAttribute('aria-label', texts.previewName);
  }
}

// A file the browser cannot read (gone, or taken away since it was chosen) never reaches the
// core: the browser's own words for why go to the line under the preview.
async function readThen(file, use) {
  let bytes;
  try {
    bytes = new Uint8Array(await file.arrayBuffer());
  } catch (error) {
    control(130, 1009).textContent = `${file.name}: ${error.message}`;
    return;
  }
  use(file.name, bytes);
}

// What a file chooser offers, from the extensions the core's description gives its button.
function wireFileChooser(button, input, open) {
  button.addEventListener('click', () => {
    if (button.dataset.accept) input.accept = button.dataset.accept;
    input.value = '';
    input.click();
  });
  input.addEventListener('change', () => {
    const file = input.files?.[0];
    if (file) readThen(file, open);
  });
}

function wirePicturePage(core, view) {
  const page = $('[data-template="130"]');
  const on = (id, event, fn) => control(130, id).addEventListener(event, fn);
  wireFileChooser(control(130, 1003), $('[data-file="picture"]', page),
                  (name, bytes) => core.openPicture(name, bytes, false));
  on(1004, 'click', () => core.sendPicture());
  on(1005, 'click', () => core.syncTime());
  on(1007, 'click', () => core.pictureOrTime());
  on(1006, 'click', () => core.format());
  on(1001, 'change', (e) => core.choosePictureKind(e.target.selectedIndex));
  on(1011, 'change', (e) => core.chooseFit(e.target.selectedIndex));
  on(1016, 'input', (e) => core.chooseBackground(parseInt(e.target.value.slice(1), 16)));
  $('input', control(130, 1012)).addEventListener('change', (e) => core.chooseSmooth(e.target.checked));
  $('input', control(130, 1014)).addEventListener('change', (e) => core.chooseGifFit(e.target.checked));

  // A picture dropped anywhere on the page, while the core takes drops.
  page.addEventListener('dragover', (e) => {
    if (!e.dataTransfer?.types.includes('Files')) return;
    e.preventDefault();
    e.dataTransfer.dropEffect = view.takesDrops() ? 'copy' : 'none';
  });
  page.addEventListener('drop', (e) => {
    e.preventDefault();
    const file = e.dataTransfer?.files?.[0];
    if (file && view.takesDrops()) readThen(file, (name, bytes) => core.openPicture(name, bytes, true));
  });

  wireCropDrag(core, view, control(130, 1017));
}

// The preview is dragged with the pointer (canvas pixels moved since the press) and moved by
// the arrow keys, while the core says the picture may be dragged.
function wireCropDrag(core, view, canvas) {
  let pressed = null;
  const perCanvas = () => previewScale() / devicePixelRatio;
  canvas.addEventListener('pointerdown', (e) => {
    if (!view.cropDraggable() || e.button !== 0) return;
    pressed = { x: e.clientX, y: e.clientY };
    canvas.setPointerCapture(e.pointerId);
    canvas.classList.add('dragging');
  });
  canvas.addEventListener('pointermove', (e) => {
    if (!pressed) return;
    core.dragCrop((e.clientX - pressed.x) / perCanvas(), (e.clientY - pressed.y) / perCanvas());
  });
  const release = () => {
    if (!pressed) return;
    pressed = null;
    canvas.classList.remove('dragging');
    core.dropCrop();
  };
  canvas.addEventListener('pointerup', release);
  canvas.addEventListener('pointercancel', release);
  const arrows = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] };
  canvas.addEventListener('keydown', (e) => {
    const step = arrows[e.key];
    if (!step || !view.cropDraggable() || pressed) return;
    e.preventDefault();
    core.moveCrop(step[0], step[1]);
  });
}

function wireTestPage(core) {
  for (const button of $$('[data-template="131"] button[data-id]')) {
    const request = Number(button.dataset.id) - 1003;
    button.addEventListener('click', () => core.testPageRequest(request));
  }
}

// The tabs follow the usual pattern: Tab reaches the chosen one, the arrow keys choose.
function wireTabs() {
  const tabs = $$('[role="tab"]');
  const choose = (tab) => {
    for (const t of tabs) {
      const chosen = t === tab;
      t.setAttribute('aria-selected', String(chosen));
      t.tabIndex = chosen ? 0 : -1;
      document.getElementById(t.getAttribute('aria-controls')).hidden = !chosen;
    }
  };
  tabs.forEach((tab, i) => {
    tab.addEventListener('click', () => choose(tab));
    tab.addEventListener('keydown', (e) => {
      const step = { ArrowRight: 1, ArrowLeft: -1 }[e.key];
      if (!step) return;
      const next = tabs[(i + step + tabs.length) % tabs.length];
      choose(next);
      next.focus();
    });
  });
}

// A connect button the browser cannot serve becomes the word why, not a dead button (the
// core's word; the page's own before the core has one).
function replaceWithWord(button, word) {
  const note = document.createElement('span');
  note.className = 'missing-api';
  note.textContent = word;
  note.dataset.connect = button.dataset.connect;
  note.setAttribute('role', 'note');
  button.replaceWith(note);
}

function wireConnect(core, words, texts) {
  const hid = $('[data-connect="hid"]');
  if (!('hid' in navigator)) {
    replaceWithWord(hid, texts.noHid || words.noHid);
  } else {
    hid.addEventListener('click', async () => {
      try {
        const devices = await navigator.hid.requestDevice({ filters: hidFilters });
        if (devices.length) core.hidConnect();
      } catch {
        // the chooser was closed without a choice
      }
    });
  }
  const serial = $('[data-connect="serial"]');
  if (!('serial' in navigator)) {
    replaceWithWord(serial, texts.noSerial || words.noSerial);
  } else {
    serial.addEventListener('click', async () => {
      try {
        await navigator.serial.requestPort();
        core.serialConnect();
      } catch {
        // the chooser was closed without a choice
      }
    });
  }
  $('[data-simulate]').addEventListener('click', () => {
    const url = new URL(location.href);
    url.searchParams.set('simulate', '');
    location.assign(url.href);
  });
}

function wireFirmwareDialog(core) {
  const dialog = $('dialog[data-template="133"]');
  wireFileChooser(control(133, 1005), $('[data-file="firmware"]', dialog),
                  (name, bytes) => core.firmwareOpen(name, bytes));
  control(133, 1006).addEventListener('click', () => core.firmwareSend());
  control(133, 1003).addEventListener('click', () => core.serialOpen());
  control(133, 1004).addEventListener('click', () => core.serialClose());
  control(133, 1001).addEventListener('change', (e) => core.choosePort(e.target.selectedIndex));
  // The dialog's model says what it shows each time it opens.
  control(102, 1460).addEventListener('click', () => core.firmwareDialog());
}

function wireMenu() {
  for (const item of $$('[data-opens]')) {
    const dialog = $(`dialog[data-template="${item.dataset.opens}"]`);
    item.addEventListener('click', () => dialog.showModal());
  }
}

function wireLanguage(language, storeLanguage) {
  const select = $('[data-language]');
  select.value = language;
  select.addEventListener('change', () => {
    storeLanguage(select.value);
    location.reload();
  });
}

function storedSettings() {
  const settings = {};
  for (let i = 0; i < localStorage.length; ++i) {
    const key = localStorage.key(i);
    if (key.startsWith(settingPrefix)) settings[key.slice(settingPrefix.length)] = localStorage.getItem(key);
  }
  return settings;
}

export function startPage(core, { language, simulate, words, storeLanguage }) {
  const description = readDescription(core, language);
  applyDescription(description);
  const view = makeView(core, {
    texts: description.texts,
    storeSetting: (key, value) => localStorage.setItem(settingPrefix + key, value),
  });
  wirePicturePage(core, view);
  wireTestPage(core);
  wireTabs();
  wireConnect(core, words, description.texts);
  wireFirmwareDialog(core);
  wireMenu();
  wireLanguage(language, storeLanguage);
  $('#window').hidden = false;
  core.start({ view, language, simulate, settings: storedSettings() });
  // The browser allows the page no question of its own while it goes: where the core's rule
  // says closing must ask (a firmware update runs), the browser's own leave-page question asks.
  addEventListener('beforeunload', (e) => {
    if (!core.closingAsks()) return;
    e.preventDefault();
    e.returnValue = '';
  });
  addEventListener('pagehide', () => core.close(), { once: true });
}
