// The page around the programs: the picker, the canvas, the address's scripts, and the side of
// the browser host that the module calls (host/page_protocol.h). DOM events are queued here and
// taken by the module at its waits; the module is never entered while it is suspended.
// Where the browser gives the page shared memory (crossOriginIsolated), the threaded module
// (vortrel-threads.js) runs the program on a worker instead: its calls come here by proxy, and
// the page counts every queued event in a word of the module's memory that wakes the worker.
"use strict";

// PROGRAMS, STATES, the event kinds (EVENT_*), the modifier bits (MOD_*), EVENT_FIELDS,
// POINTER_UNITS, STATE_ENDED and EXIT_HOST_FAILURE come from page_constants.js, which the build
// writes from the C++ that defines them (host/page_protocol.h) and the page loads before this.
// How long the threaded module's workers outlive its run. Ending them holds the page's thread
// up for some ten milliseconds, which the next run's start would otherwise wait out; by then
// that run is well on its way, and it runs on a worker of its own. (Nothing of the ended run
// is still on its way to the page: its end came after its last picture.)
const RETIRE_DELAY_MS = 1000;

// A turn for the browser that comes back as soon as its queued tasks have run: a message on a
// channel, since a nested setTimeout(0) is held back to 4 ms. A sleep's timer also ends
// through the channel, so that timers never nest.
const channel = new MessageChannel();
const channelWaiters = [];
channel.port1.onmessage = () => {
  const resolve = channelWaiters.shift();
  if (resolve) resolve();
};
function viaChannel(resolve) {
  channelWaiters.push(resolve);
  channel.port2.postMessage(0);
}

class Page {
  constructor(program, canvas, ui) {
    this.program = program;
    this.canvas = canvas;
    this.context = canvas.getContext("2d", { alpha: false });
    this.ui = ui;
    this.events = [];
    this.wake = null;
    this.state = null;
    this.status = null;
    this.screenText = "";
    this.started = performance.now();
    this.firstFrameMs = null;
    this.frames = 0;
    // The threaded module's: the address of its event count, and the end of the run.
    this.wakeWord = null;
    this.finished = () => {};
    // What the person did so far, as the run's recording says it (host/run_recording.h).
    this.recording = { keys: "", mouse: "", complete: true };
    this.recordingAsked = [];
  }

  // ---- called by the module ----

  // Rows [first, last) of the picture changed (all of it when they are not given).
  present(rgba, width, height, first = 0, last = height) {
    if (this.canvas.width !== width || this.canvas.height !== height) {
      this.canvas.width = width;
      this.canvas.height = height;
      first = 0;
      last = height;
    }
    const band = rgba.subarray(first * width * 4, last * width * 4);
    // ImageData refuses a view of shared memory (the threaded module's): a copy of it, then.
    const pixels =
      typeof SharedArrayBuffer !== "undefined" && band.buffer instanceof SharedArrayBuffer
        ? new Uint8ClampedArray(band)
        : new Uint8ClampedArray(band.buffer, band.byteOffset, band.length);
    this.context.putImageData(new ImageData(pixels, width, last - first), 0, first);
    this.frames++;
    if (this.firstFrameMs === null) this.firstFrameMs = performance.now() - this.started;
    // A person who asked for less motion sees a frame loop's first picture still, paused,
    // until Continue: the pause goes ahead of the display's drawing, which the threaded run
    // does not wait for.
    if (this.frames === 1 && this.stillAtStart) this.queue(ui.runKey("pause"));
    // After the canvas took its rows: the scaler's memory may grow, which would take `rgba`'s
    // away.
    display.draw(this.module, rgba.byteOffset, width, height, first, last);
  }

  sleep(ms) {
    if (this.events.length > 0) return Promise.resolve();
    return new Promise((resolve) => {
      let done = false;
      const finish = () => {
        if (done) return;
        done = true;
        clearTimeout(timer);
        this.wake = null;
        resolve();
      };
      const timer = setTimeout(() => viaChannel(finish), Math.max(0, ms));
      this.wake = () => viaChannel(finish);
    });
  }

  yieldToBrowser() {
    return new Promise((resolve) => viaChannel(resolve));
  }

  nextEvent(fields, code, key, room) {
    const event = this.events.shift();
    if (!event) return 0;
    const numbers = event.fields || [];
    const heap = this.module.HEAP32;
    for (let i = 0; i < numbers.length && i < EVENT_FIELDS; i++) heap[(fields >> 2) + i] = numbers[i];
    if (event.code !== undefined) this.module.stringToUTF8(event.code, code, room);
    if (event.key !== undefined) this.module.stringToUTF8(event.key, key, room);
    return event.kind;
  }

  // The module says the title as a window's says it ("chaoplot - waiting for a key - 1000
  // tests/s"); the page's own ends (a module that failed to load or run) say it the same way.
  setState(state, status, text, title, cursor = -1) {
    this.state = STATES[state];
    this.status = status;
    this.screenText = text;
    this.cursor = cursor;
    this.title = title || "";
    this.canvas.dataset.state = this.state;
    if (this.state === "ended") this.canvas.dataset.status = String(status);
    else delete this.canvas.dataset.status;
    document.title = title || this.program + " - " + this.state +
      (this.state === "ended" ? " (status " + status + ")" : "");
    this.ui.onState(this);
  }

