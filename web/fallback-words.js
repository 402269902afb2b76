// The only words the page holds itself: what it says when the core cannot start here (no
// WebAssembly threads, or no WebHID / Web Serial for the connect buttons). Everything else the
// page shows comes from the core in the run's language.
export const fallbackWords = {
  en: {
    noThreads:
      'orvelo cannot run in this browser: it needs WebAssembly with threads, which the browser ' +
      'offers only to a page opened over https:// or from this computer (127.0.0.1). Open it in a ' +
      'current Chromium-based browser (Chrome, Edge, Opera, Brave, Vivaldi).',
    noHid:
      'This browser cannot reach USB devices (no WebHID): to connect the device, open the page in ' +
      'a Chromium-based browser such as Chrome or Edge on a computer.',
    noSerial:
      'This browser has no serial ports (no Web Serial): open the page in a Chromium-based browser ' +
      'such as Chrome or Edge on a computer.',
    failed: 'orvelo could not start: ',
  },
  zh: {
    noThreads:
      'orvelo 无法在此浏览器中运行：它需要支持线程的 WebAssembly，而浏览器只向通过 https:// 或本机' +
      '（127.0.0.1）打开的页面提供。请用较新的 Chromium 内核浏览器（Chrome、Edge、Opera、Brave、Vivaldi）打开。',
    noHid:
      '此浏览器无法访问 USB 设备（不支持 WebHID）：要连接设备，请在电脑上用 Chrome、Edge 等 Chromium 内核浏览器打开本页。',
    noSerial:
      '此浏览器不支持串口（没有 Web Serial）：请在电脑上用 Chrome、Edge 等 Chromium 内核浏览器打开本页。',
    failed: 'orvelo 无法启动：',
  },
};
