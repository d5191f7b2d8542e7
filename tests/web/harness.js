// What the page's tests stand on: a static server for the site on a free localhost port, the
// browser, the native headless runs, and reading the page's run and canvas.
"use strict";

const childProcess = require("child_process");
const fs = require("fs");
const http = require("http");
const path = require("path");
const { PNG } = require("pngjs");
const puppeteer = require("puppeteer-core");

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  // The module compiles the wasm while it streams in only when it comes with its own type.
  ".wasm": "application/wasm",
  ".png": "image/png",
};

// The two response headers that make the page cross-origin isolated, so that the browser
// gives it shared memory and it loads the threaded module.
const ISOLATION_HEADERS = {
  "Cross-Origin-Opener-Policy": "same-origin",
  "Cross-Origin-Embedder-Policy": "require-corp",
};

// Serves the files of `root` (no listing, nothing outside it) on 127.0.0.1 at a port the
// system picks, with ISOLATION_HEADERS when `isolated`. Resolves to { server, origin }.
// In-process rather than emrun (which sends the same headers): the cases need the plain and
// the isolated page side by side, a free port handed back without parsing another process's
// output, and a server that goes with the run however it ends.
function serve(root, { isolated = false } = {}) {
  const base = path.resolve(root);
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, "http://127.0.0.1");
    let name = decodeURIComponent(url.pathname);
    if (name.endsWith("/")) name += "index.html";
    const file = path.resolve(base, "." + name);
    if (file !== base && !file.startsWith(base + path.sep)) {
      response.writeHead(403).end();
      return;
    }
    fs.readFile(file, (error, data) => {
      if (error) {
        response.writeHead(404).end();
        return;
      }
      response.writeHead(200, {
        "Content-Type": TYPES[path.extname(file)] || "application/octet-stream",
        "Cache-Control": "no-store",
        ...(isolated ? ISOLATION_HEADERS : {}),
      });
      response.end(data);
    });
  });
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      resolve({ server, origin: "http://127.0.0.1:" + server.address().port });
    });
  });
}

// What every browser of the page tests is started with: headless, its own profile, the
// same viewport and time limits.
function browserOptions(profile) {
  return {
    headless: true,
    userDataDir: profile,
    defaultViewport: { width: 1024, height: 800 },
    protocolTimeout: 60000,
    // run.js ends the browser on a signal itself.
    handleSIGINT: false,
    handleSIGTERM: false,
    handleSIGHUP: false,
    timeout: 30000,
  };
}

function launch(profile) {
  const args = [
    "--disable-gpu",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--no-first-run",
    "--disable-quic",
  ];
  // Chromium refuses to start its sandbox as root.
  if (process.getuid?.() === 0) args.unshift("--no-sandbox");
  return puppeteer.launch({
    ...browserOptions(profile),
    executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
    args,
  });
}

// Debian's Firefox ESR, driven over WebDriver BiDi, for the core cases in a second engine.
const FIREFOX = process.env.FIREFOX || "/usr/bin/firefox-esr";
function launchFirefox(profile) {
  return puppeteer.launch({
    ...browserOptions(profile),
    browser: "firefox",
    protocol: "webDriverBiDi",
    executablePath: FIREFOX,
  });
}

// Runs `file` with `args`; resolves to { status, stdout, stderr } whatever the status is.
function execute(file, args, timeoutMs) {
  return new Promise((resolve, reject) => {
    childProcess.execFile(
      file,
      args,
      { timeout: timeoutMs, maxBuffer: 16 << 20, encoding: "utf8" },
      (error, stdout, stderr) => {
        if (error && typeof error.code !== "number") {
          reject(new Error(file + " " + args.join(" ") + ": " + (error.signal || error.message)));
          return;
        }
        resolve({ status: error ? error.code : 0, stdout, stderr });
      },
    );
  });
}

function decodePng(file) {
  const png = PNG.sync.read(fs.readFileSync(file));
  return { width: png.width, height: png.height, rgba: png.data };
}

