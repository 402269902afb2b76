// A stand-in for the WebAssembly core, for the tests of the page's own part: it describes the
// templates as the core does (captions in the run's language), records every press in
// globalThis.standIn.presses and hands the view it was started with to the test
// (globalThis.standIn.view), which then plays the core's calls. No rule of the program is here.
(() => {
  const both = (en, zh) => ({ en, zh });
  const buttons = (ids, captions) => ids.map((id, i) => ({ id, kind: 'button', caption: captions[i] }));
  const testCaptions = ['2.4G图标', 'USB图标', '蓝牙1图标', '蓝牙2图标', 'N图标', 'C图标', 'S图标',
    'W图标', 'W图标', 'W图标', '电池正常', '电池充电', both('reset', '格式化'), both('sync time', '更新时间'),
    '24 12'];
  const templates = [
    { id: 102, controls: [{ id: 1460, kind: 'menu', caption: both('updata', '升级固件') },
      { id: 1200, kind: 'pane' }, { id: 1201, kind: 'pane' }, { id: 1202, kind: 'pane' },
      { id: 1004, kind: 'progress', caption: both('download progress', '下载进度') }] },
    { id: 130, controls: [
      { id: 1001, kind: 'combo', items: [both('power on picture', '设置为开机图片'), both('play loop picture', '设置为轮播文件')] },
      { id: 1003, kind: 'button', caption: both('open file', '打开图片'), accept: ['.jpg', '.jpeg', '.gif'] },
      { id: 1004, kind: 'button', caption: both('send file', '发送图片') },
      { id: 1005, kind: 'button', caption: both('sync time', '同步时间') },
      { id: 1007, kind: 'button', caption: both('picture or time', '时间/图片') },
      { id: 1006, kind: 'button', caption: both('reset', '格式化') },
      { id: 1008, kind: 'button', caption: 'Button6' },
      { id: 1010, kind: 'label', caption: both('fit:', '缩放：') },
      { id: 1011, kind: 'combo', caption: both('how the picture fits the screen', '图片如何适配屏幕'),
        items: [both('stretch', '拉伸'), both('crop', '裁剪'), both('fit', '完整显示')] },
      { id: 1016, kind: 'colour', caption: both('background colour', '背景颜色') },
      { id: 1012, kind: 'checkbox', caption: both('smooth', '平滑缩放') },
      { id: 1013, kind: 'label' },
      { id: 1014, kind: 'checkbox', caption: both('fit to screen', '缩放到屏幕') },
      { id: 1015, kind: 'label', caption: both('device', '设备') },
      { id: 1009, kind: 'label' },
      { id: 1017, kind: 'preview', caption: both('picture preview', '图片预览'),
        description: both('drag the picture to choose the part that shows', '拖动图片，选择显示的部分') },
    ] },
    { id: 131, controls: testCaptions.map((c, i) => ({ id: 1003 + i, kind: 'button', caption: c })) },
    { id: 133, caption: both('updata', '升级固件'), controls: [
      { id: 1007, kind: 'group', caption: both('port', '串口') },
      { id: 1002, kind: 'label', caption: both('port:', '串口:') },
      { id: 1001, kind: 'combo', caption: both('port', '串口'), items: [] },
      ...buttons([1003, 1004], [both('open port', '打开串口'), both('close port', '关闭串口')]),
      { id: 1008, kind: 'group', caption: both('firmware', '升级固件') },
      ...buttons([1005, 1006], [both('open file', '打开固件'), both('send', '升级固件')]),
      { id: 1009, kind: 'label', caption: both('no firmware file chosen', '未选择固件文件') },
      { id: 1010, kind: 'label' },
    ] },
    { id: 100, caption: both('About orvelo', '关于 orvelo'), controls: [
      { id: 1100, kind: 'icon' },
      { id: 1101, kind: 'label', caption: both('orvelo, version 1.0', 'orvelo，版本 1.0') },
      { id: 1102, kind: 'label', caption: both('Free software under the MIT licence.', '本程序是自由软件，以 MIT 许可证发布。') },
    ] },
  ];
  const texts = {
    title: 'orvelo', aboutItem: both('&About orvelo...', '关于 orvelo(&A)...'), pictureTab: both('PIC', '图片'),
    testTab: both('icons', '图标测试'), language: both('language', '语言'), yes: both('Yes', '是'),
    no: both('No', '否'), ok: both('OK', '确定'), close: both('close', '关闭'),
    connectHid: both('connect the device', '连接设备'), connectSerial: both('connect a serial port', '连接串口'), simulate: both('try without a device', '无设备试用'),
    firmwareTitle: both('updata', '升级固件'),
  };

  const pick = (value, language) => (value && typeof value === 'object' ? value[language] : value);
  let language = (localStorage.getItem('orvelo.language') || navigator.language).startsWith('zh') ? 'zh' : 'en';

  const standIn = { presses: [], view: null, started: null };
  globalThis.standIn = standIn;
  const press = (name) => (...args) => standIn.presses.push([name, ...args.map((a) =>
    a instanceof Uint8Array ? { bytes: a.length, first: Array.from(a.slice(0, 4)) } : a)]);

  const core = {
    // Whether leaving asks is the core's to say; the stand-in's page never runs an update.
    closingAsks: () => false,
    pages(asked) {
      if (asked) language = asked;
      return JSON.stringify({
        templates: templates.map((t) => ({ ...t, caption: pick(t.caption, language),
          controls: t.controls.map((c) => ({ ...c, caption: pick(c.caption, language),
            description: pick(c.description, language),
            items: c.items && c.items.map((item) => pick(item, language)) })) })),
        texts: Object.fromEntries(Object.entries(texts).map(([k, v]) => [k, pick(v, language)])),
      });
    },
    start(options) {
      language = options.language;
      standIn.view = options.view;
      standIn.started = { language: options.language, simulate: options.simulate, settings: options.settings };
      options.view.setPaneText(0, language === 'zh' ? '设备未连接' : 'device not found');
      options.view.setEnabled('SendPicture', false);
    },
  };
  for (const name of ['openPicture', 'choosePictureKind', 'sendPicture', 'syncTime', 'pictureOrTime',
    'format', 'testPageRequest', 'chooseFit', 'chooseSmooth', 'chooseGifFit', 'chooseBackground',
    'dragCrop', 'dropCrop', 'moveCrop', 'answer', 'firmwareOpen', 'firmwareSend', 'hidConnect',
    'serialConnect', 'serialOpen', 'serialClose', 'choosePort', 'firmwareDialog', 'close']) {
    core[name] = press(name);
  }
  globalThis.createOrveloCore = async () => core;
})();