  setRecording(keys, mouse, complete, frames) {
    this.recording = { keys, mouse, complete, frames };
    for (const resolve of this.recordingAsked.splice(0)) resolve();
  }

  // The recording as it stands now: asked of the run, which answers at its next wait (at
  // once, for any run that is not computing without a pause).
  askRecording() {
    if (!this.module || this.state === "ended" || this.state === null) return Promise.resolve();
    return new Promise((resolve) => {
      this.recordingAsked.push(resolve);
      this.queue({ kind: EVENT_RECORDING });
      setTimeout(resolve, 1000);
    });
  }

  // The display's new size is drawn now, as the module asked (EVENT_REDISPLAY).
  redisplay() {
    this.redisplayAsked = false;
    display.draw(this.module, 0, 0, 0, 0, 0);
  }

  setPointerHidden(hidden) {
    this.canvas.style.cursor = hidden ? "none" : "";
  }

  // The screen with its controls goes fullscreen, the canvas fitted again into the room
  // there, so that it keeps its 4:3 shape and the pointer's place on the canvas stays its
  // place on the screen.
  toggleFullscreen() {
    const box = document.getElementById("stage");
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    } else if (box.requestFullscreen) {
      box.requestFullscreen().catch(() => {});
    }
  }

  downloadScreen(name) {
    this.canvas.toBlob((blob) => {
      if (!blob) return;
      const link = document.createElement("a");
      link.href = URL.createObjectURL(blob);
      link.download = name;
      document.body.appendChild(link);
      link.click();
      link.remove();
      setTimeout(() => URL.revokeObjectURL(link.href), 10000);
    }, "image/png");
  }

  writeStderr(text) {
    this.ui.say(text);
  }

  report(line) {
    this.ui.say(line + "\n");
  }

  // ---- the page's side ----

  queue(event) {
    this.events.push(event);
    if (this.wake) this.wake();
    if (this.wakeWord !== null) this.countEvents(1);
  }

  // The threaded module's worker reads the count, and sleeps on it, to learn of new events.
  watchEvents(module) {
    this.wakeWord = module._vortrel_wake_word() >> 2;
    this.countEvents(this.events.length);
  }

  countEvents(count) {
    Atomics.add(this.module.HEAP32, this.wakeWord, count);
    Atomics.notify(this.module.HEAP32, this.wakeWord);
  }
}

// The screen as the person sees it: the picture at the display's own pixels, scaled by the
// module (vortrel_display: the window's sharp scaler, one implementation for both), so that a
// picture pixel is a whole number of device pixels, blended only where the factor's fraction
// falls. Its size is the display canvas's box in device pixels, kept current through resizes,
// zoom, fullscreen and turns of a phone. Drawn at each present, and on a new size from the
// picture the module kept; nothing while the page is out of sight.
const display = {
  canvas: null,
  context: null,
  width: 0,
  height: 0,
  stale: false,  // a new size came while the page was out of sight

  // Scales rows [first, last) of the picture at `words` (0: the picture kept) onto the
  // display and draws what changed. The module must not be suspended.
  draw(module, words, frameW, frameH, first, last) {
    if (!module) return;
    const answer = module._vortrel_display(words, frameW, frameH, first, last,
      this.width, this.height) >> 2;
    const [at, width, height, top, bottom, left, right] = module.HEAP32.subarray(answer, answer + 7);
    if (this.canvas.width !== width || this.canvas.height !== height) {
      this.canvas.width = width;
      this.canvas.height = height;
    }
    if (top >= bottom || left >= right) return;
    const band = module.HEAPU8.subarray(at + top * width * 4, at + bottom * width * 4);
    const pixels = band.buffer instanceof ArrayBuffer
      ? new Uint8ClampedArray(band.buffer, band.byteOffset, band.length)
      : new Uint8ClampedArray(band);  // shared memory: ImageData takes a copy only
    // Only the columns that changed are copied onto the canvas (a chain's, a curve's).
    this.context.putImageData(new ImageData(pixels, width, bottom - top), 0, top, left, 0,
      right - left, bottom - top);
  },

  // The display's box measured anew, in device pixels: drawn again at a new size.
  resize(width, height) {
    if (width === this.width && height === this.height) return;
    this.width = width;
    this.height = height;
    ui.redisplay();
  },

  // Follows the display canvas's size in device pixels: its CSS box times devicePixelRatio,
  // which fit() makes whole numbers, measured again when the box changes (a resize, a zoom,
  // fullscreen, a phone turned) and when the page asks (the ratio changed by itself: a window
  // moved to another screen). (Not the device-pixel-content-box, which Chromium's emulation
  // of a device's scale leaves at the CSS size.)
  watch(canvas) {
    this.canvas = canvas;
    this.context = canvas.getContext("2d", { alpha: false });
    new ResizeObserver(() => this.measure()).observe(canvas);
  },

  measure() {
    const box = this.canvas.getBoundingClientRect();
    const ratio = window.devicePixelRatio || 1;
    this.resize(Math.round(box.width * ratio), Math.round(box.height * ratio));
  },
};

// The modifier bits of a key event. AltGr is a typing modifier of the layout, not Alt (on
// some systems it comes as Ctrl+Alt).
function modifiers(e) {
  let bits = 0;
  const altGraph = e.getModifierState && e.getModifierState("AltGraph");
  if (e.shiftKey) bits |= MOD_SHIFT;
  if (e.ctrlKey && !altGraph) bits |= MOD_CTRL;
  if (e.altKey && !altGraph) bits |= MOD_ALT;
  if (e.getModifierState && e.getModifierState("CapsLock")) bits |= MOD_CAPS_LOCK;
  if (e.getModifierState && e.getModifierState("NumLock")) bits |= MOD_NUM_LOCK;
  return bits;
}

