// The core's JavaScript contract with the page (web/README.md), added to the module that
// createOrveloCore() resolves to. Every press is handed to the core's session thread and
// returns at once; files the page is given are written to the in-memory file system first.
(function() {
  let language = null;  // once started: 1 Chinese, 0 English
  const languageCode = (name) => (String(name).startsWith('zh') ? 1 : 0);

  const withString = (text, fn) => {
    const s = String(text);
    const size = lengthBytesUTF8(s) + 1;
    const p = _malloc(size);
    stringToUTF8(s, p, size);
    try {
      return fn(p);
    } finally {
      _free(p);
    }
  };

  // A file the page was given, kept in a folder of its own: the core may still read an earlier
  // one (a picture converted again when a choice changes, firmware being sent). The oldest go.
  const given = { pictures: [], firmware: [] };
  let nextFolder = 1;
  const keep = 4;
  const writeGiven = (kind, name, bytes) => {
    const folder = '/' + kind + '/' + nextFolder++;
    FS.mkdirTree(folder);
    const path = folder + '/' + (String(name).replace(/[\/\\\0]/g, '_') || 'file');
    // Taken over, not copied: the page hands a fresh array it does not touch again, and a
    // copy of a large photo on the main thread costs as much as the browser's reading it.
    FS.writeFile(path, bytes, { canOwn: true });
    given[kind].push(folder);
    while (given[kind].length > keep) {
      const old = given[kind].shift();
      for (const entry of FS.readdir(old)) if (entry !== '.' && entry !== '..') FS.unlink(old + '/' + entry);
      FS.rmdir(old);
    }
    return path;
  };

  Module['start'] = function(options) {
    options = options || {};
    Module['orveloView'] = options.view;
    language = languageCode(options.language || 'en');
    const settings = options.settings || {};
    Object.keys(settings).forEach(function(key) {
      withString(key, (k) => withString(settings[key], (v) => _orvelo_core_setting(k, v)));
    });
    _orvelo_core_start(language, options.simulate ? 1 : 0);
  };

  // Before start and without a language: the one the page declared for its document.
  const pageLanguage = () =>
    (typeof document !== 'undefined' ? languageCode(document.documentElement.lang || 'en') : 0);
  Module['pages'] = function(name) {
    const chosen = name !== undefined ? languageCode(name) : language !== null ? language : pageLanguage();
    const p = _orvelo_core_pages(chosen);
    const json = UTF8ToString(p);
    _free(p);
    return json;
  };

  // Whether leaving the page now needs asking (the session's rule: during a firmware update).
  // Read at once on the main thread, as the browser's `beforeunload` needs it.
  Module['closingAsks'] = function() {
    return _orvelo_core_closing_asks() !== 0;
  };

  Module['readFile'] = function(path) {
    try {
      return FS.readFile(path);
    } catch (e) {
      return null;
    }
  };

  Module['openPicture'] = function(name, bytes, dropped) {
    withString(writeGiven('pictures', name, bytes), (p) => _orvelo_core_open_picture(p, dropped ? 1 : 0));
  };
  Module['firmwareOpen'] = function(name, bytes) {
    withString(writeGiven('firmware', name, bytes), (p) => _orvelo_core_firmware_open(p));
  };

  const presses = {
    choosePictureKind: (i) => _orvelo_core_choose_picture_kind(i | 0),
    sendPicture: () => _orvelo_core_send_picture(),
    syncTime: () => _orvelo_core_sync_time(),
    pictureOrTime: () => _orvelo_core_picture_or_time(),
    format: () => _orvelo_core_format(),
    testPageRequest: (i) => _orvelo_core_test_page_request(i | 0),
    chooseFit: (i) => _orvelo_core_choose_fit(i | 0),
    chooseSmooth: (on) => _orvelo_core_choose_smooth(on ? 1 : 0),
    chooseGifFit: (on) => _orvelo_core_choose_gif_fit(on ? 1 : 0),
    chooseBackground: (rgb) => _orvelo_core_choose_background(rgb | 0),
    dragCrop: (dx, dy) => _orvelo_core_drag_crop(+dx, +dy),
    dropCrop: () => _orvelo_core_drop_crop(),
    moveCrop: (dx, dy) => _orvelo_core_move_crop(Math.sign(dx) | 0, Math.sign(dy) | 0),
    answer: (question, yes) => _orvelo_core_answer(question | 0, yes ? 1 : 0),
    firmwareDialog: () => _orvelo_core_firmware_dialog(),
    firmwareSend: () => _orvelo_core_firmware_send(),
    choosePort: (i) => _orvelo_core_serial_open(i | 0),
    serialOpen: (i) => _orvelo_core_serial_open(i | 0),
    serialClose: () => _orvelo_core_serial_close(),
    hidConnect: () => _orvelo_core_hid_connect(),
    serialConnect: () => _orvelo_core_serial_connect(),
    close: () => _orvelo_core_close(),
  };
  Object.keys(presses).forEach(function(name) { Module[name] = presses[name]; });
})();
