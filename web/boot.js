// Starts the page: chooses the language, makes sure the page is cross-origin isolated (the
// core's threads share memory, which browsers allow only then), loads the WebAssembly core and
// hands the page to it. Nothing here decides what the page shows once the core runs.
import { fallbackWords } from './fallback-words.js';
import { startPage } from './page.js';

const languageKey = 'orvelo.language';

// The stored choice of the language switch, else the browser's first language.
function chosenLanguage() {
  const stored = localStorage.getItem(languageKey);
  if (stored === 'en' || stored === 'zh') return stored;
  const wanted = navigator.languages?.length ? navigator.languages : [navigator.language || ''];
  const first = wanted.map((l) => l.toLowerCase().slice(0, 2)).find((l) => l === 'zh' || l === 'en');
  return first || 'en';
}

export function storeLanguage(language) {
  localStorage.setItem(languageKey, language);
}

// Our service worker caches the site for offline use and, on a host that does not send the
// isolation headers, adds them. The first visit on such a host is not yet under its control:
// reload once when it has taken over.
async function isolate() {
  if (!('serviceWorker' in navigator)) return;
  let registration;
  try {
    registration = await navigator.serviceWorker.register('sw.js');
  } catch {
    return;  // file:// or a private window: the headers must then come from the server
  }
  if (self.crossOriginIsolated || navigator.serviceWorker.controller) return;
  if (sessionStorage.getItem('orvelo.isolating')) return;
  await navigator.serviceWorker.ready;
  sessionStorage.setItem('orvelo.isolating', '1');
  if (!navigator.serviceWorker.controller) {
    await new Promise((resolve) => {
      navigator.serviceWorker.addEventListener('controllerchange', resolve, { once: true });
      setTimeout(resolve, 3000);
    });
  }
  location.reload();
  await new Promise(() => {});  // the reload replaces this page
}

function canRunThreads() {
  return typeof WebAssembly === 'object' && typeof SharedArrayBuffer === 'function' &&
    self.crossOriginIsolated === true;
}

function loadScript(src) {
  return new Promise((resolve, reject) => {
    const script = document.createElement('script');
    script.src = src;
    script.onload = resolve;
    script.onerror = () => reject(new Error(src));
    document.head.append(script);
  });
}

function sayCannotRun(text) {
  const box = document.getElementById('cannot-run');
  box.textContent = text;
  box.hidden = false;
  document.getElementById('window').hidden = true;
}

async function boot() {
  const language = chosenLanguage();
  const words = fallbackWords[language];
  document.documentElement.lang = language === 'zh' ? 'zh-CN' : 'en';
  await isolate();
  sessionStorage.removeItem('orvelo.isolating');
  if (!canRunThreads()) {
    sayCannotRun(words.noThreads);
    return;
  }
  try {
    await loadScript('orvelo_core.js');
    const core = await createOrveloCore();
    const simulate = new URLSearchParams(location.search).has('simulate');
    startPage(core, { language, simulate, words, storeLanguage });
  } catch (error) {
    sayCannotRun(words.failed + (error?.message || String(error)));
  }
}

boot();
