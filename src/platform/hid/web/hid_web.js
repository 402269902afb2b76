// The main thread's half of the WebHID backend (hid_web.cpp): opens the devices the page was
// granted, lists each with the C++ half, hands it every input report with the report
// identifier in front, and sends output reports, settling the writer's wait when the promise
// does.
mergeInto(LibraryManager.library, {
  $OrveloHid: {
    // The device of ours: USB vendor 0x1EA7, product 0x005A.
    filters: [{ vendorId: 0x1ea7, productId: 0x005a }],
    next: 1,
    listed: [],  // { device, number, onReport } while listed
    listening: false,

    numberOf: function(device) {
      const entry = OrveloHid.listed.find(function(e) { return e.device === device; });
      return entry ? entry.number : undefined;
    },

    // Longest report of `kind` ('inputReports', 'outputReports') counted as Windows counts it:
    // the data bytes and the identifier byte; 0 when the device has none.
    reportLength: function(device, kind) {
      let longest = 0;
      for (const collection of device.collections || []) {
        for (const report of collection[kind] || []) {
          let bits = 0;
          for (const item of report.items || []) bits += item.reportSize * item.reportCount;
          longest = Math.max(longest, Math.ceil(bits / 8) + 1);
        }
      }
      return longest;
    },

    ours: function(device) {
      return OrveloHid.filters.some((f) => device.vendorId === f.vendorId && device.productId === f.productId);
    },

    add: async function(device) {
      if (!OrveloHid.ours(device) || OrveloHid.numberOf(device) !== undefined) return;
      try {
        if (!device.opened) await device.open();
      } catch (e) {
        err('orvelo: the device could not be opened: ' + e);
        return;
      }
      if (OrveloHid.numberOf(device) !== undefined) return;
      const number = OrveloHid.next++;
      const onReport = (event) => {
        if (OrveloHid.numberOf(device) !== number) return;
        const data = new Uint8Array(event.data.buffer, event.data.byteOffset, event.data.byteLength);
        const report = _malloc(data.length + 1);
        HEAPU8[report] = event.reportId;
        HEAPU8.set(data, report + 1);
        _orvelo_hid_web_input(number, report, data.length + 1);
        _free(report);
      };
      OrveloHid.listed.push({ device: device, number: number, onReport: onReport });
      device.addEventListener('inputreport', onReport);
      _orvelo_hid_web_added(number, device.vendorId, device.productId,
                            OrveloHid.reportLength(device, 'inputReports') || 65,
                            OrveloHid.reportLength(device, 'outputReports') || 65);
    },

    // The listener goes with the entry: a device object the browser gives again (granted
    // anew, or back from sleep) would otherwise carry one more dead listener each time.
    remove: function(device) {
      const entry = OrveloHid.listed.find(function(e) { return e.device === device; });
      if (!entry) return;
      device.removeEventListener('inputreport', entry.onReport);
      OrveloHid.listed = OrveloHid.listed.filter(function(e) { return e !== entry; });
      _orvelo_hid_web_removed(entry.number);
    },

    deviceOf: function(number) {
      const entry = OrveloHid.listed.find(function(e) { return e.number === number; });
      return entry ? entry.device : null;
    },
  },

  orvelo_hid_web_refresh__deps: ['$OrveloHid', 'malloc', 'free'],
  orvelo_hid_web_refresh__proxy: 'async',
  orvelo_hid_web_refresh: function() {
    if (typeof navigator === 'undefined' || !navigator.hid) return;
    if (!OrveloHid.listening) {
      OrveloHid.listening = true;
      navigator.hid.addEventListener('connect', (event) => OrveloHid.add(event.device));
      navigator.hid.addEventListener('disconnect', (event) => OrveloHid.remove(event.device));
    }
    navigator.hid.getDevices().then((devices) => {
      for (const device of devices) OrveloHid.add(device);
    });
  },

  // `report` (malloc'd, freed here) is the report identifier and the data bytes.
  orvelo_hid_web_send__deps: ['$OrveloHid', 'free'],
  orvelo_hid_web_send__proxy: 'async',
  orvelo_hid_web_send: function(number, call, report, length) {
    const id = HEAPU8[report];
    const data = HEAPU8.slice(report + 1, report + length);
    _free(report);
    const device = OrveloHid.deviceOf(number);
    if (!device) {
      _orvelo_web_call_done(call, 0);
      return;
    }
    device.sendReport(id, data).then(() => _orvelo_web_call_done(call, 1),
                                      () => _orvelo_web_call_done(call, 0));
  },
});
