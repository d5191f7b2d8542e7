// The page driven by real DOM input (puppeteer's keyboard and mouse): editing chaoplot's menu,
// a plot, Esc ending an endless plot in time, the browser's own keys kept from the browser, and
// chain2d's ends dragged with both buttons, against a native mouse-driven run.
"use strict";

const fs = require("fs");
const path = require("path");
const { PNG } = require("pngjs");
const h = require("./harness");
const { DRAG_BOTH_ENDS } = require("./cases");

const STEP_TIMEOUT_MS = 20000;
// The live cases a second engine (Firefox, over WebDriver BiDi) runs too. (Not the timing of
// Esc, whose animation-frame rate headless Firefox holds below Chromium's under load.)
const CORE_CASES = [
  "menu edited with keys", "Tab leaves the screen",
  "chain2d: both ends dragged with the left and right buttons",
  "chaoplot driven with the on-screen keys (mouse)", "copy link of a run", "a hidden tab pauses",
];
// Esc must stop an endless plot within this long of the key (page time, key event to state).
const ESC_LATENCY_MS = 50;
// While a plot computes, the page still gets its animation frames (60 a second in Chromium).
const MIN_FRAME_RATE = 20;

const stateIs = (page, state) =>
  page.waitForFunction((s) => document.getElementById("screen").dataset.state === s,
    { timeout: STEP_TIMEOUT_MS, polling: 10 }, state);

// Waits for the run to wait for a key with `text` somewhere on its text screen.
const screenShows = (page, text) =>
  page.waitForFunction(
    (t) => document.getElementById("screen").dataset.state === "waiting" &&
      window.vortrelPage.screenText.includes(t),
    { timeout: STEP_TIMEOUT_MS, polling: 10 }, text);

async function freshPage(browser, origin, program, prepare) {
  const page = await browser.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  if (prepare) await prepare(page);
  await page.goto(h.pageUrl(origin, { program }), { waitUntil: "load" });
  // Every key event as it leaves the document, after the page's own handler has seen it.
  await page.evaluate(() => {
    window.keysSeen = [];
    window.addEventListener("keydown", (e) => {
      window.keysSeen.push({ key: e.key, prevented: e.defaultPrevented });
    });
    window.loadMarker = window.vortrelPage;
  });
  return { page, errors };
}

// Runs `body` on a fresh page of `program` and reports it as one case; `prepare`, if given,
// is done to the page before it loads.
async function liveCase(context, name, program, body, prepare) {
  if (!context.wanted(`${context.label}: ${name}`)) return;
  // In a second engine only the core cases, which need none of Chromium's own protocol.
  if (context.core && !CORE_CASES.some((c) => name.startsWith(c))) return;
  const t0 = Date.now();
  const faults = [];
  let page = null;
  try {
    const fresh = await freshPage(context.browser, context.origin, program, prepare);
    page = fresh.page;
    const note = await body(page, (text) => faults.push(text));
    if (note) name += ` (${note})`;
    const threaded = await page.evaluate(() => window.vortrelPage.threaded === true);
    if (threaded !== context.threaded) {
      faults.push(`the page ran the ${threaded ? "threaded" : "single-thread"} module`);
    }
    if (fresh.errors.length) faults.push(`page errors: ${fresh.errors.join("; ")}`);
  } catch (error) {
    let where = "";
    if (page) {
      const run = await h.pageRun(page).catch(() => null);
      if (run) {
        const lines = (run.screenText || "").split("\n").filter((l) => l.trim()).slice(0, 3);
        where = ` (page ${run.state}, ${run.width}x${run.height}, screen ${JSON.stringify(lines)})`;
      }
    }
    faults.push(error.message.split("\n")[0] + where);
  } finally {
    if (page) await page.close().catch(() => {});
  }
  context.report(`${context.label}: ${name}`, faults, Date.now() - t0);
}

// The picture the native chaoplot ends on after `keys`, as a PNG in the scratch folder.
async function nativePlot(context, keys, name) {
  const png = path.join(context.work, name);
  const native = await h.execute(path.join(context.build, "chaoplot"),
    ["--headless", "--keys", keys, "--screenshot", png], 60000);
  if (native.status !== 0) throw new Error(`native chaoplot: status ${native.status} ${native.stderr}`);
  return png;
}

// Waits for a finished plot, waiting for a key on the graphics screen, and compares it with
// the native picture `png`.
async function plotShown(page, png) {
  await page.waitForFunction(() => {
    const c = document.getElementById("screen");
    return c.dataset.state === "waiting" && c.width === 640 && c.height === 480;
  }, { timeout: STEP_TIMEOUT_MS, polling: 10 });
  await h.setExpected(page, h.decodePng(png));
  return h.compareCanvas(page, 0);
}

// At the menu, the starting displacement (field 2, 0 at a run's start) edited live with
// `keys`, each pressed in turn, and Enter: the menu then shows 1.7.
async function editDisplacement(page, keys) {
  await screenShows(page, "2) Starting displacement     = 0.000000");
  await page.keyboard.press("2");
  for (const key of keys) await page.keyboard.press(key);
  await page.keyboard.press("Enter");
  await screenShows(page, "2) Starting displacement     = 1.700000");
}

// The value typed live and the plot drawn with it, against the native run of the same keys.
const menuAndPlot = (context) => async (page, fault) => {
  const png = await nativePlot(context, "21.5{Backspace}7{Enter}G", "native-typed.png");

  await editDisplacement(page, [..."1.5", "Backspace", "7"]);

  await page.keyboard.press("G");
  const look = await plotShown(page, png);
  const title = await page.title();
  if (title !== "chaoplot - waiting for a key") fault(`title after the plot ${JSON.stringify(title)}`);
  if (!look.equal) fault(`the plot differs from the native one in ${look.differing} pixels, first ${look.first}`);
  await page.keyboard.press(" ");
  await screenShows(page, "G) Plot graph");
};