// The keys a program's screen takes as it stands, for the on-screen key strip: read off what
// the program shows and where its cursor is, never a fixed picture of a keyboard. A finished
// plot (a graphics screen waiting) and "Press any key" take any key; a value being edited (the
// cursor on a menu line, right of its "=") takes a number's keys; a menu takes its items' keys
// and Esc. Each is { label, name, code, key, shift } as a keyboard would send it.
const typed = (label, name, code, key, shift = false) => ({ label, name, code, key, shift });
const ANY_KEY = [typed("Any key", "any key", "Space", " ")];
const NUMBER_KEYS = [
  ..."0123456789".split("").map((d) => typed(d, d, "Digit" + d, d)),
  typed(".", "point", "Period", "."),
  typed("-", "minus", "Minus", "-"),
  typed("E", "E (exponent)", "KeyE", "E", true),
  typed("\u232b", "Backspace", "Backspace", "Backspace"),
  typed("Enter", "Enter", "Enter", "Enter"),
];
function screenKeys(page) {
  if (!page || page.state !== "waiting") return [];
  if (page.screenText === "") return ANY_KEY;
  const lines = page.screenText.split("\n");
  if (lines.some((l) => /press any key/i.test(l))) return ANY_KEY;
  const items = [];
  lines.forEach((line, row) => {
    const item = /^([1-9A-Z])\) (.*?)\s*(=|$)/.exec(line);
    if (!item) return;
    const row_ = page.cursor >> 8, col = page.cursor & 255;
    if (row === row_ && line.indexOf("=") >= 0 && col > line.indexOf("=")) items.editing = true;
    const k = item[1];
    const code = /[0-9]/.test(k) ? "Digit" + k : "Key" + k;
    items.push(typed(k, `${k}: ${item[2]}`, code, k, /[A-Z]/.test(k)));
  });
  if (items.editing) return NUMBER_KEYS;
  if (lines.some((l) => /^Escape\b/.test(l))) items.push(typed("Esc", "Esc: exit", "Escape", "Escape"));
  return items;
}

// The "What is this?" panel of each program: what it shows and its keys, with the finger's
// part on a touch screen. Looked up by the link's program name: no prototype, so that a name
// such as "constructor" finds nothing here either and is the module's to refuse.
const ABOUT = {
  __proto__: null,
  chaoplot: [
    "A driven, damped particle in a well: its motion against time, in phase space, as a " +
      "Poincaré section, and the bifurcation diagram over the driving force.",
    "Keys: the menu's 1-9 and A-H edit a value or choose (G plots), Esc exits; a number is " +
      "typed with digits, point, minus and E, then Enter. After a plot any key returns to the " +
      "menu; Esc ends an endless one. On a touch screen the keys below the screen type them.",
  ],
  chain2d: [
    "An elastic chain of 33 nodes in the plane. At the start the whole chain sits on the " +
      "pointer in the middle, so the screen stays black until an end is dragged away.",
    "Drag with the left button for one end, the right for the other; with fingers, the first " +
      "takes the nearer end and a second the other. + and - make it stiffer or softer, > and " +
      "< damp it more or less, Esc ends it.",
  ],
  string1d: [
    "A string moving up and down, a wave on it: its left end follows the pointer's row, its " +
      "right end is fixed.",
    "Move the pointer (or a finger) up and down over the screen. + and - make it stiffer or " +
      "softer, > and < damp it more or less, Esc ends it.",
  ],
};
// The panel is open on the first visit only.
const VISITED = "vortrel-visited";
// The user's guide the build writes beside the page (web/render_guide.cmake): each program's
// section has the program's name as its anchor. The panel opens it in a tab of its own, so
// that following it never leaves the run (it pauses as any hidden page's does).
const GUIDE = "guide.html";

// The run keys the on-screen controls press, as the keyboard's would be: the run itself (the
// live-run core) pauses, changes the speed and saves the picture, as for the keys.
const RUN_KEYS = {
  pause: { code: "Pause", key: "Pause", mods: () => MOD_ALT },
  slower: { code: "F11", key: "F11", mods: () => MOD_CTRL },
  faster: { code: "F12", key: "F12", mods: () => MOD_CTRL },
  save: { code: "F5", key: "F5", mods: () => MOD_CTRL },
};

// The launcher's options a link may give, by their names in the link: each value goes to the
// launcher as the option's word, so a bad one gets the launcher's own refusal (said in the
// link's terms). no-mouse is a flag: a value given with it is refused as the command line
// refuses --no-mouse=VALUE. Looked up by the link's names, so without a prototype: a link's
// "constructor" or "__proto__" is a name the page cannot do, as any other.
const LINK_OPTIONS = {
  __proto__: null, keys: "--keys", mouse: "--mouse", speed: "--speed", frames: "--frames",
};
const LINK_FLAGS = { __proto__: null, "no-mouse": "--no-mouse" };
const LINK_NAMES = "program=, keys=, mouse=, frames=, speed= and no-mouse";

