"use strict";
async function runLive() {}
module.exports = { runLive };
