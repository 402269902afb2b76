// The page's own service worker. It keeps the site for offline use (the network first, so a
// new version is taken as soon as it is there; the cache when there is no network), and it
// gives every response the headers that make the page cross-origin isolated, which the core's
// threads need and which a plain static host does not send.
const cacheName = 'orvelo-site';
const siteFiles = [
  './', 'index.html', 'orvelo.css', 'boot.js', 'page.js', 'view.js', 'dom.js',
  'fallback-words.js',
  'orvelo.svg', 'picture-tab.svg', 'manifest.webmanifest',
  'orvelo_core.js', 'orvelo_core.wasm', 'orvelo_core.worker.js',
];
const policy = "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; " +
  "img-src 'self'; connect-src 'self'; worker-src 'self'; object-src 'none'; " +
  "base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

self.addEventListener('install', (event) => {
  // A file the build does not make (the worker script of some toolchains) is not an error.
  event.waitUntil(caches.open(cacheName).then((cache) =>
    Promise.allSettled(siteFiles.map((file) => cache.add(file)))));
  self.skipWaiting();
});

self.addEventListener('activate', (event) => {
  event.waitUntil(self.clients.claim());
});

function isolated(response) {
  if (response.type === 'opaque' || response.type === 'opaqueredirect') return response;
  const headers = new Headers(response.headers);
  headers.set('Cross-Origin-Opener-Policy', 'same-origin');
  headers.set('Cross-Origin-Embedder-Policy', 'require-corp');
  headers.set('Cross-Origin-Resource-Policy', 'same-origin');
  if (!headers.has('Content-Security-Policy')) headers.set('Content-Security-Policy', policy);
  return new Response(response.body, {
    status: response.status,
    statusText: response.statusText,
    headers,
  });
}

async function respond(request) {
  const cache = await caches.open(cacheName);
  try {
    const response = await fetch(request);
    if (response.ok) await cache.put(request, response.clone());
    return isolated(response);
  } catch (error) {
    // Offline: the stored copy (the page's address may carry ?simulate).
    const stored = await cache.match(request, { ignoreSearch: request.mode === 'navigate' });
    if (!stored) throw error;
    return isolated(stored);
  }
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(respond(request));
});