// The address's parameters in order, as name and value (null for a name without "="), each
// percent-decoded on its own: a "+" stays a "+" (a key script's "++" is two plus keys), where
// form decoding (URLSearchParams) would make it a space. Null for an address whose escapes are
// broken.
function linkParameters(search) {
  const found = [];
  for (const part of search.replace(/^\?/, "").split("&")) {
    if (part === "") continue;
    const eq = part.indexOf("=");
    try {
      found.push({
        name: decodeURIComponent(eq < 0 ? part : part.slice(0, eq)),
        value: eq < 0 ? null : decodeURIComponent(part.slice(eq + 1)),
      });
    } catch (error) {
      return null;
    }
  }
  return found;
}

// The address's run: { program, args } with the launcher's words of the link's options, or
// { program, refusal } with the line that says what in the link the page cannot do.
function runFromAddress(search = location.search) {
  const found = linkParameters(search);
  if (found === null) {
    return { program: PROGRAMS[0].name, refusal: "vortrel: the link has a broken %-escape" };
  }
  // A name that is none of the programs is the module's to refuse, with its message; of
  // several, the last counts, as for the options.
  const programs = found.filter((p) => p.name === "program");
  const program = programs.length ? programs[programs.length - 1].value || "" : PROGRAMS[0].name;
  const args = [];
  // Every occurrence goes to the launcher in its order, so a link that repeats one gets the
  // command line's rule (the last --keys is the script) and the same message for a bad one.
  for (const { name, value } of found) {
    if (name === "program") continue;
    if (LINK_OPTIONS[name]) {
      args.push(LINK_OPTIONS[name], value === null ? "" : value);
    } else if (LINK_FLAGS[name]) {
      args.push(value === null || value === "" ? LINK_FLAGS[name] : LINK_FLAGS[name] + "=" + value);
    } else {
      return {
        program,
        refusal: `${program}: the page cannot do the link's ${JSON.stringify(name)} ` +
          `(a link takes ${LINK_NAMES})`,
      };
    }
  }
  return { program, args };
}

// The address of a run of `program` with the launcher's words `args`, as runFromAddress reads
// it back: each value escaped whole (encodeURIComponent: "+" as %2B, a space as %20).
function addressOf(program, args) {
  const names = Object.fromEntries(
    [...Object.entries(LINK_OPTIONS), ...Object.entries(LINK_FLAGS)].map(([n, o]) => [o, n]));
  let query = "?program=" + encodeURIComponent(program);
  for (let i = 0; i < args.length; i++) {
    const name = names[args[i]];
    if (name === undefined) continue;
    if (LINK_FLAGS[name]) query += "&" + name;
    else query += "&" + name + "=" + encodeURIComponent(args[++i]);
  }
  return query;
}

// The module factory for this page: the threaded one where the page may share memory with
// workers and its files are there, else the single-thread one of index.html.
let factory = null;
function moduleFactory() {
  if (factory) return factory;
  factory = Promise.resolve({ create: createVortrel, threaded: false });
  if (window.crossOriginIsolated === true) {
    factory = new Promise((resolve) => {
      const script = document.createElement("script");
      script.src = "vortrel-threads.js";
      script.onload = () => resolve({ create: window.createVortrelThreads, threaded: true });
      script.onerror = () => resolve({ create: createVortrel, threaded: false });
      document.head.appendChild(script);
    });
  }
  return factory;
}

// Each module compiled once for the page's life: each run instantiates it afresh (a new
// memory, nothing left of the last run), without fetching and compiling it again, and with the
// code the browser has already optimised in the runs before.
const compiled = new Map();
function compiledWasm(file) {
  if (!compiled.has(file)) {
    const compiling = WebAssembly.compileStreaming(fetch(file))
      .catch(() => fetch(file).then((r) => r.arrayBuffer()).then((b) => WebAssembly.compile(b)))
      .catch((error) => {
        compiled.delete(file);  // the next run fetches it again
        throw error;
      });
    compiled.set(file, compiling);
  }
  return compiled.get(file);
}

// A module's memory is new to the browser, which supplies each page of it when it is first
// written, a fault of some microseconds: the machine and the frames a run writes as it starts
// took about 5 ms that way, as long as the rest of the start. A spare is made while the page is
// idle, so it writes part of its heap once ahead (about 6 ms for 8 MB), and a run's
// allocations, freed memory taken again, lie in pages already supplied. The threaded run's
// thread first takes a native main thread's 8 MB stack, so that module writes more.
const WARM_BYTES = 8 << 20, WARM_BYTES_THREADED = 24 << 20;
function warmHeap(module, bytes) {
  const at = module._malloc(bytes);
  if (!at) return;
  module.HEAPU8.fill(0, at, at + bytes);
  module._free(at);
}

// A fresh module, nothing of any run in it yet; the run's Page is given to it when it starts.
// A spare (`warm`) has its heap written ahead.
async function makeModule(warm = false) {
  const { create, threaded } = await moduleFactory();
  const settings = {
    print: (text) => ui.say(text + "\n"),
    printErr: (text) => ui.say(text + "\n"),
  };
  let failed = null;
  const failure = new Promise((resolve, reject) => (failed = reject));
  settings.instantiateWasm = (imports, receive) => {
    compiledWasm(threaded ? "vortrel-threads.wasm" : "vortrel.wasm")
      .then((module) =>
        WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module)))
      .catch(failed);
    return {};
  };
  const module = await Promise.race([create(settings), failure]);
  if (warm) warmHeap(module, threaded ? WARM_BYTES_THREADED : WARM_BYTES);
  return { module, threaded };
}

