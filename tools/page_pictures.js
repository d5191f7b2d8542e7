// The guide's pictures of the web page (docs/page-pictures/), as a phone, a tablet and a laptop
// show it: headless Chromium with each device's viewport, scale and touch, the page served from
// the built site, each run given by its link. A browser's screenshot is not the same byte for
// byte from one run to the next (fonts, a blinking cursor), so what is checked is what holds:
// every picture is there, at its device's size in device pixels, and not blank.
//
//   node tools/page_pictures.js SITE OUT_DIR      makes the pictures (tools/pictures.sh --page)
//   node tools/page_pictures.js --check DIR...    checks the pictures in each folder
//
// Needs the npm packages of tests/web (npm ci there) and /usr/bin/chromium (or CHROMIUM=path).
"use strict";

const fs = require("fs");
const os = require("os");
const path = require("path");
const h = require("../tests/web/harness");
const { PNG } = require(require.resolve("pngjs", { paths: [path.join(__dirname, "../tests/web")] }));

const DEVICES = {
  phone: { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
  tablet: { width: 1024, height: 1366, deviceScaleFactor: 2, isMobile: true, hasTouch: true },
  laptop: { width: 1366, height: 768, deviceScaleFactor: 1 },
};

// chain2d's picture of the guide: the right end put down, the left end swung round a circle.
const CHAIN_SWING =
  "1:320,120,0;5:560,200,2;10:320,100,1;14:312,124,1;18:291,145,1;22:259,160,1;26:220,168,1;" +
  "30:178,168,1;34:139,160,1;38:107,144,1;42:86,123,1;46:80,99,1;50:87,75,1;54:108,54,1;" +
  "58:141,38,1;62:180,30,1;66:222,31,1;70:261,39,1;74:293,55,1;78:313,77,1;82:319,101,1;" +
  "86:312,125,1;90:290,145,1;94:257,161,1;98:218,169,1;102:176,168,1;106:137,159,1;" +
  "110:106,143,1;114:86,122,1;118:80,98,1;122:88,74,1;126:110,53,1;130:142,38,1";

// Each picture: its device, the run's link, and the state the page waits for before the
// screenshot ("waiting" for a key, or "ended").
const PICTURES = [
  // chaoplot's menu with the strip of the keys it takes, for a finger.
  { name: "phone_menu", device: "phone", query: "program=chaoplot", state: "waiting" },
  // The chaotic Poincaré section at F = 7.5, ended by Esc and waiting for a key.
  {
    name: "tablet_plot",
    device: "tablet",
    query: "program=chaoplot&keys=" + encodeURIComponent("57.5{Enter}EEEG{wait 2000000}{Esc}"),
    state: "waiting",
  },
  // chain2d after the guide's swing of its left end, ended by its frame count.
  {
    name: "laptop_chain2d",
    device: "laptop",
    query: "program=chain2d&frames=131&mouse=" + encodeURIComponent(CHAIN_SWING),
    state: "ended",
  },
];

const sizeOf = (device) => [
  DEVICES[device].width * DEVICES[device].deviceScaleFactor,
  DEVICES[device].height * DEVICES[device].deviceScaleFactor,
];

async function make(site, out) {
  fs.mkdirSync(out, { recursive: true });
  const { server, origin } = await h.serve(site);
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "vortrel-page-pictures."));
  const browser = await h.launch(profile);
  try {
    for (const picture of PICTURES) {
      const file = path.join(out, picture.name + ".png");
      fs.rmSync(file, { force: true });
      const page = await browser.newPage();
      await page.setViewport(DEVICES[picture.device]);
      // As a person sees it after the first visit: the "What is this?" panel closed.
      await page.evaluateOnNewDocument(() => localStorage.setItem("vortrel-visited", "1"));
      await page.goto(origin + "/?" + picture.query, { waitUntil: "load" });
      await h.settle(page, 120000, [picture.state]);
      // The display drawn at its box's size, and a turn for the browser to paint it.
      await page.waitForFunction(() => {
        const d = document.getElementById("display"), box = d.getBoundingClientRect();
        return d.width > 0 && d.width === Math.round(box.width * devicePixelRatio);
      }, { timeout: 10000, polling: 20 });
      await new Promise((resolve) => setTimeout(resolve, 300));
      await page.screenshot({ path: file, type: "png" });
      await page.close();
      console.log(`page pictures: ${picture.name}.png (${picture.device}, ${sizeOf(picture.device).join("x")})`);
    }
  } finally {
    await browser.close().catch(() => {});
    server.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

// The faults of the pictures in `dir`: one missing, of another size than its device's, or
// blank (a single colour nearly everywhere, or few colours: the page not drawn).
function check(dir) {
  const faults = [];
  for (const picture of PICTURES) {
    const file = path.join(dir, picture.name + ".png");
    if (!fs.existsSync(file)) {
      faults.push(`${file} is missing`);
      continue;
    }
    const png = PNG.sync.read(fs.readFileSync(file));
    const [width, height] = sizeOf(picture.device);
    if (png.width !== width || png.height !== height) {
      faults.push(`${file} is ${png.width}x${png.height}, not the ${picture.device}'s ${width}x${height}`);
      continue;
    }
    const counts = new Map();
    for (let i = 0; i < png.data.length; i += 4) {
      const colour = (png.data[i] << 16) | (png.data[i + 1] << 8) | png.data[i + 2];
      counts.set(colour, (counts.get(colour) || 0) + 1);
    }
    const commonest = Math.max(...counts.values()) / (png.width * png.height);
    if (counts.size < 16 || commonest > 0.99) {
      faults.push(`${file} is blank (${counts.size} colours, ${(commonest * 100).toFixed(1)} % one colour)`);
    }
  }
  return faults;
}

async function main(args) {
  if (args[0] === "--check" && args.length > 1) {
    const faults = args.slice(1).flatMap(check);
    for (const fault of faults) console.log(`page pictures: ${fault}`);
    if (faults.length === 0) console.log(`page pictures: ${PICTURES.length} in ${args.slice(1).join(", ")}, each its device's size and not blank`);
    return faults.length === 0 ? 0 : 1;
  }
  if (args.length !== 2) {
    console.error("usage: node tools/page_pictures.js SITE OUT_DIR | --check DIR...");
    return 2;
  }
  await make(args[0], args[1]);
  const faults = check(args[1]);
  for (const fault of faults) console.log(`page pictures: ${fault}`);
  return faults.length === 0 ? 0 : 1;
}

main(process.argv.slice(2)).then(
  (status) => process.exit(status),
  (error) => {
    console.error(`page pictures: ${error.stack || error}`);
    process.exit(1);
  },
);
