"use strict";
// The bench drivers' Chromium: headless, with the flags the end-to-end suites use on this machine,
// in a fresh profile folder that is removed with it.
const fs = require("fs");
const os = require("os");
const path = require("path");
const { chromium } = require("playwright-core");
const { CHROMIUM_FLAGS } = require("../../tests/e2e/harness");

async function openBenchBrowser() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "tovik-bench-"));
  const removeProfile = () => fs.rmSync(profile, { recursive: true, force: true });
  let context;
  try {
    context = await chromium.launchPersistentContext(profile, { executablePath: "/usr/bin/chromium", headless: true, args: CHROMIUM_FLAGS });
  } catch (error) {
    removeProfile();
    throw error;
  }
  return {
    context,
    async close() {
      await context.close();
      removeProfile();
    },
  };
}

module.exports = { openBenchBrowser };
