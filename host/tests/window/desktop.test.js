// The program as a desktop citizen, under Xvfb: one copy per user, the tray (a real XEmbed tray,
// trayer, on the test display) and its menu, closing to the tray, starting hidden, and the
// autostart entry.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { spawn, execFileSync } = require('node:child_process');
const { RunningProgram, runToEnd, waitFor } = require('./program.js');

const screenshots = process.env.TOVIK_SCREENSHOTS;
const socketPath = path.join(process.env.XDG_RUNTIME_DIR, 'com.tovik.app.instance');
const autostartEntry = path.join(process.env.HOME, '.config', 'autostart', 'tovik.desktop');

// A tray on the display for as long as the suite needs one.
async function startTray() {
  const tray = spawn('trayer', ['--edge', 'top', '--align', 'right', '--widthtype', 'request', '--height', '32',
    '--SetDockType', 'false', '--transparent', 'false'], { stdio: 'ignore' });
  await waitFor('the tray', () => /"panel"/.test(execFileSync('xwininfo', ['-root', '-tree'], { encoding: 'utf8' })));
  return tray;
}

// The program's icon in the tray: a small window of its own embedded there, in screen coordinates.
function trayIconCentre() {
  const tree = execFileSync('xwininfo', ['-root', '-tree'], { encoding: 'utf8' });
  const line = tree.split('\n').find((l) => /"Tovik": \("tovik"/.test(l) && /\b\d{1,2}x\d{1,2}\+/.test(l));
  if (!line) return null;
  const [, width, height, x, y] = line.match(/(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+)/);
  return [Number(x) + Math.floor(width / 2), Number(y) + Math.floor(height / 2)];
}

function screenshotScreen(name, [left, top, width, height]) {
  fs.mkdirSync(screenshots, { recursive: true });
  execFileSync('import', ['-window', 'root', '-crop', `${width}x${height}+${left}+${top}`, '+repage', path.join(screenshots, name)]);
}

// A right click on the icon, as a person gives it: the pointer comes to it, then presses.
async function openTrayMenu(program, [x, y]) {
  for (let attempt = 0; ; attempt++) {
    execFileSync('xdotool', ['mousemove', String(x - 4), String(y), 'sleep', '0.1', 'mousemove', String(x), String(y), 'sleep', '0.1', 'click', '3']);
    const shown = await waitFor('the menu', () => {
      const menus = program.popupMenus();
      return menus.length > 0 && menus;
    }, 3000).catch((error) => {
      if (attempt >= 4) throw error;
      return null;
    });
    if (shown) return shown;
  }
}

async function settings(program) {
  const answer = await program.invoke('load_desktop_settings', {});
  assert.equal(answer.ok, true, answer.value);
  return JSON.parse(answer.value);
}

test('a later start hands over and ends; a killed copy leaves a socket that the next start replaces', async () => {
  const first = await RunningProgram.start();
  try {
    assert.ok(fs.statSync(socketPath).isSocket());
    assert.equal(fs.statSync(socketPath).mode & 0o077, 0, 'the user\'s own');
    const second = await runToEnd(['tovik://invite/ABCD2345']);
    assert.deepEqual([second.code, second.signal], [0, null], second.stderr);
    assert.ok(first.running);
    assert.equal(await first.page.evaluate(() => document.readyState), 'complete');

    first.child.kill('SIGKILL');
    await waitFor('the program to die', () => !first.running);
    assert.ok(fs.existsSync(socketPath), 'the socket file outlives the killed program');
  } finally {
    await first.stop();
  }
  const next = await RunningProgram.start();
  try {
    const later = await runToEnd([]);
    assert.deepEqual([later.code, later.signal], [0, null], later.stderr);
    assert.ok(next.running, 'the next start took over the channel');
  } finally {
    await next.stop();
  }
});

test('without a tray, closing the window ends the program and the setting reads off', async () => {
  const program = await RunningProgram.start();
  try {
    assert.deepEqual(await settings(program), { closeToTray: false, trayAvailable: false, startWithSession: false });
    const refused = await program.invoke('save_desktop_settings', { closeToTray: 'on' });
    assert.equal(refused.ok, false);
    await waitFor('the window', () => program.windowShown());
    await program.closeWindow();
    await waitFor('the program to end', () => !program.running);
    assert.deepEqual(program.exit, { code: 0, signal: null });
  } finally {
    await program.stop();
  }
});

test('the autostart entry appears and goes with the setting and starts this program hidden', async () => {
  const program = await RunningProgram.start();
  try {
    const on = await program.invoke('save_desktop_settings', { startWithSession: true });
    assert.equal(JSON.parse(on.value).startWithSession, true);
    const entry = fs.readFileSync(autostartEntry, 'utf8');
    assert.match(entry, /^\[Desktop Entry\]\nType=Application\n/);
    assert.ok(entry.includes(`\nExec=${process.env.TOVIK_PROGRAM} --minimized\n`), entry);
    assert.equal((await settings(program)).startWithSession, true);
    const off = await program.invoke('save_desktop_settings', { startWithSession: false });
    assert.equal(JSON.parse(off.value).startWithSession, false);
    assert.equal(fs.existsSync(autostartEntry), false);
  } finally {
    await program.stop();
  }
});

test('with a tray: the icon\'s menu in both palettes, closing hides to it, --minimized starts there, "Выход" ends the program', async () => {
  const tray = await startTray();
  let program;
  try {
    program = await RunningProgram.start();
    assert.deepEqual(await settings(program), { closeToTray: true, trayAvailable: true, startWithSession: false });
    const icon = await waitFor('the icon in the tray', () => trayIconCentre());

    // Closing hides the window; the program and its page go on; a later start brings it back.
    await waitFor('the window', () => program.windowShown());
    await program.closeWindow();
    await waitFor('the window hidden', () => !program.windowShown());
    assert.ok(program.running);
    assert.equal(await program.page.evaluate(() => 1 + 1), 2);
    const later = await runToEnd([]);
    assert.equal(later.code, 0, later.stderr);
    await waitFor('the window back', () => program.windowShown());

    // The count on the icon and in its tooltip; its menu in each palette.
    assert.deepEqual(await program.invoke('set_unread_count', { count: 3 }), { ok: true, value: 'null' });
    for (const theme of ['light', 'dark']) {
      assert.deepEqual(await program.invoke('set_theme', { theme }), { ok: true, value: 'null' });
      const [menu] = await openTrayMenu(program, icon);
      assert.ok(menu.height >= 3 * 32, `menu ${JSON.stringify(menu)}`);
      screenshotScreen(`tray-menu-${theme}.png`, [Math.max(0, menu.x - 40), Math.max(0, icon[1] - 16), menu.width + 80, menu.height + (menu.y - icon[1]) + 24]);
      execFileSync('xdotool', ['key', 'Escape']);
      await waitFor('the menu to close', () => program.popupMenus().length === 0);
    }

    // Set off, closing ends the program.
    const off = await program.invoke('save_desktop_settings', { closeToTray: false });
    assert.equal(JSON.parse(off.value).closeToTray, false);
    await program.closeWindow();
    await waitFor('the program to end', () => !program.running);
    assert.deepEqual(program.exit, { code: 0, signal: null });
    await program.stop();

    // Started hidden: the page runs, no window shows; "Выход" from the menu ends it.
    program = await RunningProgram.start(['--minimized']);
    await program.invoke('save_desktop_settings', { closeToTray: true });
    assert.equal(program.windowShown(), false);
    const hidden = await waitFor('the icon in the tray', () => trayIconCentre());
    await openTrayMenu(program, hidden);
    execFileSync('xdotool', ['key', 'Up', 'Return']);
    await waitFor('the program to end', () => !program.running);
    assert.deepEqual(program.exit, { code: 0, signal: null });
    assert.equal(program.windowShown(), false);
  } finally {
    if (program) await program.stop();
    tray.kill();
  }
});
