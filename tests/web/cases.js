// The page against the native headless build: each case is run both ways with the same key and
// mouse scripts. `screen` is what the run ends on (text, graphics, or none when nothing runs);
// `end` is the page's state at the end: "waiting" where the native run ends because its script
// is used up at a key wait, "ended" where it ends by the program's exit, a trailing {wait N},
// or a refused option.
"use strict";

// A drag of each chain end in turn, in the driver's units (0..639, 0..239); the ends stay
// where they are let go. Frames are the programs' own (one a retrace wait).
const DRAG_BOTH_ENDS = "1:320,120,1;10:100,40,1;20:100,40,0;30:320,120,2;40:560,200,2;50:560,200,0";

const CASES = [
  { name: "menu", program: "chaoplot", screen: "text", end: "waiting" },
  { name: "instructions, first page", program: "chaoplot", keys: "1", screen: "text", end: "waiting" },
  { name: "instructions, second page", program: "chaoplot", keys: "1 ", screen: "text", end: "waiting" },
  {
    // Backspace in a value, the basin, the graph and the method toggled: the menu says so.
    name: "menu after edits and toggles",
    program: "chaoplot",
    keys: "21.5{Backspace}7{Enter}DEF",
    screen: "text",
    end: "waiting",
  },
  { name: "displacement graph", program: "chaoplot", keys: "G", screen: "graphics", end: "waiting" },
  { name: "velocity graph", program: "chaoplot", keys: "EG", screen: "graphics", end: "waiting" },
  // The graph colour stepped (C) to light red and light blue, whose red and blue channels
  // differ: a page that swapped the channels of its canvas would show the other one.
  { name: "light red graph", program: "chaoplot", keys: "CCCCCCCCCCCCCG", screen: "graphics", end: "waiting" },
  { name: "light blue colour sample", program: "chaoplot", keys: "CCCCCCCCCC", screen: "text", end: "waiting" },
  {
    name: "phase space, ended by Esc",
    program: "chaoplot",
    keys: "EEG{wait 200000}{Esc}",
    screen: "graphics",
    end: "waiting",
  },
  {
    name: "Poincare section, ended by Esc",
    program: "chaoplot",
    keys: "EEEG{wait 2000000}{Esc}",
    screen: "graphics",
    end: "waiting",
  },
  // Chaos and the period-doubling cascade: the motion magnifies any difference in the last bit
  // of a sine until the picture differs, so these hold the page to the native sine exactly.
  {
    name: "chaotic Poincare section, F = 7.5",
    program: "chaoplot",
    keys: "57.5{Enter}EEEG{wait 300000}{Esc}",
    screen: "graphics",
    end: "waiting",
  },
  {
    name: "chaotic Poincare section, F = 7.5, constant step",
    program: "chaoplot",
    keys: "57.5{Enter}FEEEG{wait 300000}{Esc}",
    screen: "graphics",
    end: "waiting",
  },
  {
    // Past the cascade's period 4, a long chaotic transient at accuracy 1e-7.
    name: "phase space at F = 5.3, accuracy 1e-7",
    program: "chaoplot",
    keys: "55.3{Enter}7800{Enter}93{Enter}A6{Enter}B0.0000001{Enter}EEG{wait 1500000}{Esc}",
    screen: "graphics",
    end: "waiting",
  },
  {
    name: "period 4 in phase space, F = 5.27",
    program: "chaoplot",
    keys: "55.27{Enter}7800{Enter}93{Enter}A6{Enter}B0.0000001{Enter}EEG{wait 1500000}{Esc}",
    screen: "graphics",
    end: "waiting",
  },
  {
    // The sweep outlasts the host's patience, hence the wait; the page then waits for a key.
    name: "wide bifurcation diagram, F from 0 to 12",
    program: "chaoplot",
    keys: "512{Enter}7500{Enter}8100{Enter}B0.000001{Enter}EEEEG{wait 1000000000}",
    screen: "graphics",
    end: "waiting",
  },
  {
    name: "bifurcation sweep, adaptive",
    program: "chaoplot",
    keys: "EEEEG",
    screen: "graphics",
    end: "waiting",
  },
  {
    name: "displacement graph, constant step",
    program: "chaoplot",
    keys: "FG",
    screen: "graphics",
    end: "waiting",
  },
  {
    // A step of 0.01 over 10 time units, so that the constant-step sweep is quick.
    name: "bifurcation sweep, constant step",
    program: "chaoplot",
    keys: "B0.01{Enter}810{Enter}FEEEEG",
    screen: "graphics",
    end: "waiting",
  },
  {
    name: "cubic basin, displacement graph",
    program: "chaoplot",
    keys: "DG",
    screen: "graphics",
    end: "waiting",
  },
  {
    // The second graph is drawn over the first: a key back to the menu, a new start, G again.
    name: "two graphs on one screen",
    program: "chaoplot",
    keys: "G 21{Enter}G",
    screen: "graphics",
    end: "waiting",
  },
  { name: "Esc at the menu exits", program: "chaoplot", keys: "{Esc}", screen: "text", end: "ended" },
  {
    name: "chain2d, both ends dragged",
    program: "chain2d",
    keys: "{wait 90}",
    mouse: DRAG_BOTH_ENDS,
    screen: "graphics",
    end: "ended",
  },
  {
    name: "string1d, left end on the mouse",
    program: "string1d",
    keys: "{wait 90}",
    mouse: "1:320,120,0;5:320,20,0;15:320,220,0;25:320,120,0",
    screen: "graphics",
    end: "ended",
  },
  {
    // Stiffer, then less damped, while the left end is held still and let go.
    name: "chain2d, keys while an end is held",
    program: "chain2d",
    keys: "{wait 20}++{wait 20}--{wait 40}",
    mouse: "1:320,120,1;5:600,20,1;30:600,20,0",
    screen: "graphics",
    end: "ended",
  },
  // The page says what in the link is wrong, in the link's terms, with no command-line advice.
  {
    name: "bad key script",
    program: "chaoplot",
    keys: "G{bogus}",
    pageMessage: "chaoplot: the link's keys: unknown key name {bogus}\n",
    screen: "none",
    end: "ended",
  },
  {
    name: "bad mouse script",
    program: "chain2d",
    mouse: "1:10,10",
    pageMessage:
      "chain2d: the link's mouse: bad entry '1:10,10' (expected F:X,Y,B with whole numbers)\n",
    screen: "none",
    end: "ended",
  },
  {
    name: "frames in a link of a program that never waits for the retrace",
    program: "chaoplot",
    query: "program=chaoplot&frames=10",
    args: ["--frames", "10"],
    pageMessage: "chaoplot: the link's frames counts waits for the vertical retrace, which " +
      "chaoplot never makes; end the run with the link's keys instead (a trailing {wait N})\n",
    screen: "none",
    end: "ended",
  },
  {
    name: "a link's option the page cannot do",
    program: "chaoplot",
    query: "program=chaoplot&keys=G&screenshot=plot.png",
    message: "",
    pageMessage: "chaoplot: the page cannot do the link's \"screenshot\" (a link takes " +
      "program=, keys=, mouse=, frames=, speed= and no-mouse)\n",
    screen: "none",
    end: "ended",
  },
  // A link's "+" is a plus key, as written (form decoding would make it a space).
  {
    name: "a link's + and - typed as written",
    program: "chain2d",
    query: "program=chain2d&keys=%7Bwait%2020%7D++%7Bwait%2020%7D--%7Bwait%2040%7D&mouse=1:320,120,1;5:600,20,1;30:600,20,0",
    args: ["--keys", "{wait 20}++{wait 20}--{wait 40}", "--mouse", "1:320,120,1;5:600,20,1;30:600,20,0"],
    screen: "graphics",
    end: "ended",
  },
  // The guide's chain2d without a mouse, ended by its frame count.
  {
    name: "chain2d with no-mouse and frames",
    program: "chain2d",
    query: "program=chain2d&no-mouse&frames=60",
    args: ["--no-mouse", "--frames", "60"],
    screen: "graphics",
    end: "ended",
  },
  // A link's %00 stays inside its word: it adds no option of the link's own and cuts no script
  // short; the launcher refuses the word, naming it, and nothing runs.
  {
    name: "a NUL in a link's keys adds no option",
    program: "chaoplot",
    query: "program=chaoplot&keys=g%00--far-heap%000",
    message:
      "chaoplot: 'g\\x00--far-heap\\x000' holds a NUL character (%00), which no value of a link may hold\n",
    screen: "none",
    end: "ended",
  },
  {
    name: "a NUL in a link's keys asks for no threads",
    program: "chaoplot",
    query: "program=chaoplot&keys=EEEEG%00--threads%00128",
    message:
      "chaoplot: 'EEEEG\\x00--threads\\x00128' holds a NUL character (%00), which no value of a link may hold\n",
    screen: "none",
    end: "ended",
  },
  {
    name: "a NUL after the program's name",
    program: "chaoplot",
    query: "program=chaoplot%00",
    message: "vortrel: no program named 'chaoplot\\x00' (chaoplot, chain2d, string1d)\n",
    screen: "none",
    end: "ended",
  },
  // Names an object's prototype has are names like any other: no program, no link option.
  ...["constructor", "__proto__"].map((name) => ({
    name: `a program named ${name}`,
    program: "chaoplot",
    query: `program=${name}`,
    message: `vortrel: no program named '${name}' (chaoplot, chain2d, string1d)\n`,
    screen: "none",
    end: "ended",
  })),
  {
    name: "a link's option named constructor",
    program: "chaoplot",
    query: "program=chaoplot&constructor=G",
    message: "",
    pageMessage: "chaoplot: the page cannot do the link's \"constructor\" (a link takes " +
      "program=, keys=, mouse=, frames=, speed= and no-mouse)\n",
    screen: "none",
    end: "ended",
  },
  // A repeated script is the command line's repeated option: the last one counts.
  {
    name: "the last of two key scripts",
    program: "chaoplot",
    query: "program=chaoplot&keys=1&keys=G",
    args: ["--keys", "1", "--keys", "G"],
    screen: "graphics",
    end: "waiting",
  },
];

module.exports = { CASES, DRAG_BOTH_ENDS };
