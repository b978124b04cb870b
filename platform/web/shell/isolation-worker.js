// A service worker for static hosts that cannot send headers: it adds the two cross-origin
// isolation headers to the site's own responses, so that the page, loaded through it, is
// isolated and may use SharedArrayBuffer (our threads). isolation.js registers it and reloads
// the page once. Requests to other origins pass through untouched: we only vouch for our own
// files. A server that sends the headers itself never gets this worker installed.
'use strict';

const ISOLATION_HEADERS = [
  ['Cross-Origin-Opener-Policy', 'same-origin'],
  ['Cross-Origin-Embedder-Policy', 'require-corp'],
];

self.addEventListener('install', () => self.skipWaiting());
self.addEventListener('activate', (event) => event.waitUntil(self.clients.claim()));

function with_isolation_headers(response) {
  // Opaque and error responses have no headers to change; a null-body status keeps its null.
  if (response.type === 'opaque' || response.type === 'opaqueredirect' || response.status === 0)
    return response;
  const headers = new Headers(response.headers);
  for (const [name, value] of ISOLATION_HEADERS) headers.set(name, value);
  return new Response(response.body, {
    status: response.status,
    statusText: response.statusText,
    headers,
  });
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (new URL(request.url).origin !== self.location.origin) return;
  // Such a request may only be answered from the cache; fetch() would throw on it.
  if (request.cache === 'only-if-cached' && request.mode !== 'same-origin') return;
  event.respondWith(fetch(request).then(with_isolation_headers));
});
