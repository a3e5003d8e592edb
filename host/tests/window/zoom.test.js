// The window's zoom from the keyboard: real keys on the X display, the web view's own zoom, kept in
// the host's settings between starts.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { RunningProgram, waitFor } = require('./program.js');

const settingsFile = () => path.join(process.env.XDG_DATA_HOME, 'com.tovik.app', 'desktop-settings.json');
const storedZoom = () => {
  try {
    return JSON.parse(fs.readFileSync(settingsFile(), 'utf8')).zoomPercent;
  } catch {
    return undefined;
  }
};

// The page's scale as the engine lays it out: device pixels per CSS pixel (1 on this display at 100 %).
const pageScale = (program) => program.page.evaluate(() => window.devicePixelRatio);
const near = (a, b) => Math.abs(a - b) < 0.01;

// Every element of the screen that reaches past the window's sides, and every control drawn over
// another: a zoomed screen still shows everything (it scrolls down when taller than the window).
function cutOrOverlapping(program) {
  return program.page.evaluate(() => {
    const problems = [];
    const visible = [...document.querySelectorAll('.signin *')].filter((element) => {
      const box = element.getBoundingClientRect();
      return box.width > 0 && box.height > 0 && getComputedStyle(element).visibility !== 'hidden';
    });
    for (const element of visible) {
      const box = element.getBoundingClientRect();
      if (box.left < -0.5 || box.right > innerWidth + 0.5) {
        problems.push(`${element.className || element.tagName} outside the window`);
      }
    }
    const controls = visible.filter((element) => element.matches('input, button'));
    for (let i = 0; i < controls.length; ++i) {
      for (let j = i + 1; j < controls.length; ++j) {
        const a = controls[i].getBoundingClientRect();
        const b = controls[j].getBoundingClientRect();
        if (a.left < b.right - 0.5 && b.left < a.right - 0.5 && a.top < b.bottom - 0.5 && b.top < a.bottom - 0.5) {
          problems.push(`${controls[i].className} over ${controls[j].className}`);
        }
      }
    }
    return problems;
  });
}

test('Ctrl+= and Ctrl+- zoom the window step by step, the zoom is there again after a restart, and Ctrl+0 ends it', async () => {
  let program = await RunningProgram.start();
  try {
    await program.page.waitForText('Регистрация');
    assert.ok(near(await pageScale(program), 1), 'starts at 100 %');
    const width = await program.page.evaluate(() => innerWidth);

    program.pressKeys('ctrl+equal');
    await waitFor('110 %', async () => near(await pageScale(program), 1.1));
    program.pressKeys('ctrl+equal', 'ctrl+equal');
    await waitFor('150 %', async () => near(await pageScale(program), 1.5));
    program.pressKeys('ctrl+minus');
    await waitFor('125 %', async () => near(await pageScale(program), 1.25));
    assert.ok(Math.abs(await program.page.evaluate(() => innerWidth) - width / 1.25) <= 1, 'the page lays out in the zoomed width');
    await waitFor('the zoom kept', () => storedZoom() === 125);
    await program.stop();

    program = await RunningProgram.start();
    await program.page.waitForText('Регистрация');
    await waitFor('125 % after the restart', async () => near(await pageScale(program), 1.25));

    // The top step: the sign-in screen still shows whole, nothing over anything else.
    program.pressKeys('ctrl+equal', 'ctrl+equal', 'ctrl+equal', 'ctrl+equal');
    await waitFor('200 %', async () => near(await pageScale(program), 2));
    program.pressKeys('ctrl+equal');
    await waitFor('the zoom kept', () => storedZoom() === 200);
    assert.ok(near(await pageScale(program), 2), 'never beyond 200 %');
    assert.deepEqual(await cutOrOverlapping(program), []);
    const screenshots = process.env.TOVIK_SCREENSHOTS;
    fs.mkdirSync(screenshots, { recursive: true });
    const { data } = await program.page.send('Page.captureScreenshot', { format: 'png' });
    fs.writeFileSync(path.join(screenshots, 'host-sign-in-zoom-200.png'), Buffer.from(data, 'base64'));

    program.pressKeys('ctrl+0');
    await waitFor('100 % again', async () => near(await pageScale(program), 1));
    await waitFor('100 % kept', () => storedZoom() === 100);
  } finally {
    await program.stop();
  }
});
