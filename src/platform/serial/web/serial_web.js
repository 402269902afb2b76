// The main thread's half of the Web Serial backend (serial_web.cpp) and of the port
// inventory: lists the ports the page was granted, opens one with the link's line settings,
// reads it in a loop that hands every chunk to the C++ half, writes, and closes, settling the
// waiting thread's call as each promise settles.
mergeInto(LibraryManager.library, {
  $OrveloSerial: {
    ports: [],  // granted ports, by number - 1, in the order they were granted
    open: {},  // number -> { port, reader, writer, reading }
    listening: false,

    numberOf: function(port) {
      const at = OrveloSerial.ports.indexOf(port);
      if (at < 0) {
        OrveloSerial.ports.push(port);
        return OrveloSerial.ports.length;
      }
      return at + 1;
    },

    // Lists the granted ports with the C++ half; resolves once listed.
    refresh: async function() {
      if (typeof navigator === 'undefined' || !navigator.serial) return;
      if (!OrveloSerial.listening) {
        OrveloSerial.listening = true;
        const changed = (arrival) => () => OrveloSerial.refresh().then(() => _orvelo_web_device_change(arrival));
        navigator.serial.addEventListener('connect', changed(1));
        navigator.serial.addEventListener('disconnect', changed(0));
      }
      const granted = await navigator.serial.getPorts();
      _orvelo_serial_web_list_begin();
      for (const port of granted) {
        const info = port.getInfo ? port.getInfo() : {};
        _orvelo_serial_web_list_port(OrveloSerial.numberOf(port),
                                     info.usbVendorId === undefined ? -1 : info.usbVendorId,
                                     info.usbProductId === undefined ? -1 : info.usbProductId);
      }
      _orvelo_serial_web_list_end();
    },

    readLoop: async function(number, state) {
      try {
        while (true) {
          const chunk = await state.reader.read();
          if (chunk.done) break;
          const value = chunk.value;
          if (!value || !value.length) continue;
          const bytes = _malloc(value.length);
          HEAPU8.set(value, bytes);
          _orvelo_serial_web_input(number, bytes, value.length);
          _free(bytes);
        }
      } catch (e) {
        // the port is gone, or was closed
      }
      _orvelo_serial_web_ended(number);
    },
  },

  orvelo_serial_web_refresh__deps: ['$OrveloSerial', 'malloc', 'free', '$getWasmTableEntry'],
  orvelo_serial_web_refresh__proxy: 'async',
  orvelo_serial_web_refresh: function(then, context) {
    OrveloSerial.refresh().finally(() => {
      if (then) {{{ makeDynCall('vi', 'then') }}}(context);
    });
  },

  orvelo_serial_web_open__deps: ['$OrveloSerial'],
  orvelo_serial_web_open__proxy: 'async',
  orvelo_serial_web_open: function(number, call, baud, dataBits, stopBits, parity) {
    const port = OrveloSerial.ports[number - 1];
    if (!port) {
      _orvelo_web_call_done(call, 3);
      return;
    }
    if (OrveloSerial.open[number]) {
      _orvelo_web_call_done(call, 2);
      return;
    }
    const options = {
      baudRate: baud, dataBits: dataBits, stopBits: stopBits,
      parity: ['none', 'odd', 'even'][parity] || 'none', flowControl: 'none',
    };
    port.open(options).then(() => {
      const state = { port: port, reader: port.readable.getReader(), writer: port.writable.getWriter() };
      OrveloSerial.open[number] = state;
      state.reading = OrveloSerial.readLoop(number, state);
      _orvelo_web_call_done(call, 1);
    }, (e) => {
      // An open port (here or in another program) refuses with InvalidStateError or NetworkError.
      _orvelo_web_call_done(call, e && e.name === 'NotFoundError' ? 3 : 2);
    });
  },

  orvelo_serial_web_write__deps: ['$OrveloSerial', 'free'],
  orvelo_serial_web_write__proxy: 'async',
  orvelo_serial_web_write: function(number, call, data, length) {
    const bytes = HEAPU8.slice(data, data + length);
    _free(data);
    const state = OrveloSerial.open[number];
    if (!state) {
      _orvelo_web_call_done(call, 0);
      return;
    }
    state.writer.write(bytes).then(() => _orvelo_web_call_done(call, 1),
                                   () => _orvelo_web_call_done(call, 0));
  },

  orvelo_serial_web_close__deps: ['$OrveloSerial'],
  orvelo_serial_web_close__proxy: 'async',
  orvelo_serial_web_close: function(number, call) {
    const state = OrveloSerial.open[number];
    if (!state) {
      _orvelo_web_call_done(call, 1);
      return;
    }
    delete OrveloSerial.open[number];
    (async () => {
      try { await state.reader.cancel(); } catch (e) {}
      await state.reading;
      try { state.reader.releaseLock(); } catch (e) {}
      try { await state.writer.close(); } catch (e) {}
      try { state.writer.releaseLock(); } catch (e) {}
      try { await state.port.close(); } catch (e) {}
      _orvelo_web_call_done(call, 1);
    })();
  },

  orvelo_serial_web_dtr__deps: ['$OrveloSerial'],
  orvelo_serial_web_dtr__proxy: 'async',
  orvelo_serial_web_dtr: function(number, on) {
    const state = OrveloSerial.open[number];
    if (state && state.port.setSignals) state.port.setSignals({ dataTerminalReady: !!on }).catch(() => {});
  },
});
