// The view the core draws through: every call says what to show, and the page shows exactly
// that. Called on the browser's main thread, in the order the core made the calls.
import { $, control } from './dom.js';

// The preview and the device's screen are drawn at a whole number of device pixels per canvas
// pixel, so that they stay crisp at any zoom and screen density.
export function previewScale() {
  return Math.max(1, Math.round(devicePixelRatio));
}

function sizeCanvas(canvas) {
  const scale = previewScale() / devicePixelRatio;
  canvas.style.width = `${canvas.width * scale}px`;
  canvas.style.height = `${canvas.height * scale}px`;
}

function draw(canvas, width, height, rgba) {
  if (canvas.width !== width || canvas.height !== height) {
    canvas.width = width;
    canvas.height = height;
    sizeCanvas(canvas);
  }
  const pixels = rgba instanceof Uint8ClampedArray ? rgba : new Uint8ClampedArray(rgba);
  canvas.getContext('2d').putImageData(new ImageData(pixels, width, height), 0, 0);
}

// The page's boxes (messages, questions, the access offer) one at a time, in the order asked.
function makeBoxQueue() {
  let last = Promise.resolve();
  return (show) => {
    last = last.then(() => new Promise(show));
    return last;
  };
}

function showBox(dialog, onClosed) {
  dialog.addEventListener('close', () => onClosed(dialog.returnValue), { once: true });
  dialog.returnValue = '';
  dialog.showModal();
}

// Which element stands for each control the core turns on and off.
function enabledTargets(control_) {
  switch (control_) {
    case 'OpenPicture': return [control(130, 1003)];
    case 'SendPicture': return [control(130, 1004)];
    case 'SendFirmware': return [control(133, 1006)];
    case 'Choices':
      return [control(130, 1011), control(130, 1016), $('input', control(130, 1012)),
              $('input', control(130, 1014))];
    case 'Format': return [control(130, 1006), control(131, 1015)];
    default: return [];
  }
}

function hexColour(rgb) {
  return `#${(rgb >>> 0 & 0xffffff).toString(16).padStart(6, '0')}`;
}

export function makeView(core, { texts, storeSetting }) {
  const panes = [1200, 1201, 1202].map((id) => control(102, id));
  const progress = control(102, 1004);
  const preview = control(130, 1017);
  const deviceScreen = $('[data-device-screen]');
  const boxes = makeBoxQueue();
  let dropsTaken = true;
  let cropDrag = false;

  if (texts.progressName) progress.setAttribute('aria-label', texts.progressName);
  sizeCanvas(preview);
  sizeCanvas(deviceScreen);
  // Zooming and moving to another screen change the density.
  addEventListener('resize', () => {
    sizeCanvas(preview);
    sizeCanvas(deviceScreen);
  });

  const question = $('dialog[data-question]');
  for (const button of question.querySelectorAll('[data-answer]')) {
    button.addEventListener('click', () => question.close(button.dataset.answer));
  }

  const message = (title, text) => boxes((done) => {
    const dialog = $('dialog[data-message]');
    const heading = $('[data-title]', dialog);
    heading.textContent = title;
    heading.hidden = !title;
    $('#message-text').textContent = text;
    showBox(dialog, done);
  });

  return {
    takesDrops: () => dropsTaken,
    cropDraggable: () => cropDrag,

    setPaneText(pane, text) {
      if (panes[pane]) panes[pane].textContent = text;
    },
    setProgress(position) {
      progress.value = position;
    },
    setNote(text) {
      control(130, 1009).textContent = text;
    },
    setEnabled(which, on) {
      if (which === 'Drop') dropsTaken = on;
      for (const element of enabledTargets(which)) element.disabled = !on;
    },
    showFrame(width, height, rgba) {
      draw(preview, width, height, rgba);
    },
    showChoices({ fit, smooth, gifFit, background, gifLine, cropDrag: draggable }) {
      control(130, 1011).selectedIndex = fit;
      $('input', control(130, 1012)).checked = smooth;
      $('input', control(130, 1014)).checked = gifFit;
      control(130, 1016).value = hexColour(background);
      control(130, 1013).textContent = gifLine;
      control(130, 1013).hidden = !gifLine;
      control(130, 1014).hidden = !gifLine;
      cropDrag = draggable;
      // Reached by Tab and moved by the arrow keys only while it can be moved.
      preview.tabIndex = draggable ? 0 : -1;
      preview.classList.toggle('draggable', draggable);
      if (draggable && preview.dataset.description) {
        preview.setAttribute('aria-description', preview.dataset.description);
        preview.title = preview.dataset.description;
      } else {
        preview.removeAttribute('aria-description');
        preview.removeAttribute('title');
      }
    },
    showDeviceScreen(width, height, rgba) {
      deviceScreen.hidden = false;
      control(130, 1015).hidden = false;
      $('[data-template="130"]').classList.add('with-device');
      draw(deviceScreen, width, height, rgba);
    },
    showMessage(text) {
      message('', text);
    },
    offerDeviceAccessFix(title, text) {
      message(title, text);
    },
    // Yes and No, No the default: it has the focus, and Esc answers No.
    ask(questionId, text) {
      boxes((done) => {
        $('#question-text').textContent = text;
        showBox(question, (answer) => {
          core.answer(questionId, answer === 'yes');
          done();
        });
        $('[data-answer="no"]', question).focus();
      });
    },
    storeSetting(key, value) {
      storeSetting(key, String(value));
    },
    firmwareDialog(state) {
      drawFirmwareDialog(state);
    },
  };
}

// What the firmware dialog's model says: its captions, the chosen file's line, the note, the
// ports to choose from and which controls are on.
const firmwareControls = { PortList: 1001, OpenPort: 1003, ClosePort: 1004, OpenFirmware: 1005, SendFirmware: 1006 };

function drawFirmwareDialog(state) {
  const dialog = $('dialog[data-template="133"]');
  const text = (id, value) => {
    if (typeof value === 'string') control(133, id).textContent = value;
  };
  if (typeof state.title === 'string') $('h2', dialog).textContent = state.title;
  if (typeof state.portGroup === 'string') $('legend', control(133, 1007)).textContent = state.portGroup;
  text(1005, state.openFirmware);
  text(1006, state.sendFirmware);
  text(1009, state.file);
  text(1010, state.note);
  if (Array.isArray(state.ports)) {
    const list = control(133, 1001);
    const chosen = list.selectedIndex;
    list.replaceChildren(...state.ports.map((p, i) => new Option(p, String(i))));
    list.selectedIndex = Number.isInteger(state.port) ? state.port : Math.min(chosen, state.ports.length - 1);
  }
  for (const [name, on] of Object.entries(state.enabled || {})) {
    const id = firmwareControls[name];
    if (id) control(133, id).disabled = !on;
  }
}