const ui = {
  canvas: null,
  picker: null,
  again: null,
  message: null,
  page: null,
  running: null,
  last: null,
  spare: null,
  ending: null,

  say(text) {
    this.message.textContent += text;
    this.message.hidden = false;
  },

  onState(page) {
    this.again.hidden = page.state !== "ended";
    if (page === this.page) this.showState(page);
    if (page === this.page && page.state === "waiting") this.keepAddress(page);
    if (page === this.page && page.state !== "running") this.prepareSpare();
  },

  // The state on the page itself (a phone or fullscreen shows no title), the pause button as
  // what it would do now, the speed, and the keys the program's screen takes.
  showState(page) {
    const [, , speed] = (page.title || "").split(" - ");
    const words = {
      running: "Running", waiting: "Waiting for a key", paused: "Paused",
      ended: `Ended (status ${page.status})`, loading: "Starting",
    };
    this.stateLine.textContent = `${page.program}: ${words[page.state] || page.state}`;
    this.describeScreen(page);
    this.speed.textContent = speed ? speed.replace("tests/s", "tests a second") : "full speed";
    const live = page.state === "running" || page.state === "waiting" || page.state === "paused";
    this.pause.textContent = page.state === "paused" ? "Continue" : "Pause";
    this.pause.setAttribute("aria-pressed", String(page.state === "paused"));
    for (const button of [this.pause, this.slower, this.faster, this.save]) button.disabled = !live;
    const keys = screenKeys(page);
    const shown = keys.map((k) => k.name).join("|");
    if (this.keyStrip.dataset.keys === shown) return;
    this.keyStrip.dataset.keys = shown;
    this.keyStrip.replaceChildren(...keys.map((k) => {
      const button = document.createElement("button");
      button.textContent = k.label;
      button.setAttribute("aria-label", k.name);
      button.addEventListener("click", () => this.typeKey(k.code, k.key, k.shift ? MOD_SHIFT : 0));
      return button;
    }));
    this.keyStrip.hidden = keys.length === 0;
  },

  // The launcher's words of a link that does this run again: the run's own options, its key
  // script followed by what the person typed, and the pointer as the driver was given it
  // (unless the run's own mouse script drove the pointer).
  linkArgs(page) {
    const args = [], given = this.last.args;
    let keys = "", mouse = null;
    for (let i = 0; i < given.length; i++) {
      if (given[i] === "--keys") keys = given[++i];
      else if (given[i] === "--mouse") mouse = given[++i];
      else if (given[i] === "--speed" || given[i] === "--frames") args.push(given[i], given[++i]);
      else args.push(given[i]);
    }
    const recorded = page ? page.recording : { keys: "", mouse: "" };
    keys += recorded.keys;
    if (mouse === null && recorded.mouse !== "") mouse = recorded.mouse;
    if (keys !== "") args.push("--keys", keys);
    if (mouse !== null) args.push("--mouse", mouse);
    return args;
  },

  linkOf(page) {
    return location.origin + location.pathname + addressOf(this.last.program, this.linkArgs(page));
  },

  // The address bar holds this run, so that a reload returns to it: each finished plot (a
  // graphics screen waiting for a key) is a step of its own in the history, which Back
  // returns to; any other wait (a menu key) brings the address up to date in a step of its
  // own after the plot's, the same step from then on until the next plot.
  keepAddress(page) {
    if (!this.last || page.program !== this.last.program) return;
    const address = addressOf(this.last.program, this.linkArgs(page));
    if (address === location.search) return;
    const plot = page.screenText === "";
    if (plot || this.addressIsPlot) history.pushState(null, "", address);
    else history.replaceState(null, "", address);
    this.addressIsPlot = plot;
  },

  // The link of this run, copied for the person to share.
  async copyLink() {
    const page = this.page;
    if (page) await page.askRecording();
    if (page !== this.page) return;
    const link = this.linkOf(page);
    if (page && !page.recording.complete) {
      this.say("The link leaves out keys it has no way to write (Ctrl or Alt with a key, " +
        "characters outside printable ASCII): it may not end as this run does.\n");
    }
    this.lastLink = link;
    try {
      await navigator.clipboard.writeText(link);
      this.stateLine.textContent = "Link copied";
    } catch (error) {
      // No clipboard (an insecure page, a refusal): the link is shown to be copied by hand.
      this.say(link + "\n");
    }
  },

  // Whether the page is out of sight, for the run: a hidden page pauses it (its clock
  // stopped) unless the person chose to keep it running, and draws nothing either way.
  tellHidden() {
    if (!this.page || this.page.state === "ended") return;
    const keep = this.keepRunning && this.keepRunning.checked ? 1 : 0;
    this.page.queue({ kind: EVENT_HIDDEN, fields: [document.hidden ? 1 : 0, keep] });
  },

  // The screen as text, for a screen reader: a text screen's 25 lines as the page has them; a
  // graphics screen said in one line (the program, the graph and the parameters the menu last
  // showed, and what it waits for).
  describeScreen(page) {
    this.canvas.setAttribute("aria-label", `${page.program} screen`);
    let text;
    if (page.state === "loading" || page.state === null) {
      text = `${page.program} is starting`;
    } else if (page.screenText !== "") {
      this.lastMenu = page.screenText;
      text = page.screenText;
    } else {
      const menu = (this.lastMenu || "").split("\n");
      const line = (key) => (menu.find((l) => l.startsWith(key + ") ")) || "").slice(3).trim();
      const value = (key) => line(key).replace(/\s*=\s*/, " ").replace(/\s+/g, " ");
      const parts = page.program === "chaoplot" && this.lastMenu
        ? [line("E"), value("5"), value("6"), value("4"), line("D")]
        : [PROGRAMS.find((p) => p.name === page.program)?.description || ""];
      const doing = { running: "being drawn", waiting: "finished, waiting for a key",
        paused: "paused", ended: "ended" }[page.state] || page.state;
      text = `${page.program}, a ${this.canvas.width}x${this.canvas.height} graphics screen: ` +
        `${parts.filter(Boolean).join(", ")}; ${doing}.`;
    }
    if (this.screenText.textContent !== text) this.screenText.textContent = text;
  },

  // Draws the display again at its new size, from the picture the run's module kept: at once
  // where the module can be called now (the threaded page's scaler is this thread's; a
  // single-thread run that is over), else at the run's next wait, which it asks for.
  redisplay() {
    const page = this.page;
    if (!page || !page.module) return;
    if (document.hidden) {
      display.stale = true;
      return;
    }
    display.stale = false;
    if (page.threaded || page.settled) {
      display.draw(page.module, 0, 0, 0, 0, 0);
    } else if (!page.redisplayAsked) {
      page.redisplayAsked = true;
      page.queue({ kind: EVENT_REDISPLAY });
    }
  },

  // The event of an on-screen run control, the run key it presses.
  runKey(name) {
    const run = RUN_KEYS[name];
    return { kind: EVENT_KEY, fields: [run.mods(), 0], code: run.code, key: run.key };
  },

  // A key as the keyboard would give it, from an on-screen control.
  typeKey(code, key, mods) {
    if (!this.page || this.page.state === "ended") return;
    this.page.queue({ kind: EVENT_KEY, fields: [mods, 0], code, key });
  },

  // Starts `program` with the command-line options `args` in a fresh module, after ending the
  // run before it.
  async start(program, args) {
    await this.stop();
    this.last = { program, args };
    this.addressIsPlot = false;
    this.showAbout(program);
    this.message.textContent = "";
    this.message.hidden = true;
    this.again.hidden = true;
    this.picker.value = PROGRAMS.some((p) => p.name === program) ? program : "";
    this.canvas.dataset.state = "loading";
    delete this.canvas.dataset.status;
    const page = new Page(program, this.canvas, this);
    this.page = page;
    window.vortrelPage = page;
    const entry = PROGRAMS.find((p) => p.name === program);
    const scripted = args.some((a) => a === "--keys" || a === "--mouse" || a === "--frames");
    page.stillAtStart = !!entry && entry.frameLoop && !scripted &&
      window.matchMedia("(prefers-reduced-motion: reduce)").matches;
    let made;
    try {
      made = await this.takeModule();
    } catch (error) {
      if (this.page === page) {
        this.say("vortrel: the module did not load: " + error + "\n");
        page.setState(STATE_ENDED, EXIT_HOST_FAILURE, "");
      }
      return;
    }
    const { module, threaded } = made;
    if (this.page !== page) {
      // A later start took over while this one waited for its module.
      if (threaded) module.PThread.terminateAllThreads();
      return;
    }
    module.page = page;
    page.module = module;
    page.threaded = threaded;
    // The program's name and its options as words, each with its length: no byte of a word
    // (a NUL of the address's %00 included) can end it or start another.
    const words = [program, ...args].map((w) => new TextEncoder().encode(w));
    const total = words.reduce((n, w) => n + w.length, 0);
    const padded = (total + 3) & ~3;
    const buffer = module._malloc(padded + 4 * words.length + 4);
    const lengths = buffer + padded;
    let at = buffer;
    words.forEach((w, i) => {
      module.HEAPU8.set(w, at);
      at += w.length;
      module.HEAP32[(lengths >> 2) + i] = w.length;
    });
    this.canvas.focus();
    if (document.hidden) this.tellHidden();  // opened in a tab out of sight
    let run;
    if (threaded) {
      page.watchEvents(module);
      run = new Promise((resolve, reject) => {
        page.finished = resolve;
        // A worker that fails takes the run with it; the module would never say it ended.
        for (const worker of module.PThread.unusedWorkers) {
          worker.addEventListener("error", (e) => reject(new Error(e.message)));
        }
        const refused = module.ccall(
          "vortrel_start", "number", ["number", "number", "number"], [buffer, lengths, words.length]);
        if (refused !== 0) reject(new Error("no thread for the run (error " + refused + ")"));
      }).finally(() => setTimeout(() => module.PThread.terminateAllThreads(), RETIRE_DELAY_MS));
    } else {
      run = module.ccall(
        "vortrel_run", "number", ["number", "number", "number"], [buffer, lengths, words.length], {
          async: true,
        });
    }
    // Once the run is over its module can be called at any time: a new size asked for and
    // not yet drawn is drawn now.
    const settled = () => {
      page.settled = true;
      if (page.redisplayAsked && page === this.page) page.redisplay();
    };
    this.running = run
      .then((status) => {
        settled();
        if (page.state !== "ended") page.setState(STATE_ENDED, status, page.screenText);
        return status;
      })
      .catch((error) => {
        settled();
        this.say("vortrel: the run failed: " + error + "\n");
        page.setState(STATE_ENDED, EXIT_HOST_FAILURE, "");
      });
    return this.running;
  },

  // The panel says what the program is, and links to its section of the guide.
  showAbout(program) {
    const text = ABOUT[program];
    if (!text) {
      this.aboutText.replaceChildren();
      return;
    }
    const paragraphs = text.map((t) => {
      const p = document.createElement("p");
      p.textContent = t;
      return p;
    });
    const link = document.createElement("a");
    link.href = GUIDE + "#" + program;
    link.target = "_blank";
    link.rel = "noopener";
    link.textContent = `${program} in the user's guide`;
    const more = document.createElement("p");
    more.append("More: ", link, " (opens in a new tab).");
    this.aboutText.replaceChildren(...paragraphs, more);
  },

  // The run of the address: started, or refused with the line that says what in the link
  // the page cannot do (nothing runs, as for a bad script).
  async startFromAddress() {
    const run = runFromAddress();
    if (!run.refusal) return this.start(run.program, run.args);
    await this.stop();
    this.last = { program: run.program, args: [] };
    this.message.textContent = "";
    this.picker.value = PROGRAMS.some((p) => p.name === run.program) ? run.program : "";
    const page = new Page(run.program, this.canvas, this);
    this.page = page;
    window.vortrelPage = page;
    this.say(run.refusal + "\n");
    page.setState(STATE_ENDED, EXIT_USAGE, "");
  },

  // The module for a run: the spare made ahead, if there is one, else a new one.
  takeModule() {
    const made = this.spare || makeModule();
    this.spare = null;
    return made;
  },

  // Makes the next run's module while this run is idle (waiting for a key, or ended), so that
  // starting again or another program does not wait for one: the threaded module's workers
  // take a tenth of a second and more to start, the single-thread module ten milliseconds. A
  // spare that failed is dropped: the next run tries again. (The threaded spare holds a second
  // pool of workers, about 50 MB.)
  prepareSpare() {
    if (this.spare) return;
    const spare = makeModule(true);
    this.spare = spare;
    spare.catch(() => {
      if (this.spare === spare) this.spare = null;
    });
  },

  // Ends the run in progress, if any, at its next wait. A second start while the first still
  // waits for that end waits for it too: no run starts while another can still draw.
  async stop() {
    if (this.running) {
      this.ending = this.running;
      this.running = null;
      if (this.page && this.page.state !== "ended") this.page.queue({ kind: EVENT_STOP });
    }
    await this.ending;
  },
};

