// Keeps the page's files so that the editor opens without a network, and on
// a network that does not answer:
//
// - The page is fetched from the network when it answers within
//   NETWORK_WAIT_MS, and its files then come from the network too (so a new
//   build is taken whole) and are kept. When the network fails, or has not
//   answered the page within that time, the kept page is served, and then
//   that page's files come from the kept copy as well: one build, never a
//   mix. A late answer is still kept for the next visit.
// - At install the files the page has just loaded are kept from the
//   browser's own cache, not fetched a second time.
// - The kept copy holds each file decoded, whatever coding it came in, so
//   it is matched whatever the browser's Accept-Encoding (ignoreVary).
'use strict';

const CACHE = 'figed-site';
const NETWORK_WAIT_MS = 3000;
const PAGE = './';
const FILES = [PAGE, 'page.js', 'page.css', 'figed.js', 'figed.wasm', 'manifest.webmanifest',
               'favicon.png', 'icon-192.png', 'icon-256.png', 'icon-512.png',
               'icon-maskable-512.png'];

// The pages (client ids) that were served from the kept copy.
const keptPages = new Set();

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => Promise.all(FILES.map((file) =>
      fetch(file, {cache: 'force-cache'})
          .then((response) => response.ok ? cache.put(file, response) : undefined)
          .catch(() => undefined))))
      .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(self.clients.claim());
});

function keptCopy(request) {
  return caches.open(CACHE).then((cache) => {
    // The page under any address (?file=..., index.html) is the one page.
    if (request.mode === 'navigate') {
      return cache.match(request, {ignoreSearch: true, ignoreVary: true})
          .then((kept) => kept || cache.match(PAGE, {ignoreVary: true}));
    }
    return cache.match(request, {ignoreVary: true});
  });
}

function fromNetwork(request) {
  return fetch(request).then((response) => {
    if (response.ok) {
      const copy = response.clone();
      caches.open(CACHE).then((cache) => cache.put(request, copy));
    }
    return response;
  });
}

// The network's answer, or the kept page once the network has failed or
// been silent for NETWORK_WAIT_MS (the network's answer when none is kept).
function page(event) {
  const request = event.request;
  let answered = false;
  const network = fromNetwork(request).then((response) => {
    answered = true;
    return response;
  });
  const kept = (wait) => wait.then(() => answered ? null : keptCopy(request)).then((copy) => {
    if (!copy) return network;
    keptPages.add(event.resultingClientId);
    return copy;
  });
  const late = new Promise((resolve) => setTimeout(resolve, NETWORK_WAIT_MS));
  return Promise.race([network, kept(late)])
      .catch(() => kept(Promise.resolve()))
      .catch(() => Response.error());
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  if (request.mode === 'navigate') {
    event.respondWith(page(event));
  } else if (keptPages.has(event.clientId)) {
    event.respondWith(keptCopy(request).then((copy) => copy || fromNetwork(request)));
  } else {
    event.respondWith(fromNetwork(request).catch(() =>
        keptCopy(request).then((copy) => copy || Response.error())));
  }
});
