// Stand-ins for the browser's device objects, run in the page before its own scripts: a WebHID
// device (navigator.hid) or a Web Serial port (navigator.serial) behind which the simulator
// module (createOrveloSim, served at test/orvelo_sim.js) plays the device. The test reads what
// the device holds and switches faults through globalThis.standInDevice. Which of the two is
// made is chosen by globalThis.standInLink ('hid' or 'serial'), set by the script before.
(() => {
  const link = globalThis.standInLink || 'hid';
  const state = {
    sim: null,
    granted: false,
    plugged: true,
    reportsIn: 0,        // output reports the host sent
    unplugAfter: 0,      // unplug when this many more reports (or writes) have come; 0: never
    lineSettings: null,  // what the host opened the serial port with
    opens: 0,
    closes: 0,
    // Input reports kept back (WebHID): the device busy with the host's frames but not yet
    // answering. `passBeforeHold` more pass before the holding starts.
    held: null,
    passBeforeHold: 0,
  };
  // The simulator: loaded once, and made anew when the device is plugged in again (a device
  // starts afresh when it gets power back; one that vanished answers nothing any more).
  const simLoaded = new Promise((resolve, reject) => {
    const script = document.createElement('script');
    script.src = 'test/orvelo_sim.js';
    script.onload = resolve;
    script.onerror = () => reject(new Error('test/orvelo_sim.js did not load'));
    // Run before the page exists: the script goes in as soon as there is an element for it.
    const place = () => (document.head || document.documentElement).append(script);
    if (document.documentElement) {
      place();
    } else {
      new MutationObserver((_, observer) => {
        if (!document.documentElement) return;
        observer.disconnect();
        place();
      }).observe(document, { childList: true });
    }
  });
  const newSim = () => simLoaded.then(() => createOrveloSim()).then((sim) => {
    state.sim = sim;
    attach(sim);
    return sim;
  });
  let simReady = newSim();

  // A host write counted towards an unplug the test asked for.
  function countWrite() {
    state.reportsIn += 1;
    if (state.unplugAfter > 0 && --state.unplugAfter === 0) queueMicrotask(() => standInDevice.unplug());
  }

  // An event as the browser makes it; `target` stands for the port a navigator.serial event
  // is about (the browser's bubble from the port to navigator.serial).
  const fire = (target, type, init) => {
    const event = new Event(type);
    for (const [key, value] of Object.entries(init)) {
      Object.defineProperty(event, key, { value, enumerable: true });
    }
    target.dispatchEvent(event);
    target[`on${type}`]?.(event);
  };

  // Listeners the page keeps on the device object, counted so that a test can see them pile up.
  class CountingTarget extends EventTarget {
    constructor() {
      super();
      this.listeners = 0;
    }
    addEventListener(type, listener, options) {
      this.listeners += 1;
      super.addEventListener(type, listener, options);
    }
    removeEventListener(type, listener, options) {
      this.listeners -= 1;
      super.removeEventListener(type, listener, options);
    }
  }

  class StandInHidDevice extends CountingTarget {
    constructor() {
      super();
      this.vendorId = 0x1ea7;
      this.productId = 0x005a;
      this.productName = 'orvelo stand-in';
      this.opened = false;
      this.oninputreport = null;
      const report = (reportId) => ({ reportId, items: [{ reportSize: 8, reportCount: 64 }] });
      this.collections = [{ usagePage: 0xff00, usage: 1, type: 1, children: [],
        inputReports: [report(0)], outputReports: [report(0)], featureReports: [] }];
    }
    async open() {
      if (!state.plugged) throw new DOMException('Failed to open the device.', 'NotAllowedError');
      await simReady;
      this.opened = true;
      state.opens += 1;
    }
    async close() {
      this.opened = false;
      state.closes += 1;
    }
    async forget() {
      state.granted = false;
      this.opened = false;
    }
    async sendReport(reportId, data) {
      if (!this.opened || !state.plugged) throw new DOMException('The device must be opened first.', 'InvalidStateError');
      const bytes = new Uint8Array(data.buffer ? data.buffer.slice(data.byteOffset, data.byteOffset + data.byteLength) : data);
      if (reportId !== 0 || bytes.length !== 64) throw new TypeError(`report ${reportId} of ${bytes.length} bytes`);
      countWrite();
      state.sim.hidOutput(bytes);
    }
    async sendFeatureReport() {
      throw new DOMException('no feature reports', 'NotAllowedError');
    }
    async receiveFeatureReport() {
      throw new DOMException('no feature reports', 'NotAllowedError');
    }
  }

  class StandInSerialPort extends CountingTarget {
    constructor() {
      super();
      this.readable = null;
      this.writable = null;
      this.connected = true;
    }
    getInfo() {
      return { usbVendorId: 0x1a86, usbProductId: 0x7523 };
    }
    async open(options) {
      if (!state.plugged) throw new DOMException('Failed to open serial port.', 'NetworkError');
      if (this.readable) throw new DOMException('The port is already open.', 'InvalidStateError');
      const sim = await simReady;
      state.lineSettings = { baudRate: options.baudRate, dataBits: options.dataBits ?? 8,
        stopBits: options.stopBits ?? 1, parity: options.parity ?? 'none', flowControl: options.flowControl ?? 'none' };
      state.opens += 1;
      let controller;
      this.readable = new ReadableStream({ start: (c) => { controller = c; } });
      sim.onSerial = (bytes) => {
        try {
          controller.enqueue(new Uint8Array(bytes));
        } catch {
          // the host has stopped reading
        }
      };
      this.endRead = (error) => {
        try {
          error ? controller.error(error) : controller.close();
        } catch {
          // already ended
        }
      };
      this.writable = new WritableStream({
        write: (chunk) => {
          if (!state.plugged) throw new DOMException('The device has been lost.', 'NetworkError');
          const bytes = new Uint8Array(chunk);
          for (let i = 0; i < bytes.length; i += 64) countWrite();
          sim.serialInput(bytes);
        },
      });
    }
    async close() {
      this.endRead?.();
      this.readable = null;
      this.writable = null;
      state.closes += 1;
    }
    async setSignals() {}
    async getSignals() {
      return { dataCarrierDetect: false, clearToSend: true, ringIndicator: false, dataSetReady: true };
    }
    async forget() {
      state.granted = false;
    }
  }

  const makeDevice = () => (link === 'hid' ? new StandInHidDevice() : new StandInSerialPort());
  // The browser makes a new object for a device plugged in again.
  let device = makeDevice();

  class StandInApi extends EventTarget {
    constructor(kind) {
      super();
      this.kind = kind;
      this.onconnect = null;
      this.ondisconnect = null;
    }
    async getDevices() {
      return state.granted && state.plugged ? [device] : [];
    }
    async getPorts() {
      return state.granted && state.plugged ? [device] : [];
    }
    // The browser's chooser, answered at once: the device is picked.
    async requestDevice({ filters } = {}) {
      const matches = (filters || []).some((f) => f.vendorId === device.vendorId &&
        (f.productId === undefined || f.productId === device.productId));
      if (!matches || !state.plugged) return [];
      state.granted = true;
      return [device];
    }
    async requestPort() {
      if (!state.plugged) throw new DOMException('No port selected by the user.', 'NotFoundError');
      state.granted = true;
      return device;
    }
  }

  const api = new StandInApi(link);
  const standInDevice = {
    get ready() {
      return simReady;
    },
    state: () => state.sim.state(),
    fault: (faults) => state.sim.fault(faults),
    counts: () => ({ reportsIn: state.reportsIn, opens: state.opens, closes: state.closes,
      open: link === 'hid' ? device.opened : device.readable !== null,
      deviceListeners: device.listeners,
      granted: state.granted, plugged: state.plugged, lineSettings: state.lineSettings }),
    unplugAfter(writes) {
      state.unplugAfter = writes;
    },
    // Holds the device's replies once `after` more have passed, until releaseReplies().
    holdReplies(after = 0) {
      state.passBeforeHold = after;
      state.held = [];
    },
    releaseReplies() {
      const kept = state.held || [];
      state.held = null;
      for (const { sim, bytes } of kept) report(sim, bytes);
    },
    unplug() {
      if (!state.plugged) return;
      state.plugged = false;
      if (link === 'hid') {
        device.opened = false;
        fire(api, 'disconnect', { device });
      } else {
        device.connected = false;
        device.endRead?.(new DOMException('The device has been lost.', 'NetworkError'));
        fire(api, 'disconnect', { target: device });
        fire(device, 'disconnect', {});
      }
    },
    async plug() {
      if (state.plugged) return;
      simReady = newSim();
      await simReady;
      state.plugged = true;
      device = makeDevice();
      if (link === 'hid') {
        fire(api, 'connect', { device });
      } else {
        fire(api, 'connect', { target: device });
      }
    },
  };
  globalThis.standInDevice = standInDevice;

  // Input reports from the simulator reach the page as the browser delivers them; the
  // simulator's own unplug fault pulls the stand-in out.
  function attach(sim) {
    sim.onUnplug = () => standInDevice.unplug();
    sim.onReport = (bytes) => {
      if (state.held && state.passBeforeHold > 0) {
        state.passBeforeHold -= 1;
      } else if (state.held) {
        state.held.push({ sim, bytes });
        return;
      }
      report(sim, bytes);
    };
  }

  function report(sim, bytes) {
    if (link !== 'hid' || !device.opened || !state.plugged || state.sim !== sim) return;
    const data = new DataView(new Uint8Array(bytes).buffer);
    fire(device, 'inputreport', { device, reportId: 0, data });
  }

  const place = link === 'hid' ? 'hid' : 'serial';
  Object.defineProperty(Navigator.prototype, place, { configurable: true, get: () => api });
})();
