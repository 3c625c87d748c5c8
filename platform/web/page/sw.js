// The page's service worker: keeps this build's files, so that a second visit starts with the network
// off. The cache is named after the build (scripts/web.sh fills in the version from the files' digest):
// a new build's worker fetches its files whole, takes over, and drops every older build's cache. The
// saved game is in IndexedDB, which no worker here opens: an update never touches it.
var VERSION = '@VERSION@';
var CACHE = 'armybattle-' + VERSION;
var FILES = ['./', 'index.html', 'armybattle.js', 'armybattle.wasm', 'armybattle.data', 'manifest.webmanifest',
             'icon.svg', 'icon-192.png', 'icon-512.png'];

self.addEventListener('install', function (event) {
  event.waitUntil(caches.open(CACHE).then(function (cache) {
    // Revalidated, never taken from the HTTP cache unasked: the files must be this build's. Those the page
    // has just loaded come from the HTTP cache once the server says they still hold, and are not sent again.
    return cache.addAll(FILES.map(function (file) { return new Request(file, { cache: 'no-cache' }); }));
  }).then(function () { return self.skipWaiting(); }));
});

self.addEventListener('activate', function (event) {
  event.waitUntil(caches.keys().then(function (names) {
    return Promise.all(names.filter(function (name) {
      return name.indexOf('armybattle-') === 0 && name !== CACHE;
    }).map(function (name) { return caches.delete(name); }));
  }).then(function () { return self.clients.claim(); }));
});

// This build's files from the cache (the page's address with any query is the page); anything else,
// and everything before the cache is filled, from the network.
self.addEventListener('fetch', function (event) {
  if (event.request.method !== 'GET') return;
  var url = new URL(event.request.url);
  if (url.origin !== self.location.origin) return;
  var key = event.request.mode === 'navigate' ? new Request(url.pathname) : event.request;
  event.respondWith(caches.open(CACHE).then(function (cache) {
    return cache.match(key, { ignoreSearch: event.request.mode === 'navigate' }).then(function (hit) {
      return hit || fetch(event.request);
    });
  }));
});
