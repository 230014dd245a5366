// The page around the program: its caption, the buttons, the status line
// and the notice, the loading indicator, and the offline copy.
"use strict";
(function () {
  const canvas = document.getElementById("canvas");
  const buttons = {
    clear: document.getElementById("clear"),
    quit: document.getElementById("quit"),
  };
  // The caption, as a window's title bar shows it: the page's own title.
  document.getElementById("caption").textContent = document.querySelector("title").textContent;

  function say(text) {
    document.getElementById("state").textContent = "Status: " + text;
  }
  function notice(text) {
    const line = document.getElementById("notice");
    line.textContent = text;
    line.hidden = false;
  }
  function enable(on) {
    buttons.clear.disabled = buttons.quit.disabled = !on;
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
  // The buttons give the program their keys, as the keyboard does.
  buttons.clear.addEventListener("click", function () { Module["_cvvd_press_key"](13); });
  buttons.quit.addEventListener("click", function () { Module["_cvvd_press_key"](27); });

  // Once opened, the page opens again with no network. Its worker is asked
  // for only once the picture shows: its copy of the files must not slow
  // the first start on a slow network.
  function keepOffline() {
    if ("serviceWorker" in navigator) {
      navigator.serviceWorker.register("sw.js").catch(function (error) {
        console.error("no offline copy: " + error);
      });
    }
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
      document.getElementById("loading").hidden = true;
      enable(true);
      keepOffline();
    },
    onState: say,
  };
  function ended(status) {
    enable(false);
    leaveWhite();
    document.getElementById("loading").hidden = true;
    say("ended");
    if (status === 0) notice("The program has ended. Reload the page to start it again.");
  }

  if (typeof WebAssembly !== "object") {
    say("stopped");
    notice("This page needs WebAssembly, which this browser does not have.");
    return;
  }
  const script = document.createElement("script");
  script.src = "cvvd.js";
  document.body.appendChild(script);
})();
