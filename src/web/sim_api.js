// The simulated device's JavaScript face (web/README.md), added to the module that
// createOrveloSim() resolves to: the page's tests hand it the host's bytes and get the
// device's answers back through onReport (HID: one input report's 64 data bytes at a time) or
// onSerial (the serial line's bytes), a moment later, as a device answers.
(function() {
  const takeAnswer = (count) => {
    const p = _orvelo_sim_answer();
    return HEAPU8.slice(p, p + count);
  };
  const feed = (bytes, hid) => {
    bytes = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
    const p = _malloc(Math.max(bytes.length, 1));
    HEAPU8.set(bytes, p);
    const count = _orvelo_sim_feed(p, bytes.length, hid ? 1 : 0);
    _free(p);
    const answer = takeAnswer(count);
    const vanished = _orvelo_sim_vanished() !== 0;
    Promise.resolve().then(() => {
      if (hid) {
        for (let at = 0; at < answer.length; at += 64) {
          if (Module['onReport']) Module['onReport'](answer.slice(at, at + 64));
        }
      } else if (answer.length && Module['onSerial']) {
        Module['onSerial'](answer);
      }
      if (vanished && Module['onUnplug']) Module['onUnplug']();
    });
  };
  const stored = (slot) => {
    const size = _malloc(4);
    const p = _orvelo_sim_stored(slot, size);
    const length = HEAP32[size >> 2];
    _free(size);
    if (length < 0) return null;
    const bytes = p ? HEAPU8.slice(p, p + length) : new Uint8Array(0);
    if (p) _free(p);
    return bytes;
  };

  Module['hidOutput'] = (bytes) => feed(bytes, true);
  Module['serialInput'] = (bytes) => feed(bytes, false);
  Module['state'] = () => {
    const p = _orvelo_sim_state();
    const state = JSON.parse(UTF8ToString(p));
    _free(p);
    state.pictures = state.pictures.map((picture) => ({ slot: picture.slot, bytes: stored(picture.slot) }));
    state.firmware = stored(-1);
    return state;
  };
  // { dropReply: n, corruptReply: n, unplug: n (after n data frames), refuseStart: bool }; n > 0
  // arms the fault for the n-th event from now. { reset: true } clears every fault first.
  Module['fault'] = (faults) => {
    faults = faults || {};
    if (faults.reset) _orvelo_sim_reset_faults();
    _orvelo_sim_fault(faults.dropReply | 0, faults.corruptReply | 0, faults.unplug | 0,
                      faults.refuseStart === undefined ? -1 : (faults.refuseStart ? 1 : 0));
  };
})();