function pointerFields(e, canvas) {
  const box = canvas.getBoundingClientRect();
  return [
    Math.floor((e.clientX - box.left) * POINTER_UNITS),
    Math.floor((e.clientY - box.top) * POINTER_UNITS),
    Math.floor(box.width * POINTER_UNITS),
    Math.floor(box.height * POINTER_UNITS),
    e.buttons & 7,
  ];
}

function wire() {
  const canvas = document.getElementById("screen");
  ui.canvas = canvas;
  ui.picker = document.getElementById("program");
  for (const program of PROGRAMS) {
    const option = new Option(program.name, program.name);
    option.title = program.description;
    ui.picker.add(option);
  }
  ui.again = document.getElementById("again");
  ui.stateLine = document.getElementById("state");
  ui.speed = document.getElementById("speed");
  ui.keyStrip = document.getElementById("keys");
  ui.screenText = document.getElementById("screen-text");
  ui.aboutText = document.getElementById("about-text");
  // A page without storage (refused by the browser's settings or a private window's policy:
  // localStorage itself, or writing to it, throws) takes every visit for the first.
  let visited = false;
  try {
    visited = localStorage.getItem(VISITED) !== null;
    if (!visited) localStorage.setItem(VISITED, "1");
  } catch (error) {
    // Nothing remembered: `visited` stays what could be read, false when nothing could.
  }
  document.getElementById("about").open = !visited;
  for (const name of ["pause", "slower", "faster", "save"]) {
    ui[name] = document.getElementById(name);
    const run = RUN_KEYS[name];
    ui[name].addEventListener("click", () => ui.typeKey(run.code, run.key, run.mods()));
  }
  document.getElementById("restart").addEventListener("click", () => ui.start(ui.last.program, ui.last.args));
  // Fullscreen from the click itself, which the browser asks for; the threaded module's call
  // would come too late for it.
  document.getElementById("fullscreen").addEventListener("click", () => ui.page && ui.page.toggleFullscreen());
  document.getElementById("copy-link").addEventListener("click", () => ui.copyLink());
  ui.message = document.getElementById("message");

  // A program chosen is a run of its own in the history: Back returns to the one before,
  // reload starts the one in the address.
  ui.picker.addEventListener("change", () => {
    history.pushState(null, "", addressOf(ui.picker.value, []));
    ui.start(ui.picker.value, []);
  });
  window.addEventListener("popstate", () => ui.startFromAddress());
  ui.again.addEventListener("click", () => ui.start(ui.last.program, ui.last.args));

  // The picker's own keys would choose another program, ending the run: typing a letter at it
  // (the first program with that letter) or an arrow. It opens with Enter, Space or Alt+Down,
  // and a program is chosen from the list it opens.
  ui.picker.addEventListener("keydown", (e) => {
    if (e.ctrlKey || e.metaKey) return;  // the browser's own shortcuts
    const choosing = e.key.length === 1 && e.key !== " " ||
      ["ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight", "Home", "End", "PageUp", "PageDown"]
        .includes(e.key) && !e.altKey;
    if (choosing) e.preventDefault();
  });

  // Keys are the program's only while the screen has the focus, and then every one but Tab
  // (with or without Shift), which moves the focus on as everywhere else on a page:
  // Backspace, F1-F12 and the arrows never reach the browser. None of the programs reads Tab;
  // a key script gives it one ({Tab}).
  canvas.addEventListener("keydown", (e) => {
    if (e.key === "Tab" && !e.ctrlKey && !e.altKey && !e.metaKey) return;
    e.preventDefault();
    if (!ui.page || ui.page.state === "ended") return;
    ui.page.queue({ kind: EVENT_KEY, fields: [modifiers(e), e.repeat ? 1 : 0], code: e.code, key: e.key });
  });
  // A mouse is the pointer with its buttons; a finger or a pen is a touch of its own, which
  // the run gives the driver as the program takes it (live_run.h: touch).
  const pointer = (e, down) => {
    if (!ui.page) return;
    if (e.pointerType === "mouse") {
      ui.page.queue({ kind: EVENT_POINTER, fields: pointerFields(e, canvas) });
    } else {
      const fields = pointerFields(e, canvas).slice(0, 4);
      ui.page.queue({ kind: EVENT_TOUCH, fields: [...fields, e.pointerId, down ? 1 : 0] });
    }
  };
  const held = new Set();  // the fingers and pens down on the screen
  canvas.addEventListener("pointermove", (e) => {
    if (e.pointerType === "mouse" || held.has(e.pointerId)) pointer(e, true);
  });
  canvas.addEventListener("pointerdown", (e) => {
    canvas.focus();
    canvas.setPointerCapture(e.pointerId);
    e.preventDefault();
    if (e.pointerType !== "mouse") held.add(e.pointerId);
    pointer(e, true);
  });
  const lifted = (e) => {
    if (e.pointerType === "mouse") return pointer(e, false);
    if (!held.delete(e.pointerId)) return;
    pointer(e, false);
  };
  canvas.addEventListener("pointerup", lifted);
  canvas.addEventListener("pointercancel", lifted);
  canvas.addEventListener("pointerleave", (e) => {
    if (e.pointerType === "mouse" && ui.page) ui.page.queue({ kind: EVENT_LEAVE });
  });
  canvas.addEventListener("contextmenu", (e) => e.preventDefault());
  const blur = () => {
    held.clear();
    if (ui.page) ui.page.queue({ kind: EVENT_BLUR });
  };
  window.addEventListener("blur", blur);
  document.addEventListener("visibilitychange", () => {
    if (document.hidden) blur();
    ui.tellHidden();
    if (!document.hidden && display.stale) ui.redisplay();
  });
  ui.keepRunning = document.getElementById("keep-running");

  // The screen is the largest 4:3 box that fits below the page's lines, so that nothing
  // overlaps them, in whole device pixels and on them: the browser would otherwise resample
  // the display to a place between two of them. Its sides and its place are whole quarters
  // of a CSS pixel, which a browser lays out exactly (Chromium counts in 1/64 of a pixel,
  // Firefox in 1/60), and whole device pixels: at a ratio of 1.5, multiples of 3 device
  // pixels long, 2 CSS pixels apart. (Centred by the layout, the box would lie at half pixels
  // below lines as high as their fonts make them.)
  const screenBox = document.getElementById("screen-box");
  const fit = () => {
    const box = screenBox.parentElement;
    const room = 8;  // for the focus ring
    const ratio = window.devicePixelRatio || 1;
    const whole = (v) => Number.isInteger(Math.round(v * 1e6) / 1e6);
    const exact = (css) => whole(css * 4) && whole(css * ratio);
    const width = Math.max(0, Math.min(box.clientWidth - room, ((box.clientHeight - room) * 4) / 3));
    let pixels = Math.floor(width * ratio);
    for (let tries = 0; tries < 128 && pixels > 0; tries++, pixels--) {
      if (exact(pixels / ratio) && exact(Math.floor((pixels * 3) / 4) / ratio)) break;
    }
    const w = pixels / ratio, h = Math.floor((pixels * 3) / 4) / ratio;
    screenBox.style.width = w + "px";
    screenBox.style.height = h + "px";
    // The box's offset in the page's main area that centres it at the nearest exact place
    // of the page at or before the centre.
    const page = box.getBoundingClientRect();
    const offset = (start, space, length) => {
      const centre = Math.floor((start + (space - length) / 2) * 4) / 4;
      for (let k = 0; k < 64; k++) {
        if (exact(centre - k / 4)) return centre - k / 4 - start;
      }
      return centre - start;
    };
    screenBox.style.left = offset(page.left, box.clientWidth, w) + "px";
    screenBox.style.top = offset(page.top, box.clientHeight, h) + "px";
  };
  new ResizeObserver(fit).observe(screenBox.parentElement);
  fit();
  display.watch(document.getElementById("display"));
  // A ratio that changes by itself leaves the CSS sizes as they are: the box is fitted to the
  // new device pixels and the display measured again.
  const ratioChanges = () => {
    matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`).addEventListener("change", () => {
      fit();
      display.measure();
      ratioChanges();
    }, { once: true });
  };
  ratioChanges();

  ui.startFromAddress();
}

window.vortrel = ui;
window.addEventListener("DOMContentLoaded", wire);
