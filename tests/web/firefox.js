// Firefox ESR for the page's tests, headless, driven over WebDriver BiDi by
// puppeteer-core (npm's, found through NODE_PATH; no browser of its own is
// downloaded). It reads one JSON command a line on standard input and
// answers each with one JSON line: {"id", "value"} or {"id", "error"}.
//   node firefox.js '{"ratio": 2, "width": 1100, "height": 900, "touch": false, "still": false,
//                     "profile": DIR}'
"use strict";
const puppeteer = require("puppeteer-core");
const readline = require("readline");

const setup = JSON.parse(process.argv[2] || "{}");

async function main() {
  const browser = await puppeteer.launch({
    browser: "firefox",
    executablePath: "/usr/bin/firefox-esr",
    headless: true,
    userDataDir: setup.profile,
    extraPrefsFirefox: {
      "layout.css.devPixelsPerPx": String(setup.ratio || 1),
      "dom.w3c_touch_events.enabled": setup.touch ? 1 : 0,
      "browser.shell.checkDefaultBrowser": false,
      // A headless window never has the system's focus: its page has it all the same.
      "focusmanager.testmode": true,
      "ui.prefersReducedMotion": setup.still ? 1 : 0,
    },
  });
  // A page of its own, brought to the front: the first one never has the
  // focus in a headless window.
  const page = await browser.newPage();
  await page.bringToFront();
  await page.setViewport({
    width: setup.width || 1100,
    height: setup.height || 900,
    deviceScaleFactor: setup.ratio || 1,
    hasTouch: !!setup.touch,
  });
  const ops = {
    ready: async () => true,
    goto: async (url) => { await page.goto(url, { waitUntil: "load" }); },
    run: async (body) => page.evaluate(`(async function () { ${body} })()`),
    runInFrame: async (body) => page.frames()[1].evaluate(`(async function () { ${body} })()`),
    key: async (name) => page.keyboard.press(name),
    press: async (x, y) => page.mouse.click(x, y),
    tap: async (x, y) => page.touchscreen.tap(x, y),
    pid: async () => browser.process().pid,
    close: async () => { await browser.close(); process.exit(0); },
  };
  const lines = readline.createInterface({ input: process.stdin });
  for await (const line of lines) {
    const { id, op, args } = JSON.parse(line);
    let answer;
    try {
      answer = { id, value: (await ops[op](...args)) ?? null };
    } catch (error) {
      answer = { id, error: String((error && error.stack) || error) };
    }
    process.stdout.write(JSON.stringify(answer) + "\n");
  }
  await browser.close();
}

main().catch((error) => {
  process.stderr.write(`firefox.js: ${(error && error.stack) || error}\n`);
  process.exit(1);
});