// The page's address for a program and its scripts.
function pageUrl(origin, run) {
  // A case may give its address as it stands, to say what a hand-made link does.
  if (run.query !== undefined) return origin + "/?" + run.query;
  // Each value escaped whole, as the page's own links are: a space as %20, a "+" as %2B.
  let query = "program=" + encodeURIComponent(run.program);
  if (run.keys !== undefined) query += "&keys=" + encodeURIComponent(run.keys);
  if (run.mouse !== undefined) query += "&mouse=" + encodeURIComponent(run.mouse);
  return origin + "/?" + query;
}

// Waits until the page's run waits for a key or has ended (or is in `states`).
async function settle(page, timeoutMs, states = ["waiting", "ended"]) {
  await page.waitForFunction(
    (wanted) => wanted.includes(document.getElementById("screen").dataset.state),
    { timeout: timeoutMs, polling: 20 },
    states,
  );
}

// The page's run as the tests read it.
function pageRun(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById("screen");
    const p = window.vortrelPage;
    return {
      state: canvas.dataset.state,
      status: canvas.dataset.status === undefined ? null : Number(canvas.dataset.status),
      title: document.title,
      message: document.getElementById("message").textContent,
      screenText: p ? p.screenText : null,
      frames: p ? p.frames : null,
      threaded: p ? p.threaded === true : null,
      width: canvas.width,
      height: canvas.height,
    };
  });
}

// Hands the native picture to the page once, so that comparing never ships the canvas out.
async function setExpected(page, picture) {
  await page.evaluate(
    (width, height, data) => {
      const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
      window.vortrelExpected = { width, height, rgba: bytes };
    },
    picture.width,
    picture.height,
    Buffer.from(picture.rgba).toString("base64"),
  );
}

// Compares the canvas with the expected picture, again and again for up to `withinMs` (0: once),
// until they are equal. Resolves to { equal, differing, first, tries }: the pixels that differ at
// the last look and the first of them as "x,y page=RGB native=RGB".
function compareCanvas(page, withinMs) {
  return page.evaluate(async (within) => {
    const canvas = document.getElementById("screen");
    const expected = window.vortrelExpected;
    const look = () => {
      if (canvas.width !== expected.width || canvas.height !== expected.height) {
        return {
          equal: false,
          differing: -1,
          first: `canvas ${canvas.width}x${canvas.height}, native ${expected.width}x${expected.height}`,
        };
      }
      const got = canvas
        .getContext("2d", { alpha: false })
        .getImageData(0, 0, canvas.width, canvas.height).data;
      const want = expected.rgba;
      let differing = 0;
      let first = "";
      for (let i = 0; i < want.length; i += 4) {
        if (got[i] !== want[i] || got[i + 1] !== want[i + 1] || got[i + 2] !== want[i + 2]) {
          if (differing++ === 0) {
            const n = i / 4;
            const rgb = (a, j) => [a[j], a[j + 1], a[j + 2]].join(",");
            const [x, y] = [n % canvas.width, Math.floor(n / canvas.width)];
            first = `${x},${y} page=${rgb(got, i)} native=${rgb(want, i)}`;
          }
        }
      }
      return { equal: differing === 0, differing, first };
    };
    const started = performance.now();
    let tries = 0;
    for (;;) {
      const result = look();
      tries++;
      if (result.equal || performance.now() - started >= within) return { ...result, tries };
      await new Promise((resolve) => setTimeout(resolve, 15));
    }
  }, withinMs);
}

// The canvas's pixels as a digest, to tell pictures apart without shipping them.
function canvasDigest(page) {
  return page.evaluate(async () => {
    const canvas = document.getElementById("screen");
    const data = canvas
      .getContext("2d", { alpha: false })
      .getImageData(0, 0, canvas.width, canvas.height).data;
    const hash = await crypto.subtle.digest("SHA-256", data);
    return Array.from(new Uint8Array(hash), (b) => b.toString(16).padStart(2, "0")).join("");
  });
}

module.exports = {
  ISOLATION_HEADERS,
  serve,
  launch,
  FIREFOX,
  launchFirefox,
  execute,
  decodePng,
  pageUrl,
  settle,
  pageRun,
  setExpected,
  compareCanvas,
  canvasDigest,
};
