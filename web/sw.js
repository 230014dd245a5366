// The page's files, kept for opening the page with no network, one build's
// files together. The build writes each file's SHA-256 here and names the
// cache after them, so a new build's worker is a new worker: it fetches
// every file past the browser's own cache (which may hold the old ones for
// days where a server sends only Last-Modified), keeps them only if each is
// the file its build made, and then takes over from the old one. A server
// caught halfway through an update gives a mix that does not match: that
// worker is not installed, the old one and its files stay, and the next
// visit tries again.
"use strict";
const BUILD = "@BUILD@";
const FILES = @FILES@;
const CACHE = "cvvd-" + BUILD;

function hex(buffer) {
  return Array.from(new Uint8Array(buffer), function (b) {
    return b.toString(16).padStart(2, "0");
  }).join("");
}

// One file, fresh from the server, and only if it is this build's.
function fetchChecked(name) {
  return fetch(new Request(name, { cache: "reload" })).then(function (response) {
    if (!response.ok) throw new Error(name + ": " + response.status);
    return response.clone().arrayBuffer().then(function (body) {
      return crypto.subtle.digest("SHA-256", body);
    }).then(function (digest) {
      if (hex(digest) !== FILES[name]) throw new Error(name + " is not this build's");
      return response;
    });
  });
}

self.addEventListener("install", function (event) {
  const names = Object.keys(FILES);
  event.waitUntil(Promise.all(names.map(fetchChecked)).then(function (responses) {
    return caches.open(CACHE).then(function (cache) {
      return Promise.all(responses.map(function (response, i) {
        return cache.put(names[i], response);
      })).then(function () {
        // The page is kept under its folder's address too.
        return cache.match("index.html").then(function (page) { return cache.put("./", page); });
      });
    });
  }).then(function () { return self.skipWaiting(); }));
});

self.addEventListener("activate", function (event) {
  event.waitUntil(caches.keys().then(function (names) {
    return Promise.all(names.filter(function (name) {
      return name.startsWith("cvvd-") && name !== CACHE;
    }).map(function (name) { return caches.delete(name); }));
  }).then(function () { return self.clients.claim(); }));
});

// The kept copy first, the page itself included; what is not kept comes
// from the network. Opening the page lets the browser look for a new worker.
self.addEventListener("fetch", function (event) {
  if (event.request.method !== "GET") return;
  event.respondWith(caches.open(CACHE).then(function (cache) {
    return cache.match(event.request, { ignoreSearch: true }).then(function (kept) {
      return kept || fetch(event.request);
    });
  }));
});
