// The main thread's half of the page's PageView (web_page_view.cpp): each call made on the
// session thread is posted here without waiting, in order, and handed to the page's `view`
// object (core.start's `view`). Strings and pixels come in memory the C++ half allocated for
// the call, freed here once read.
mergeInto(LibraryManager.library, {
  // FS and malloc for core_api.js, which hands the page's strings and files in.
  $OrveloView__deps: ['$FS', 'free', 'malloc'],
  $OrveloView: {
    take: function(text) {
      const s = UTF8ToString(text);
      _free(text);
      return s;
    },
    call: function(name) {
      const view = Module['orveloView'];
      const args = Array.prototype.slice.call(arguments, 1);
      if (view && typeof view[name] === 'function') view[name].apply(view, args);
    },
    controls: ['OpenPicture', 'SendPicture', 'Drop', 'SendFirmware', 'Choices', 'Format'],
  },

  orvelo_view_pane__deps: ['$OrveloView', 'free'],
  orvelo_view_pane__proxy: 'async',
  orvelo_view_pane: function(pane, text) {
    OrveloView.call('setPaneText', pane, OrveloView.take(text));
  },

  orvelo_view_progress__deps: ['$OrveloView'],
  orvelo_view_progress__proxy: 'async',
  orvelo_view_progress: function(position) {
    OrveloView.call('setProgress', position);
  },

  orvelo_view_note__deps: ['$OrveloView', 'free'],
  orvelo_view_note__proxy: 'async',
  orvelo_view_note: function(text) {
    OrveloView.call('setNote', OrveloView.take(text));
  },

  orvelo_view_enabled__deps: ['$OrveloView'],
  orvelo_view_enabled__proxy: 'async',
  orvelo_view_enabled: function(control, on) {
    OrveloView.call('setEnabled', OrveloView.controls[control], !!on);
  },

  // `device` 0: the preview; 1: the simulated device's screen.
  orvelo_view_frame__deps: ['$OrveloView', 'free'],
  orvelo_view_frame__proxy: 'async',
  orvelo_view_frame: function(device, width, height, rgba) {
    const pixels = new Uint8ClampedArray(HEAPU8.slice(rgba, rgba + width * height * 4).buffer);
    _free(rgba);
    OrveloView.call(device ? 'showDeviceScreen' : 'showFrame', width, height, pixels);
  },

  orvelo_view_choices__deps: ['$OrveloView', 'free'],
  orvelo_view_choices__proxy: 'async',
  orvelo_view_choices: function(json) {
    OrveloView.call('showChoices', JSON.parse(OrveloView.take(json)));
  },

  orvelo_view_message__deps: ['$OrveloView', 'free'],
  orvelo_view_message__proxy: 'async',
  orvelo_view_message: function(text) {
    OrveloView.call('showMessage', OrveloView.take(text));
  },

  orvelo_view_ask__deps: ['$OrveloView', 'free'],
  orvelo_view_ask__proxy: 'async',
  orvelo_view_ask: function(question, text) {
    OrveloView.call('ask', question, OrveloView.take(text));
  },

  orvelo_view_access_fix__deps: ['$OrveloView', 'free'],
  orvelo_view_access_fix__proxy: 'async',
  orvelo_view_access_fix: function(title, text) {
    OrveloView.call('offerDeviceAccessFix', OrveloView.take(title), OrveloView.take(text));
  },

  orvelo_view_setting__deps: ['$OrveloView', 'free'],
  orvelo_view_setting__proxy: 'async',
  orvelo_view_setting: function(key, value) {
    OrveloView.call('storeSetting', OrveloView.take(key), OrveloView.take(value));
  },

  orvelo_view_firmware__deps: ['$OrveloView', 'free'],
  orvelo_view_firmware__proxy: 'async',
  orvelo_view_firmware: function(json) {
    OrveloView.call('firmwareDialog', JSON.parse(OrveloView.take(json)));
  },
});
