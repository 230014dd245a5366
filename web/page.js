// The page around the program: the buttons, the status line and the
// notices, the loading indicator, the room the picture may take, taps and
// focus, and the offline copy with its updates.
"use strict";
(function () {
  const canvas = document.getElementById("canvas");
  const frame = document.getElementById("frame");
  const box = document.getElementById("picture");
  const buttons = {
    suspend: document.getElementById("suspend"),
    clear: document.getElementById("clear"),
    quit: document.getElementById("quit"),
  };
  const again = document.getElementById("again");
  // The single file carries the program in the page (an inert script the
  // page starts, and its wasm in base64); the zip's page loads cvvd.js
  // beside it, and its head fetched the wasm already.
  const inline = document.getElementById("program");
  const inlineWasm = document.getElementById("program-wasm");
  const early = inlineWasm ? Promise.resolve(new Response(
    Uint8Array.from(atob(inlineWasm.textContent), function (c) { return c.charCodeAt(0); }),
    { headers: { "Content-Type": "application/wasm" } })) : window["cvvdWasm"];
  const stillMotion = window.matchMedia &&
    window.matchMedia("(prefers-reduced-motion: reduce)").matches;
  let started = false;

  function say(text) {
    document.getElementById("state").textContent = "Status: " + text;
  }
  function notice(text) {
    const line = document.getElementById("notice");
    line.textContent = text;
    line.hidden = false;
  }
  function enable(on) {
    for (const name in buttons) buttons[name].disabled = !on;
  }
  // What the program says of its state names the button: it does what a
  // press on the picture does.
  function state(text) {
    say(text);
    if (text === "suspended") buttons.suspend.textContent = "Resume";
    if (text === "running") buttons.suspend.textContent = "Suspend";
  }
  function press(key) {
    if (started) Module["_cvvd_press_key"](key);
  }

  // The room the picture may take, in CSS pixels of width: its box's width,
  // or less where the box's height is the limit (the program keeps its
  // proportions).
  function room() {
    return Math.min(box.clientWidth, box.clientHeight * 960 / 660);
  }

  // SDL listens for keys on the page's window, so they count without a
  // click on the canvas first. Tab moves the focus, and Enter or Space on a
  // focused button is that button's: the program does not see those keys.
  for (const type of ["keydown", "keypress", "keyup"]) {
    window.addEventListener(type, function (event) {
      const onButton = event.target instanceof HTMLButtonElement;
      if (event.key === "Tab" || (onButton && (event.key === "Enter" || event.key === " "))) {
        event.stopPropagation();
      }
    }, true);
  }
  // The buttons give the program their input, as the mouse and the keyboard do.
  buttons.suspend.addEventListener("click", function () { press(0); });
  buttons.clear.addEventListener("click", function () { press(13); });
  buttons.quit.addEventListener("click", function () { press(27); });
  again.addEventListener("click", function () { location.reload(); });
  document.getElementById("reload").addEventListener("click", function () { location.reload(); });

  // A press on the picture gives this page the keyboard: in a frame of a
  // course page SDL's handler keeps the browser from moving the focus there.
  canvas.addEventListener("mousedown", function () { window.focus(); }, true);
  // A finger is the page's before SDL sees it: a swipe scrolls the page, and
  // only a tap (a touch that ends near where it began) is the program's
  // press. Its end is kept from the browser, which would press again with
  // the mouse it makes up for it.
  let touch = null;
  const still = 12;  // CSS pixels a finger may move in a tap
  function touchPoint(event) {
    const t = event.changedTouches[0];
    return { x: t.clientX, y: t.clientY };
  }
  window.addEventListener("touchstart", function (event) {
    if (event.target !== canvas) return;
    event.stopPropagation();
    touch = event.touches.length === 1 ? touchPoint(event) : null;
  }, { capture: true, passive: true });
  window.addEventListener("touchmove", function (event) {
    if (event.target !== canvas) return;
    event.stopPropagation();
    const p = touchPoint(event);
    if (touch && Math.hypot(p.x - touch.x, p.y - touch.y) > still) touch = null;
  }, { capture: true, passive: true });
  window.addEventListener("touchend", function (event) {
    if (event.target !== canvas) return;
    event.stopPropagation();
    if (!touch) return;
    touch = null;
    event.preventDefault();
    window.focus();
    press(0);
  }, { capture: true, passive: false });
  window.addEventListener("touchcancel", function (event) {
    if (event.target === canvas) { event.stopPropagation(); touch = null; }
  }, true);

  // Once opened, the page opens again with no network. Its worker is asked
  // for only once the picture shows: its copy of the files must not slow
  // the first start on a slow network. A new build's worker takes over at
  // once (it keeps a whole build's files, fetched past the browser's
  // cache); the page it took over says that the next load is the new one.
  function keepOffline() {
    if (!("serviceWorker" in navigator) || location.protocol === "file:") return;
    const had = !!navigator.serviceWorker.controller;
    navigator.serviceWorker.addEventListener("controllerchange", function () {
      if (had) document.getElementById("update").hidden = false;
    });
    navigator.serviceWorker.register("sw.js", { updateViaCache: "none" }).catch(function (error) {
      console.error("no offline copy: " + error);
    });
  }

  // What Esc left: the picture white, at its size, through whichever
  // context the canvas has (SDL gives the canvas back at no size at all).
  function leaveWhite() {
    const size = Module["picture"] || { width: 960, height: 660 };
    let target = canvas;
    let g = target.getContext("2d");
    if (!g) {
      target = canvas.cloneNode(false);
      canvas.replaceWith(target);
      g = target.getContext("2d");
    }
    target.width = size.width;
    target.height = size.height;
    g.fillStyle = "#ffffff";
    g.fillRect(0, 0, target.width, target.height);
  }

  window.Module = {
    canvas: canvas,
    room: room,
    print: function (text) { console.log(text); },
    // The program's one-line messages ("cvvd: ...") are shown on the page too.
    printErr: function (text) {
      console.error(text);
      if (text.startsWith("cvvd: ")) notice(text);
    },
    // The page starts the program itself, to hear when it ends: its main
    // waits for input in the browser's turns, so it returns long after
    // it was called, and only a call that waits for it sees that.
    noInitialRun: true,
    onRuntimeInitialized: function () {
      let status;
      started = true;
      try {
        status = Module["ccall"]("main", "number", ["number", "number"], [0, 0], { async: true });
      } catch (error) {
        status = Promise.reject(error);
      }
      Promise.resolve(status).then(ended, function (error) {
        console.error(error);
        ended(-1);
      });
    },
    onFirstPicture: function () {
      // The box keeps the size the picture was fitted to.
      box.style.height = box.clientHeight + "px";
      frame.classList.add("opened");
      document.getElementById("loading").hidden = true;
      enable(true);
      // The page says so from its first paint (page.css), so that nothing
      // moves now.
      if (stillMotion) press(0);
      keepOffline();
    },
    onState: state,
    onAbort: function (what) {
      say("stopped");
      notice("The program could not start: " + what);
    },
  };
  if (early) {
    Module["instantiateWasm"] = function (imports, done) {
      early.then(function (response) {
        const copy = response.clone();
        return WebAssembly.instantiateStreaming(response, imports).catch(function () {
          // A host that sends the wasm as another type: compiled from its bytes.
          return copy.arrayBuffer().then(function (bytes) {
            return WebAssembly.instantiate(bytes, imports);
          });
        });
      }).then(function (made) { done(made.instance, made.module); }, function (error) {
        Module["onAbort"](String(error));
      });
      return {};
    };
  }
  function ended(status) {
    enable(false);
    leaveWhite();
    document.getElementById("loading").hidden = true;
    say("ended");
    again.hidden = false;
    if (status === 0) notice("The program has ended. Start again opens it anew.");
    again.focus();
  }

  if (location.protocol === "file:" && !inline) {
    document.getElementById("loading").textContent = "Opened as a file, this page cannot " +
      "start: serve its folder with a web server, or open the single-file page " +
      "(@SINGLE@) instead.";
  }
  if (typeof WebAssembly !== "object") {
    say("stopped");
    notice("This page needs WebAssembly, which this browser does not have.");
    return;
  }
  const script = document.createElement("script");
  if (inline) script.textContent = inline.textContent;
  else script.src = "cvvd.js?@PROGRAM@";  // the build's own address (web/assemble.py)
  document.body.appendChild(script);
})();
