// The page's tests in headless Chromium: node run.js BUILD SITE WORK. BUILD holds the native
// headless binaries, SITE the built page, WORK a scratch folder (the browser's profile, the
// native screenshots). Every case runs on the single-thread page and, where SITE has the
// threaded module, again on the page served cross-origin isolated, which must load that one.
// Prints one line per case and exits with 1 when any case fails; run.sh is the way to call it
// (it owns the scratch folder and the overall timeout).
"use strict";

const fs = require("fs");
const path = require("path");
const h = require("./harness");
const { CASES } = require("./cases");
const { runConformance } = require("./conformance");
const { runLive } = require("./live");
const { runPanel } = require("./panel");

// The conformance cases Firefox runs too: a text screen, the plots that hold the page to the
// native sine, both chain programs, a refused script and a link's own syntax.
const FIREFOX_CASES = [
  "menu", "displacement graph", "chaotic Poincare section, F = 7.5", "chain2d, both ends dragged",
  "string1d, left end on the mouse", "bad key script", "a link's + and - typed as written",
  "chain2d with no-mouse and frames",
];

async function main() {
  const [build, site, work] = process.argv.slice(2).map((p) => p && path.resolve(p));
  if (!build || !site || !work) throw new Error("usage: node run.js BUILD SITE WORK");
  for (const program of ["chaoplot", "chain2d", "string1d"]) {
    fs.accessSync(path.join(build, program), fs.constants.X_OK);
  }
  for (const file of ["index.html", "vortrel.js", "vortrel.wasm", "guide.html"]) fs.accessSync(path.join(site, file));

  let failed = 0, passed = 0;
  const report = (name, faults, ms) => {
    if (faults.length === 0) {
      passed++;
      console.log(`ok   ${name} (${ms} ms)`);
    } else {
      failed++;
      console.log(`FAIL ${name} (${ms} ms): ${faults.join("; ")}`);
    }
  };

  // WEB_TEST_ONLY=TEXT runs only the cases whose names hold TEXT.
  const only = process.env.WEB_TEST_ONLY || "";
  const wanted = (name) => name.includes(only);

  const started = Date.now();
  const { server, origin } = await h.serve(site);
  // The same site with the isolation headers: the page takes the threaded module there.
  const threads = fs.existsSync(path.join(site, "vortrel-threads.js"))
    ? await h.serve(site, { isolated: true })
    : null;
  let browser = null;
  const close = async () => {
    if (browser) await browser.close().catch(() => {});
    browser = null;
    server.close();
    if (threads) threads.server.close();
  };
  // The overall timeout of run.sh ends this process with SIGTERM: the browser goes with it at
  // once, and no case after it is reported.
  for (const [signal, number] of [["SIGTERM", 15], ["SIGINT", 2], ["SIGHUP", 1]]) {
    process.on(signal, () => {
      console.log(`FAIL web tests: stopped by ${signal} after ${passed} passed, ${failed} failed`);
      if (browser && browser.process()) browser.process().kill("SIGKILL");
      process.exit(128 + number);
    });
  }
  try {
    browser = await h.launch(path.join(work, "profile"));
    const targets = [{ label: "conformance", live: "live", origin, threaded: false }];
    if (threads) {
      const isolated = { label: "threaded page", live: "live, threaded page", threaded: true };
      targets.push({ ...isolated, origin: threads.origin });
    }
    const cases = CASES.filter((c) => targets.some((t) => wanted(`${t.label}: ${c.name}`)));
    const nativeMs = await runConformance({ build, work, targets, browser, report, cases, wanted });
    await runLive({ build, work, targets, browser, report, wanted });
    await runPanel({ build, work, targets, browser, report, wanted });
    // The core cases again in Firefox ESR, where it is installed (WEB_TEST_FIREFOX=0: not).
    if (fs.existsSync(h.FIREFOX) && process.env.WEB_TEST_FIREFOX !== "0") {
      const firefox = await h.launchFirefox(path.join(work, "firefox-profile"));
      try {
        const inFirefox = targets.map((t) =>
          ({ ...t, label: `firefox ${t.label}`, live: `firefox ${t.live}` }));
        const core = CASES.filter((c) => FIREFOX_CASES.includes(c.name) &&
          inFirefox.some((t) => wanted(`${t.label}: ${c.name}`)));
        await runConformance({ build, work, targets: inFirefox, browser: firefox, report, cases: core, wanted });
        await runLive({ build, work, targets: inFirefox, browser: firefox, report, wanted, core: true });
      } finally {
        await firefox.close().catch(() => {});
      }
    } else {
      console.log(`skip Firefox cases: no ${h.FIREFOX}`);
    }
    console.log(
      `web tests: ${passed} passed, ${failed} failed ` +
        `in ${((Date.now() - started) / 1000).toFixed(1)} s ` +
        `(native runs ${(nativeMs / 1000).toFixed(1)} s, ${path.basename(site)} on ${origin})`,
    );
  } finally {
    await close();
  }
  return failed === 0 ? 0 : 1;
}

main().then(
  (status) => process.exit(status),
  (error) => {
    console.log(`FAIL web tests: ${error.stack || error}`);
    process.exit(1);
  },
);
