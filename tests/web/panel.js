// The "What is this?" panel: its link to the program's section of the guide the site serves,
// followed without losing the run; and its rule of opening on the first visit only, in fresh
// browser profiles and with a storage that refuses.
"use strict";

const h = require("./harness");
const { liveCase, STEP_TIMEOUT_MS } = require("./live");

// What each program's run settles into once started: chaoplot waits at its menu, the frame
// programs run.
const STEADY = { chaoplot: "waiting", chain2d: "running", string1d: "running" };

// Each program's panel links to its section of the served guide, in a tab of its own: the
// guide there has the section's anchor and every picture it shows, and the run in the page's
// tab is the same run after it, in the state it was in.
const guideLink = (context, program) => async (page, fault) => {
  await h.settle(page, STEP_TIMEOUT_MS, [STEADY[program]]);
  const before = await page.evaluate(() => ({ state: window.vortrelPage.state, address: location.href }));
  if (!(await page.$eval("#about", (d) => d.open))) await page.click("#about summary");
  const link = await page.$eval("#about-text a", (a) => ({ href: a.href, target: a.target }));
  const wanted = `${context.origin}/guide.html#${program}`;
  if (link.href !== wanted) fault(`the panel links to ${link.href}, not ${wanted}`);
  if (link.target !== "_blank") fault(`the link opens in ${JSON.stringify(link.target)}, not a tab of its own`);

  const opened = context.browser.waitForTarget(
    (t) => t.url().startsWith(`${context.origin}/guide.html`), { timeout: STEP_TIMEOUT_MS });
  await page.click("#about-text a");
  const guide = await (await opened).page();
  try {
    await guide.waitForFunction(() => document.readyState === "complete",
      { timeout: STEP_TIMEOUT_MS, polling: 20 });
    const shown = await guide.evaluate((id) => {
      const section = document.getElementById(id);
      const pictures = [...document.images];
      return {
        address: location.href,
        section: section ? `${section.tagName} ${section.textContent}` : null,
        pictures: pictures.length,
        missing: pictures.filter((i) => !(i.complete && i.naturalWidth > 0)).map((i) => i.src),
      };
    }, program);
    if (shown.address !== wanted) fault(`the guide opened at ${shown.address}`);
    if (shown.section !== `H2 ${program}`) fault(`the guide's #${program} is ${shown.section}`);
    if (shown.pictures === 0) fault("the guide shows no picture");
    if (shown.missing.length) fault(`pictures not served: ${shown.missing.join(", ")}`);
  } finally {
    await guide.close();
  }

  await page.bringToFront();
  const same = await page.evaluate(() => window.vortrelPage === window.loadMarker);
  if (!same) fault("the page started another run while the guide was open");
  await page.waitForFunction((s) => window.vortrelPage.state === s,
    { timeout: STEP_TIMEOUT_MS, polling: 20 }, before.state)
    .catch(() => fault(`back from the guide, the run did not return to ${before.state}`));
  const address = await page.evaluate(() => location.href);
  if (address !== before.address) fault(`the address went from ${before.address} to ${address}`);
};

// A storage that refuses, as browsers refuse it: localStorage itself throwing (storage blocked
// for the site), or only a write throwing (a full quota, an old private window).
const REFUSALS = {
  "no storage at all": () => {
    Object.defineProperty(window, "localStorage", {
      get() {
        throw new DOMException("The operation is insecure.", "SecurityError");
      },
    });
  },
  "a storage that refuses writes": () => {
    Storage.prototype.setItem = () => {
      throw new DOMException("The quota has been exceeded.", "QuotaExceededError");
    };
  },
};

// A visit to chaoplot in the browser profile `profile`, with `refusal` done to the page
// before its scripts run: whether the panel is open, once the run waits at its menu.
async function visit(context, profile, refusal, fault, where) {
  const page = await profile.newPage();
  try {
    const errors = [];
    page.on("pageerror", (e) => errors.push(e.message));
    if (refusal) await page.evaluateOnNewDocument(refusal);
    await page.goto(h.pageUrl(context.origin, { program: "chaoplot" }), { waitUntil: "load" });
    const opened = [];
    for (let time = 0; time < 2; time++) {
      if (time === 1) await page.reload({ waitUntil: "load" });
      await page.waitForFunction(
        () => window.vortrelPage && window.vortrelPage.screenText.includes("G) Plot graph"),
        { timeout: STEP_TIMEOUT_MS, polling: 20 });
      opened.push(await page.$eval("#about", (d) => d.open));
    }
    if (refusal) {
      const refused = await page.evaluate(() => {
        try {
          localStorage.setItem("probe", "1");
          return false;
        } catch (error) {
          return true;
        }
      });
      if (!refused) fault(`${where}: the storage did not refuse`);
    }
    if (errors.length) fault(`${where}: page errors: ${errors.join("; ")}`);
    return opened;
  } finally {
    await page.close();
  }
}

// The panel opens on a profile's first visit only: closed on its reload and on a later visit
// in the same profile, open again in a fresh profile; a page with no storage to remember the
// visit in takes every visit for a first one, and runs as any other.
const firstVisitOnly = (context) => async (page, fault) => {
  const inFreshProfile = async (body) => {
    const profile = await context.browser.createBrowserContext();
    try {
      return await body(profile);
    } finally {
      await profile.close();
    }
  };
  const say = (opened) => opened.map((o) => (o ? "open" : "closed")).join(", then ");
  await inFreshProfile(async (profile) => {
    const first = await visit(context, profile, null, fault, "first profile");
    if (!first[0] || first[1]) fault(`first visit and its reload: ${say(first)}, not open, then closed`);
    const later = await visit(context, profile, null, fault, "first profile, later");
    if (later.some(Boolean)) fault(`a later visit in the same profile: ${say(later)}`);
  });
  await inFreshProfile(async (profile) => {
    const [opened] = await visit(context, profile, null, fault, "a fresh profile");
    if (!opened) fault("the panel is closed on a fresh profile's first visit");
  });
  for (const [name, refusal] of Object.entries(REFUSALS)) {
    await inFreshProfile(async (profile) => {
      const opened = await visit(context, profile, refusal, fault, name);
      if (!opened.every(Boolean)) fault(`${name}: the panel is ${say(opened)}, not open every time`);
    });
  }
};

// The panel's cases on each of `context.targets`, as live.js runs its own.
async function runPanel(context) {
  for (const target of context.targets) {
    const on = { ...context, origin: target.origin, label: target.live, threaded: target.threaded };
    for (const program of Object.keys(STEADY)) {
      await liveCase(on, `${program}'s panel links to its section of the guide; the run stays`,
        program, guideLink(on, program));
    }
    await liveCase(on, "the panel opens on a profile's first visit only, and without storage",
      "chaoplot", firstVisitOnly(on));
  }
}

module.exports = { runPanel };
