// Keeps the page's files so that the editor opens without a network: each
// file is fetched from the network when it can be (so a new build is taken
// whole) and kept; without a network the kept copy is served.
'use strict';

const CACHE = 'figed-site';
const FILES = ['./', 'index.html', 'page.js', 'page.css', 'figed.js', 'figed.wasm',
               'manifest.webmanifest', 'favicon.png', 'icon-192.png', 'icon-256.png',
               'icon-512.png', 'icon-maskable-512.png'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => Promise.all(
      FILES.map((file) => cache.add(file).catch(() => undefined))))
      .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(self.clients.claim());
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(fetch(request).then((response) => {
    if (response.ok) {
      const copy = response.clone();
      caches.open(CACHE).then((cache) => cache.put(request, copy));
    }
    return response;
  }).catch(() => caches.open(CACHE).then((cache) =>
      // The page under any address (?file=...) is the one page.
      cache.match(request, {ignoreSearch: request.mode === 'navigate'})).then((kept) =>
      kept || Response.error())));
});