async function escapeInTime(page, fault) {
  await screenShows(page, "E) Displacement/time graph");
  await page.keyboard.press("E");
  await page.keyboard.press("E");
  await screenShows(page, "E) Phase space graph");
  // Animation frames from the G on: a computation that never gives the browser a turn would
  // leave the page without any.
  await page.evaluate(() => {
    window.drawing = { ticks: 0, from: performance.now() };
    const tick = () => {
      window.drawing.ticks++;
      requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  });
  await page.keyboard.press("G");
  // Well into the plot: the graphics screen shown and presented more than once.
  await page.waitForFunction(() => {
    const c = document.getElementById("screen");
    return c.dataset.state === "running" && c.width === 640 && window.vortrelPage.frames >= 3;
  }, { timeout: STEP_TIMEOUT_MS, polling: 10 });
  await new Promise((resolve) => setTimeout(resolve, 300));
  await page.evaluate(() => {
    const canvas = document.getElementById("screen");
    window.escTiming = { key: null, change: null };
    window.addEventListener("keydown", (e) => {
      // The event's own time stamp is when the browser took the key in, which counts the
      // time it was queued behind a running computation as well.
      if (e.key === "Escape" && window.escTiming.key === null) {
        window.escTiming.key = Math.min(e.timeStamp, performance.now());
      }
    }, { capture: true });
    new MutationObserver(() => {
      if (window.escTiming.change === null && canvas.dataset.state !== "running") {
        window.escTiming.change = performance.now();
      }
    }).observe(canvas, { attributes: true, attributeFilter: ["data-state"] });
  });
  const drawing = await page.evaluate(() => ({ ...window.drawing, to: performance.now() }));
  const rate = (drawing.ticks * 1000) / (drawing.to - drawing.from);
  if (!(rate >= MIN_FRAME_RATE)) {
    const ms = (drawing.to - drawing.from).toFixed(0);
    fault(`${drawing.ticks} animation frames in ${ms} ms of the plot`);
  }
  const running = await page.$eval("#screen", (c) => c.dataset.state);
  if (running !== "running") fault(`the phase-space plot was no longer running (${running}) before Esc`);
  await page.keyboard.press("Escape");
  await stateIs(page, "waiting");
  const timing = await page.evaluate(() => window.escTiming);
  if (timing.key === null || timing.change === null) {
    fault(`Esc or the state change went unseen (${JSON.stringify(timing)})`);
    return "";
  }
  const latency = timing.change - timing.key;
  if (!(latency < ESC_LATENCY_MS)) fault(`the plot stopped ${latency.toFixed(1)} ms after Esc`);
  const width = await page.$eval("#screen", (c) => c.width);
  if (width !== 640) fault(`after Esc the screen is ${width} wide, not the plot's`);
  return `${latency.toFixed(1)} ms, ${rate.toFixed(0)} frames a second`;
}

// Runs one after another on one page, each in a module of its own made while the run before
// sat idle: a value edited, Esc at the menu ends the run, "Start again" brings back the menu
// with nothing of the last run in it and plots as the native build does, and the picker then
// starts chain2d.
const runsInTurn = (context) => async (page, fault) => {
  const png = await nativePlot(context, "G", "native-again.png");

  await editDisplacement(page, [..."1.7"]);
  await page.keyboard.press("Escape");
  await stateIs(page, "ended");
  const ended = await page.evaluate(() => ({
    status: document.getElementById("screen").dataset.status,
    again: !document.getElementById("again").hidden,
  }));
  if (ended.status !== "0") fault(`Esc at the menu ended with status ${ended.status}`);
  if (!ended.again) fault("no Start again after the end");

  await page.evaluate(() => (window.endedRun = window.vortrelPage));
  await page.click("#again");
  await screenShows(page, "2) Starting displacement     = 0.000000");
  if (await page.evaluate(() => window.vortrelPage === window.endedRun)) {
    fault("Start again did not start a new run");
  }
  await page.keyboard.press("G");
  const look = await plotShown(page, png);
  if (!look.equal) fault(`the plot after Start again differs in ${look.differing} pixels, first ${look.first}`);

  await page.select("#program", "chain2d");
  await page.waitForFunction(() => {
    const c = document.getElementById("screen");
    return window.vortrelPage.program === "chain2d" && c.dataset.state === "running" &&
      c.width === 320 && c.height === 240;
  }, { timeout: STEP_TIMEOUT_MS, polling: 10 });
  if (!(await page.title()).startsWith("chain2d")) fault(`title ${await page.title()} after the picker`);

  // Two starts at once, as two quick choices: the later one runs, alone.
  await page.evaluate(() => {
    window.vortrel.start("chaoplot", ["--keys", "G"]);
    window.vortrel.start("string1d", []);
  });
  await page.waitForFunction(() => {
    const c = document.getElementById("screen");
    return window.vortrelPage.program === "string1d" && c.dataset.state === "running" &&
      window.vortrelPage.frames > 0;
  }, { timeout: STEP_TIMEOUT_MS, polling: 10 });
  await new Promise((resolve) => setTimeout(resolve, 300));
  const last = await page.evaluate(() => ({
    title: document.title,
    width: document.getElementById("screen").width,
    program: window.vortrelPage.program,
  }));
  if (last.program !== "string1d" || last.title !== "string1d - running" || last.width !== 320) {
    fault(`after two starts: ${JSON.stringify(last)}`);
  }
};

// The module cannot be fetched: the page says so and ends with status 3, and once the file is
// there again Start again fetches it and runs.
const moduleRefused = { wasm: true };
async function refuseModule(page) {
  moduleRefused.wasm = true;
  await page.setRequestInterception(true);
  page.on("request", (request) => {
    if (moduleRefused.wasm && request.url().endsWith(".wasm")) request.abort();
    else request.continue();
  });
}

async function moduleMissing(page, fault) {
  await stateIs(page, "ended");
  const shown = await page.evaluate(() => ({
    status: document.getElementById("screen").dataset.status,
    message: document.getElementById("message").textContent,
    again: !document.getElementById("again").hidden,
    title: document.title,
  }));
  if (shown.status !== "3") fault(`status ${shown.status}, not 3`);
  if (!shown.message.includes("vortrel: the module did not load")) {
    fault(`message ${JSON.stringify(shown.message)}`);
  }
  if (!shown.again) fault("no Start again after the failed load");
  if (shown.title !== "chaoplot - ended (status 3)") fault(`title ${JSON.stringify(shown.title)}`);
  moduleRefused.wasm = false;
  await page.click("#again");
  await screenShows(page, "G) Plot graph");
}

// Keys a browser would act on belong to the program while the screen has the focus: the
// default action of each is prevented, the focus stays on the canvas, nothing navigates or
// reloads, and the run goes on.
async function browserKeysKept(page, fault) {
  await screenShows(page, "G) Plot graph");
  const url = page.url();
  // None of them is a menu item. (Home would be one: the menu takes the scan code that follows
  // an extended key's 0 as a character, and Home's 47h is G, as on the native build.)
  const keys = ["Backspace", "F1", "F3", "F5", "F11", "ArrowLeft", "ArrowRight", "ArrowDown"];
  for (const key of keys) await page.keyboard.press(key);
  await page.keyboard.down("Alt");
  await page.keyboard.press("ArrowLeft");
  await page.keyboard.up("Alt");
  await page.keyboard.press("1");
  await screenShows(page, "Instructions");
  const seen = await page.evaluate(() => ({
    keys: window.keysSeen,
    focus: document.activeElement && document.activeElement.id,
    same: window.loadMarker === window.vortrelPage && window.loadMarker !== undefined,
  }));
  const names = seen.keys.map((k) => k.key);
  for (const key of [...keys, "Alt", "1"]) {
    if (!names.includes(key)) fault(`${key} never reached the page`);
  }
  const leaked = seen.keys.filter((k) => !k.prevented).map((k) => k.key);
  if (leaked.length) fault(`the browser kept the default action of ${leaked.join(", ")}`);
  if (seen.focus !== "screen") fault(`the focus moved to ${JSON.stringify(seen.focus)}`);
  // (The address is kept current with what was typed, by replaceState: the same page.)
  if (!seen.same || new URL(page.url()).pathname !== new URL(url).pathname) {
    fault("the page navigated or reloaded");
  }
}

// Tab and Shift+Tab move the focus off the screen and back, as anywhere on a page, and keys
// typed at the picker (a letter that starts another program's name, an arrow, a menu key)
// neither reach the program nor choose another one.
async function focusLeavesAndPickerKeeps(page, fault) {
  await screenShows(page, "G) Plot graph");
  const url = page.url();
  const focused = () => page.evaluate(() => document.activeElement && document.activeElement.id);
  if ((await focused()) !== "screen") fault(`the run started with the focus on ${await focused()}`);
  await page.keyboard.press("Tab");
  const after = await focused();
  if (after === "screen") fault("Tab kept the focus on the screen");
  await page.keyboard.down("Shift");
  await page.keyboard.press("Tab");
  await page.keyboard.up("Shift");
  if ((await focused()) !== "screen") fault(`Shift+Tab went to ${await focused()}, not back to the screen`);
  // The ring is drawn round the display, which is what is seen of the screen.
  const ring = await page.$eval("#display", (c) => getComputedStyle(c).outlineStyle);
  if (ring === "none") fault("no focus ring on the focused screen");

  await page.focus("#program");
  for (const key of ["c", "s", "ArrowDown", "ArrowUp", "1", "G"]) await page.keyboard.press(key);
  await new Promise((resolve) => setTimeout(resolve, 300));
  const run = await page.evaluate(() => ({
    program: window.vortrelPage.program,
    picker: document.getElementById("program").value,
    same: window.loadMarker === window.vortrelPage,
    text: window.vortrelPage.screenText,
  }));
  if (run.program !== "chaoplot" || !run.same) fault(`a key at the picker started ${run.program}`);
  if (run.picker !== "chaoplot") fault(`the picker shows ${run.picker}`);
  if (!run.text.includes("G) Plot graph")) fault("a key at the picker reached the program");
  if (page.url() !== url) fault(`the address changed to ${page.url()}`);
  await page.focus("#screen");
  await page.keyboard.press("1");
  await screenShows(page, "Instructions");
}

// The canvas point (CSS pixels) of driver position (x, y) on chain2d's 640x240 ranges.
async function driverPoint(page, x, y) {
  const box = await page.$eval("#screen", (c) => {
    const r = c.getBoundingClientRect();
    return { left: r.left, top: r.top, width: r.width, height: r.height };
  });
  return {
    x: box.left + ((x + 0.5) * box.width) / 640,
    y: box.top + ((y + 0.5) * box.height) / 240,
  };
}

async function drag(page, from, to, button) {
  const a = await driverPoint(page, from[0], from[1]);
  const b = await driverPoint(page, to[0], to[1]);
  await page.mouse.move(a.x, a.y);
  await page.mouse.down({ button });
  await page.mouse.move(b.x, b.y, { steps: 12 });
  await new Promise((resolve) => setTimeout(resolve, 150));
  await page.mouse.up({ button });
}

// Whether a white pixel lies within one pixel of (x, y) of a 320-wide RGBA picture.
function litNear(rgba, width, x, y) {
  for (let dy = -1; dy <= 1; dy++) {
    for (let dx = -1; dx <= 1; dx++) {
      const i = ((y + dy) * width + (x + dx)) * 4;
      if (rgba[i] === 255 && rgba[i + 1] === 255 && rgba[i + 2] === 255) return true;
    }
  }
  return false;
}

// The pixels of canvases, all read at one moment (a text screen's cursor blinks): the
// picture as the machine made it (#screen), the display (#display).
async function canvasesPixels(page, ids) {
  const all = await page.evaluate((ids) => ids.map((id) => {
    const c = document.getElementById(id);
    const d = c.getContext("2d", { alpha: false }).getImageData(0, 0, c.width, c.height).data;
    let s = "";
    for (let i = 0; i < d.length; i++) s += String.fromCharCode(d[i]);
    return { width: c.width, height: c.height, data: btoa(s) };
  }), ids);
  return all.map((data) => ({ width: data.width, height: data.height, rgba: Buffer.from(data.data, "base64") }));
}

async function canvasPixels(page) {
  return (await canvasesPixels(page, ["screen"]))[0];
}

// chain2d natively after the same two drags of its ends, where they come to rest: the picture
// the page's mouse and touch drags are held to.
async function nativeDragPicture(context) {
  const png = path.join(context.work, "native-drag.png");
  const native = await h.execute(path.join(context.build, "chain2d"),
    ["--headless", "--mouse", DRAG_BOTH_ENDS, "--frames", "120", "--screenshot", png], 60000);
  if (native.status !== 0) throw new Error(`native chain2d: status ${native.status} ${native.stderr}`);
  return h.decodePng(png);
}

function chainDrag(context) {
  return async (page, fault) => {
    const picture = await nativeDragPicture(context);

    // A frame is presented only when it differs from the one before: the chain at rest on
    // the pointer shows one and then none.
    await page.waitForFunction(() => document.getElementById("screen").width === 320,
      { timeout: STEP_TIMEOUT_MS, polling: 10 });
    await new Promise((resolve) => setTimeout(resolve, 200));
    const still = await h.canvasDigest(page);
    await new Promise((resolve) => setTimeout(resolve, 200));
    if ((await h.canvasDigest(page)) !== still) fault("the undisturbed chain moved");

    await drag(page, [320, 120], [100, 40], "left");
    await drag(page, [320, 120], [560, 200], "right");
    await new Promise((resolve) => setTimeout(resolve, 300));
    const shown = await canvasPixels(page);
    if ((await h.canvasDigest(page)) === still) fault("the picture did not change with the drags");
    for (const [x, y, end] of [[50, 40, "left"], [280, 200, "right"]]) {
      if (!litNear(picture.rgba, picture.width, x, y)) fault(`native: no ${end} end at ${x},${y}`);
      if (!litNear(shown.rgba, shown.width, x, y)) fault(`page: no ${end} end at ${x},${y}`);
    }
    const state = await page.$eval("#screen", (c) => c.dataset.state);
    if (state !== "running") fault(`chain2d is ${state}, not running`);
  };
}

// The devices a person touches the page on: a phone and a tablet, as Chromium emulates them.
const DEVICES = {
  phone: { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
  tablet: { width: 1024, height: 1366, deviceScaleFactor: 2, isMobile: true, hasTouch: true },
};
const onDevice = (device) => async (page) => page.setViewport(DEVICES[device]);

// Real touch events, several fingers at once (the browser's own input, as a touch screen
// gives it): `steps` is a list of { id: [x, y] | null } (null lifts that finger).
async function touchSteps(page, steps) {
  const session = await page.target().createCDPSession();
  const down = new Map();
  for (const step of steps) {
    let type = "touchMove";
    for (const [id, at] of Object.entries(step)) {
      if (at === null) {
        down.delete(id);
        type = "touchEnd";
      } else {
        if (!down.has(id)) type = "touchStart";
        down.set(id, at);
      }
    }
    const touchPoints = [...down].map(([id, [x, y]]) => ({ x, y, id: Number(id) }));
    await session.send("Input.dispatchTouchEvent", { type, touchPoints });
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
  await session.detach();
}

// Both of chain2d's ends dragged with two fingers: the first comes down on the chain's
// middle, where both ends start, and takes the left-button end; the second, down there too,
// takes the other. Each ends where its finger is lifted, as the native run's two drags leave
// them.
function chainTouched(context) {
  return async (page, fault) => {
    const picture = await nativeDragPicture(context);
    await page.waitForFunction(() => document.getElementById("screen").width === 320,
      { timeout: STEP_TIMEOUT_MS, polling: 10 });
    const action = await page.$eval("#screen", (c) => getComputedStyle(c).touchAction);
    if (action !== "none") fault(`the screen's touch-action is ${action}`);
    const mid = await driverPoint(page, 320, 120);
    const path1 = [], path2 = [];
    for (let i = 1; i <= 12; i++) {
      const a = await driverPoint(page, 320 + ((100 - 320) * i) / 12, 120 + ((40 - 120) * i) / 12);
      const b = await driverPoint(page, 320 + ((560 - 320) * i) / 12, 120 + ((200 - 120) * i) / 12);
      path1.push({ 1: [a.x, a.y] });
      path2.push({ 2: [b.x, b.y] });
    }
    const end1 = path1[path1.length - 1][1], end2 = path2[path2.length - 1][2];
    await touchSteps(page, [
      { 1: [mid.x, mid.y] }, ...path1,
      { 2: [mid.x, mid.y] }, ...path2,
      // Both held still a while, then lifted.
      { 1: end1, 2: end2 }, { 1: end1, 2: end2 }, { 1: end1, 2: end2 },
      { 1: null }, { 2: null },
    ]);
    await new Promise((resolve) => setTimeout(resolve, 300));
    const state = await page.$eval("#screen", (c) => c.dataset.state);
    if (state !== "running") fault(`chain2d is ${state}, not running`);
    // Paused, the picture stands at a frame the run names: the same frames natively, with the
    // run's recorded pointer as the mouse script, end on the same picture.
    await page.click("#pause");
    await stateIs(page, "paused");
    await page.evaluate(() => window.vortrelPage.askRecording());
    const recorded = await page.evaluate(() => window.vortrelPage.recording);
    const shown = await canvasPixels(page);
    for (const [x, y, end] of [[50, 40, "left"], [280, 200, "right"]]) {
      if (!litNear(picture.rgba, picture.width, x, y)) fault(`native: no ${end} end at ${x},${y}`);
      if (!litNear(shown.rgba, shown.width, x, y)) fault(`page: no ${end} end at ${x},${y}`);
    }
    const replay = path.join(context.work, "native-touch.png");
    const again = await h.execute(path.join(context.build, "chain2d"), ["--headless", "--mouse",
      recorded.mouse, "--frames", String(recorded.frames), "--screenshot", replay], 60000);
    if (again.status !== 0) throw new Error(`native replay: status ${again.status} ${again.stderr}`);
    const native2 = h.decodePng(replay);
    if (Buffer.compare(native2.rgba, shown.rgba) !== 0) {
      fault(`frame ${recorded.frames} differs from the native run of the recorded mouse script`);
    }
    return `${recorded.frames} frames, mouse ${recorded.mouse.split(";").length} entries`;
  };
}

// Any finger moves string1d's left end: the string's first node follows the finger's row.
async function stringTouched(page, fault) {
  await page.waitForFunction(() => document.getElementById("screen").width === 320,
    { timeout: STEP_TIMEOUT_MS, polling: 10 });
  const top = await driverPoint(page, 20, 20);
  const low = await driverPoint(page, 20, 200);
  await touchSteps(page, [{ 7: [low.x, low.y] }, ...Array(8).fill({ 7: [top.x, top.y] })]);
  const shown = await canvasPixels(page);
  if (!litNear(shown.rgba, shown.width, 1, 20)) fault("string1d's left end is not on the finger's row");
}

// Taps (a touch device) or clicks the on-screen key named `name` once it is offered.
async function pressOnScreen(page, strip, name, touch) {
  const selector = strip === "#keys" ? `#keys button[aria-label="${name}"]` : `#controls button#${name}`;
  const button = await page.waitForSelector(selector, { timeout: STEP_TIMEOUT_MS, visible: true });
  const box = await button.boundingBox();
  if (box.width < 44 || box.height < 44) throw new Error(`the ${name} key is ${box.width}x${box.height} CSS px`);
  if (touch) await button.tap();
  else await button.click();
}

// chaoplot driven with the on-screen keys alone: a value edited with the number keys the
// strip offers while it is edited, a plot, and back to the menu with "any key"; the plot is
// the native run's of the same keys. No control lies over the screen.
const onScreenKeys = (context, touch) => async (page, fault) => {
  const png = await nativePlot(context, "51.5{Enter}G", "native-onscreen.png");
  await screenShows(page, "5) Driving force             = 1.000000");
  const key = (name) => pressOnScreen(page, "#keys", name, touch);
  await key("5: Driving force");
  await page.waitForSelector('#keys button[aria-label="Enter"]', { timeout: STEP_TIMEOUT_MS });
  if (await page.$('#keys button[aria-label="G: Plot graph"]')) fault("the menu keys are offered while a value is edited");
  for (const name of ["1", "point", "7", "Backspace", "5", "Enter"]) await key(name);
  await screenShows(page, "5) Driving force             = 1.500000");
  await key("G: Plot graph");
  const look = await plotShown(page, png);
  if (!look.equal) fault(`the plot differs from the native one in ${look.differing} pixels, first ${look.first}`);
  const state = await page.$eval("#state", (e) => e.textContent);
  if (state !== "chaoplot: Waiting for a key") fault(`the page says ${JSON.stringify(state)} after the plot`);
  await key("any key");
  await screenShows(page, "G) Plot graph");
  const overlap = await page.evaluate(() => {
    const s = document.getElementById("screen").getBoundingClientRect();
    return [...document.querySelectorAll("button, select, #message")].filter((e) => {
      const b = e.getBoundingClientRect();
      return b.width > 0 && b.left < s.right && b.right > s.left && b.top < s.bottom && b.bottom > s.top;
    }).map((e) => e.id || e.textContent);
  });
  if (overlap.length) fault(`controls over the screen: ${overlap.join(", ")}`);
  await key("Esc: exit");
  await stateIs(page, "ended");
  const ended = await page.$eval("#state", (e) => e.textContent);
  if (ended !== "chaoplot: Ended (status 0)") fault(`the page says ${JSON.stringify(ended)} at the end`);
};

// The run's controls on a paced plot: Faster and Slower step the speed shown, Pause holds the
// picture (the page says so) until Continue.
const runControls = (touch) => async (page, fault) => {
  await screenShows(page, "G) Plot graph");
  await page.evaluate(() => {
    window.vortrel.start("chaoplot", ["--speed", "200", "--keys", "EEG"]);
  });
  const speedIs = (text) => page.waitForFunction((t) => document.getElementById("speed").textContent === t,
    { timeout: STEP_TIMEOUT_MS, polling: 10 }, text);
  await speedIs("200 tests a second");
  const button = (id) => pressOnScreen(page, "#controls", id, touch);
  await button("faster");
  await speedIs("500 tests a second");
  await button("slower");
  await button("slower");
  await speedIs("100 tests a second");
  await button("pause");
  await stateIs(page, "paused");
  const said = await page.evaluate(() => [document.getElementById("state").textContent,
    document.getElementById("pause").textContent]);
  if (said[0] !== "chaoplot: Paused" || said[1] !== "Continue") fault(`paused, the page says ${said.join(" / ")}`);
  const held = await h.canvasDigest(page);
  await new Promise((resolve) => setTimeout(resolve, 400));
  if ((await h.canvasDigest(page)) !== held) fault("the picture moved while paused");
  await button("pause");
  await stateIs(page, "running");
  await new Promise((resolve) => setTimeout(resolve, 400));
  if ((await h.canvasDigest(page)) === held) fault("the plot did not go on after Continue");
};

// A plot in a tab put out of sight (another tab brought to the front): the run pauses, as the
// page says, and no pixel changes until the tab is back, when it goes on; with "Keep running"
// chosen it runs on out of sight, and shows how far it came once back.
const hiddenTab = (context, keep) => async (page, fault) => {
  await screenShows(page, "G) Plot graph");
  if (keep) await page.click("#keep-running");
  // Paced, so that the plot is still growing when the tab comes back.
  await page.evaluate(() => {
    window.vortrel.start("chaoplot", ["--speed", "500", "--keys", "EEG"]);
  });
  await page.waitForFunction(() => {
    const c = document.getElementById("screen");
    return c.dataset.state === "running" && c.width === 640 && window.vortrelPage.frames >= 3;
  }, { timeout: STEP_TIMEOUT_MS, polling: 10 });
  const other = await context.browser.newPage();
  try {
    await other.bringToFront();
    const hidden = await page.evaluate(() => document.visibilityState);
    if (hidden !== "hidden") throw new Error(`the tab is ${hidden} behind another`);
    await new Promise((resolve) => setTimeout(resolve, 200));
    const before = await h.canvasDigest(page);
    const state = await page.$eval("#screen", (c) => c.dataset.state);
    if (state !== (keep ? "running" : "paused")) fault(`out of sight the run is ${state}`);
    await new Promise((resolve) => setTimeout(resolve, 500));
    if ((await h.canvasDigest(page)) !== before) fault("pixels changed while the tab was hidden");
    await page.bringToFront();
    await stateIs(page, "running");
    await new Promise((resolve) => setTimeout(resolve, 300));
    if ((await h.canvasDigest(page)) === before) fault("the plot did not go on once the tab was back");
  } finally {
    await other.close();
  }
};

// The window's sharp scaler (build/tests/web/sharp_scale) run on `picture` for a display of
// width x height: what the page's display must show, RGBA.
async function sharpScaled(context, picture, width, height, name) {
  const input = path.join(context.work, `${name}.rgba`), output = path.join(context.work, `${name}-scaled.rgba`);
  fs.writeFileSync(input, picture.rgba);
  const tool = path.join(context.build, "tests", "web", "sharp_scale");
  const run = await h.execute(tool, [input, picture.width, picture.height, width, height, output].map(String), 60000);
  if (run.status !== 0) throw new Error(`sharp_scale: status ${run.status} ${run.stderr}`);
  return fs.readFileSync(output);
}

// The first pixel at which RGBA `got` and `want` differ in colour, as "x,y page=RGB want=RGB",
// or "" when none does.
function firstColourDifference(got, want, width) {
  for (let i = 0; i < want.length; i += 4) {
    if (got[i] !== want[i] || got[i + 1] !== want[i + 1] || got[i + 2] !== want[i + 2]) {
      const n = i / 4, rgb = (a) => [a[i], a[i + 1], a[i + 2]].join(",");
      return `${n % width},${Math.floor(n / width)} page=${rgb(got)} want=${rgb(want)}`;
    }
  }
  return "";
}

// The display canvas's box in device pixels (its CSS box times devicePixelRatio), and where
// it lies on the screen.
const displayBox = (page) => page.evaluate(() => {
  const box = document.getElementById("display").getBoundingClientRect();
  const ratio = window.devicePixelRatio;
  const at = (v) => Math.round(v * ratio);
  return { width: at(box.width), height: at(box.height), left: at(box.left), top: at(box.top) };
});

// The display on `device`: at the display's own pixels, it is the machine's picture as the
// window's sharp scaler draws it at that size, byte for byte, and the screenshot of the page
// shows exactly those pixels where the display lies (no resampling by the browser on top).
async function displayIsSharp(context, page, fault, device) {
  // The display follows its box, which lies on whole device pixels, within a few frames of a
  // change.
  await page.waitForFunction(() => {
    const d = document.getElementById("display"), box = d.getBoundingClientRect();
    const whole = (v) => Math.abs(v * devicePixelRatio - Math.round(v * devicePixelRatio)) < 0.01;
    return d.width === Math.round(box.width * devicePixelRatio) &&
      d.height === Math.round(box.height * devicePixelRatio) && whole(box.left) && whole(box.top);
  }, { timeout: 2000, polling: 10 }).catch(() => {});
  const box = await displayBox(page);
  const [picture, shown] = await canvasesPixels(page, ["screen", "display"]);
  if (shown.width !== box.width || shown.height !== box.height) {
    fault(`${device}: the display is ${shown.width}x${shown.height}, its box ${box.width}x${box.height} device pixels`);
    return;
  }
  const factor = (shown.width / picture.width).toFixed(3);
  const want = await sharpScaled(context, picture, shown.width, shown.height, `sharp-${device}`);
  const differs = firstColourDifference(shown.rgba, want, shown.width);
  if (differs) fault(`${device}: the display differs from the sharp scaler's ${shown.width}x${shown.height} at ${differs}`);
  // The screenshot shows the display's pixels one to one once the browser has painted them
  // (a few tries: the last picture may come a frame after the state that says it).
  const onScreen = (shot, at, dx, dy) => {
    for (let y = 0; y < shown.height; y++) {
      const from = ((at.top + dy + y) * shot.width + at.left + dx) * 4;
      const row = shot.data.subarray(from, from + shown.width * 4);
      if (firstColourDifference(row, want.subarray(y * shown.width * 4, (y + 1) * shown.width * 4), shown.width)) return false;
    }
    return true;
  };
  let placed = false;
  for (let tries = 0; tries < 5 && !placed; tries++) {
    if (tries > 0) await new Promise((resolve) => setTimeout(resolve, 100));
    const at = await displayBox(page);
    const shot = PNG.sync.read(Buffer.from(await page.screenshot({ type: "png" })));
    // Where the browser puts the box's edge may round either way from its CSS place.
    placed = [0, 1, -1].some((dy) => [0, 1, -1].some((dx) => onScreen(shot, at, dx, dy)));
  }
  if (!placed) fault(`${device}: the screenshot does not show the display's pixels one to one`);
  return `${device} ${picture.width}x${picture.height} onto ${shown.width}x${shown.height}, x${factor}`;
}

// Sharp scaling on the page: a plot on a phone (device scale 3), the same plot once the page
// is a tablet's (the display drawn again while the run waits for a key), and the run's last
// screen once it ended, at a device scale of 1.5: each time the factor is not a whole number,
// and the display is the window's sharp scaler's picture at its size. (The viewports keep the
// phone's touch and mobile settings: a change of those reloads the page.)
const sharpDisplay = (context) => async (page, fault) => {
  await screenShows(page, "G) Plot graph");
  await page.evaluate(() => (document.getElementById("about").open = false));
  await page.keyboard.press("G");
  await plotWaits(page);
  const notes = [await displayIsSharp(context, page, fault, "phone")];
  await page.setViewport(DEVICES.tablet);
  notes.push(await displayIsSharp(context, page, fault, "tablet"));
  await page.keyboard.press(" ");
  await screenShows(page, "G) Plot graph");
  await page.keyboard.press("Escape");
  await stateIs(page, "ended");
  await page.setViewport({ ...DEVICES.tablet, width: 900, height: 700, deviceScaleFactor: 1.5 });
  notes.push(await displayIsSharp(context, page, fault, "ended, at scale 1.5"));
  if (!(await page.evaluate(() => window.loadMarker === window.vortrelPage))) {
    fault("the page was loaded again");
  }
  return notes.filter(Boolean).join("; ");
};

// A graphics screen waiting for a key: a finished plot.
const plotWaits = (page) => page.waitForFunction(() => {
  const c = document.getElementById("screen");
  return c.dataset.state === "waiting" && c.width === 640 && window.vortrelPage.screenText === "";
}, { timeout: STEP_TIMEOUT_MS, polling: 10 });

// A run typed live (a menu edit, a plot, another plot ended by Esc), its link copied and
// opened on a fresh page: the same pixels as the run's last screen. The address bar held each
// finished plot: a reload comes back to the last, Back to the one before.
const linkOfRun = (context) => async (page, fault) => {
  await screenShows(page, "G) Plot graph");
  await page.keyboard.press("5");
  for (const key of [..."1.5", "Enter", "G"]) await page.keyboard.press(key);
  await plotWaits(page);
  const firstPlot = await page.evaluate(() => location.search);
  await page.keyboard.press(" ");
  await screenShows(page, "G) Plot graph");
  await page.keyboard.press("E");
  await page.keyboard.press("E");
  // The address takes each wait for a key: the menu as it stands before G is the step Back
  // comes to.
  await screenShows(page, "E) Phase space graph");
  await page.keyboard.press("G");
  await page.waitForFunction(() => window.vortrelPage.state === "running" && window.vortrelPage.frames > 5,
    { timeout: STEP_TIMEOUT_MS, polling: 10 });
  await new Promise((resolve) => setTimeout(resolve, 300));
  await page.keyboard.press("Escape");
  await plotWaits(page);
  await page.click("#copy-link");
  await page.waitForFunction(() => window.vortrel.lastLink, { timeout: STEP_TIMEOUT_MS });
  const link = await page.evaluate(() => window.vortrel.lastLink);
  const address = await page.evaluate(() => location.href);
  if (address !== link) fault(`the address ${address} is not the run's link ${link}`);
  const shown = await canvasPixels(page);

  const again = await context.browser.newPage();
  try {
    await again.goto(link, { waitUntil: "load" });
    await plotWaits(again);
    const copy = await canvasPixels(again);
    const differing = copy.rgba.compare(shown.rgba) === 0 ? 0 :
      [...copy.rgba].filter((v, i) => v !== shown.rgba[i]).length;
    if (copy.width !== shown.width || differing !== 0) {
      fault(`the link ${link} gives ${copy.width}x${copy.height} with ${differing} bytes differing`);
    }
  } finally {
    await again.close();
  }
  await page.reload({ waitUntil: "load" });
  await plotWaits(page);
  const reloaded = await canvasPixels(page);
  if (reloaded.rgba.compare(shown.rgba) !== 0) fault("the reload did not come back to the last plot");
  // Back: the menu as it stood before the second plot (its keys typed), then the first plot.
  await page.goBack().catch(() => {});
  await screenShows(page, "E) Phase space graph");
  await page.goBack().catch(() => {});
  await page.waitForFunction((s) => location.search === s, { timeout: STEP_TIMEOUT_MS }, firstPlot)
    .catch(() => fault(`Back went to ${page.url()}, not the first plot's ${firstPlot}`));
  await plotWaits(page);
  return link.slice(link.indexOf("?"));
};

// axe-core's check of the page as it stands: the violations of serious or critical impact.
async function seriousViolations(page) {
  await page.addScriptTag({ path: require.resolve("axe-core/axe.min.js") });
  const found = await page.evaluate(async () => {
    const result = await window.axe.run(document, { resultTypes: ["violations"] });
    return result.violations.map((v) => ({ id: v.id, impact: v.impact, nodes: v.nodes.length }));
  });
  return found.filter((v) => v.impact === "serious" || v.impact === "critical");
}

// The screen to a screen reader: named for its program, its text screen's lines as text, a
// finished plot said in one line; no serious accessibility violation at the menu, while a
// value is edited, or at a plot, on the phone as on a laptop.
const accessible = (device) => async (page, fault) => {
  await screenShows(page, "G) Plot graph");
  const menu = await page.evaluate(() => ({
    name: document.getElementById("screen").getAttribute("aria-label"),
    text: document.getElementById("screen-text").textContent,
    screen: window.vortrelPage.screenText,
  }));
  if (menu.name !== "chaoplot screen") fault(`the screen's name is ${JSON.stringify(menu.name)}`);
  if (menu.text !== menu.screen) fault("the menu's text is not what the screen reader is given");
  const check = async (where) => {
    for (const v of await seriousViolations(page)) fault(`${where}: ${v.impact} ${v.id} (${v.nodes} elements)`);
  };
  await check("the menu");
  await page.keyboard.press("5");
  await page.waitForSelector('#keys button[aria-label="Enter"]', { timeout: STEP_TIMEOUT_MS });
  await check("a value edited");
  for (const key of ["Enter", "G"]) await page.keyboard.press(key);
  await plotWaits(page);
  const said = await page.$eval("#screen-text", (e) => e.textContent);
  const expected = "chaoplot, a 640x480 graphics screen: Displacement/time graph, Driving force 1.000000";
  if (!said.startsWith(expected) || !said.endsWith("finished, waiting for a key.")) {
    fault(`the plot is said as ${JSON.stringify(said)}`);
  }
  await check("a finished plot");
  return device;
};

// With less motion asked for, a frame loop's first picture stays still, paused, until
// Continue.
async function reducedMotion(page, fault) {
  await stateIs(page, "paused");
  const held = await h.canvasDigest(page);
  await new Promise((resolve) => setTimeout(resolve, 300));
  if ((await h.canvasDigest(page)) !== held) fault("the chain moved while held at its start");
  const label = await page.$eval("#pause", (b) => b.textContent);
  if (label !== "Continue") fault(`the pause button says ${label}`);
  await page.click("#pause");
  await stateIs(page, "running");
  await new Promise((resolve) => setTimeout(resolve, 300));
  if ((await h.canvasDigest(page)) === held) fault("the chain did not move after Continue");
}

const altPause = async (page) => {
  await page.keyboard.down("Alt");
  await page.keyboard.press("Pause");
  await page.keyboard.up("Alt");
};

// A phase-space plot held to 200 key tests a second: the title says the speed, Ctrl+F12 steps
// it up, Alt+Pause holds the picture still until Alt+Pause again, and Esc still ends it at once.
async function speedAndPause(page, fault) {
  await screenShows(page, "G) Plot graph");
  await page.evaluate(() => {
    window.vortrel.start("chaoplot", ["--speed", "200", "--keys", "EEG"]);
  });
  await page.waitForFunction(() => document.title === "chaoplot - running - 200 tests/s" &&
    document.getElementById("screen").width === 640, { timeout: STEP_TIMEOUT_MS, polling: 10 });
  const settle = () => new Promise((resolve) => setTimeout(resolve, 400));
  await settle();
  const growing = await h.canvasDigest(page);
  await settle();
  if ((await h.canvasDigest(page)) === growing) fault("the paced plot did not grow");
  await altPause(page);
  await page.waitForFunction(() => document.getElementById("screen").dataset.state === "paused",
    { timeout: STEP_TIMEOUT_MS, polling: 10 });
  if ((await page.title()) !== "chaoplot - paused - 200 tests/s") fault(`paused title ${await page.title()}`);
  const held = await h.canvasDigest(page);
  await settle();
  if ((await h.canvasDigest(page)) !== held) fault("the picture moved while paused");
  // Keys that type no text, typed while paused, go nowhere: an Esc let through would end the
  // plot as soon as it goes on.
  await page.keyboard.press("Escape");
  await page.keyboard.press("ArrowUp");
  await altPause(page);
  await page.keyboard.down("Control");
  await page.keyboard.press("F12");
  await page.keyboard.up("Control");
  await page.waitForFunction(() => document.title === "chaoplot - running - 500 tests/s",
    { timeout: STEP_TIMEOUT_MS, polling: 10 });
  await settle();
  if ((await h.canvasDigest(page)) === held) fault("the plot did not go on after the pause");
  const state = await page.evaluate(() => document.getElementById("screen").dataset.state);
  if (state !== "running") fault(`after the pause the run is ${state}: a key typed while paused reached it`);
  const t0 = Date.now();
  await page.keyboard.press("Escape");
  // The plot ends and the finished picture waits for a key.
  await page.waitForFunction(() => document.getElementById("screen").dataset.state === "waiting",
    { timeout: STEP_TIMEOUT_MS, polling: 10 });
  const took = Date.now() - t0;
  if (took > 500) fault(`Esc took ${took} ms at 500 tests a second`);
  return `Esc in ${took} ms`;
}

// Every case on each of `context.targets` ({ live, origin, threaded }: the cases' label, the
// page, and which module it must run).
async function runLive(context) {
  for (const target of context.targets) {
    const on = { ...context, origin: target.origin, label: target.live, threaded: target.threaded };
    await liveCase(on, "menu edited with keys, a plot, back to the menu", "chaoplot",
      menuAndPlot(on));
    await liveCase(on, `Esc ends a phase-space plot within ${ESC_LATENCY_MS} ms`, "chaoplot",
      escapeInTime);
    await liveCase(on, "Backspace, F-keys and arrows stay on the page", "chaoplot",
      browserKeysKept);
    await liveCase(on, "Tab leaves the screen; keys at the picker keep the program", "chaoplot",
      focusLeavesAndPickerKeeps);
    await liveCase(on, "chain2d: both ends dragged with the left and right buttons", "chain2d",
      chainDrag(on));
    for (const device of Object.keys(DEVICES)) {
      await liveCase(on, `${device}: chain2d's two ends dragged by two fingers`, "chain2d",
        chainTouched(on), onDevice(device));
      await liveCase(on, `${device}: a finger moves string1d's left end`, "string1d",
        stringTouched, onDevice(device));
    }
    await liveCase(on, "sharp scaling: the display is the window's sharp scaler at device pixels",
      "chaoplot", sharpDisplay(on), onDevice("phone"));
    await liveCase(on, "chaoplot driven with the on-screen keys (mouse)", "chaoplot",
      onScreenKeys(on, false));
    await liveCase(on, "phone: chaoplot driven with the on-screen keys", "chaoplot",
      onScreenKeys(on, true), onDevice("phone"));
    await liveCase(on, "tablet: pause, slower and faster on screen", "chaoplot",
      runControls(true), onDevice("tablet"));
    await liveCase(on, "copy link of a run typed live: the same pixels on a fresh page; reload, Back",
      "chaoplot", linkOfRun(on));
    await liveCase(on, "accessibility on a laptop: the screen as text, axe-core", "chaoplot",
      accessible("laptop"));
    await liveCase(on, "accessibility on a phone: the screen as text, axe-core", "chaoplot",
      accessible("phone"), onDevice("phone"));
    await liveCase(on, "less motion: chain2d starts paused on its first picture", "chain2d",
      reducedMotion, (page) => page.emulateMediaFeatures([{ name: "prefers-reduced-motion", value: "reduce" }]));
    await liveCase(on, "a hidden tab pauses a plot, and it goes on when shown", "chaoplot",
      hiddenTab(on, false));
    await liveCase(on, "a hidden tab with Keep running: the plot runs on, drawn when shown",
      "chaoplot", hiddenTab(on, true));
    await liveCase(on, "a paced plot: speed in the title, Ctrl+F12, Alt+Pause, Esc", "chaoplot",
      speedAndPause);
    await liveCase(on, "runs in turn: Esc at the menu, Start again, the picker", "chaoplot",
      runsInTurn(on));
    await liveCase(on, "the module cannot be fetched: status 3, then Start again", "chaoplot",
      moduleMissing, refuseModule);
  }
}

module.exports = { runLive, liveCase, STEP_TIMEOUT_MS };
