// The real program signed in against the reference service, given real pointer clicks and keys on
// the X display: what the desktop adds around the interface.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { RunningProgram, APP_ORIGIN, clipboardText, waitFor } = require('./program.js');
const { startService, registeredUser, apiAs } = require('../../../tests/e2e/harness');

let service;
let program;
test.before(async () => {
  service = await startService();
  const user = await registeredUser('desk');
  await apiAs(user.token, 'POST', '/spaces', { name: 'Клуб' });
  const { refreshToken } = await apiAs(null, 'POST', '/auth/login', { identifier: user.username, password: user.password });

  program = await RunningProgram.start();
  await program.signInWith(refreshToken);
  await waitFor('the space in the sidebar', () => program.page.evaluate(
    () => [...document.querySelectorAll('.space-block')].some((b) => b.textContent.includes('Клуб') && b.querySelector('.invite-button'))));
});
test.after(async () => {
  if (program) {
    // The next suite's program starts signed out.
    await program.invoke('clear_refresh_token', {});
    await program.stop();
  }
  if (service) await service.stop();
});

test('the invite button puts the code on the system clipboard, and scripts cannot read the clipboard', async () => {
  const invite = '.space-block .invite-button';
  const label = () => program.page.evaluate((s) => document.querySelector(`${s} .invite-button-label`).textContent, invite);
  // The first press makes the code, the second copies it.
  await program.clickOn(invite);
  const code = await waitFor('the code on the button', async () => {
    const text = await label();
    return text !== 'Пригласить' && text;
  });
  await program.clickOn(invite);
  await waitFor('the check mark', () => program.page.evaluate((s) => document.querySelector(s).classList.contains('is-copied'), invite));
  assert.equal(clipboardText(), `${code}\ntovik://invite/${code}`);

  // The code is on the clipboard now: a read that got through would return it.
  const reads = await program.page.evaluate(async () => {
    const readText = await navigator.clipboard.readText().then((text) => `read ${text}`, (error) => error.name);
    const field = document.body.appendChild(document.createElement('textarea'));
    field.focus();
    const pasted = document.execCommand('paste');
    const { value } = field;
    field.remove();
    return { focused: document.hasFocus(), readText, pasted, value };
  });
  assert.deepEqual(reads, { focused: true, readText: 'NotAllowedError', pasted: false, value: '' });
  assert.equal(clipboardText(), `${code}\ntovik://invite/${code}`);
});

test('the engine\'s reload and history keys leave the open conversation as it is, and Backspace still deletes in the composer', async () => {
  const composer = '[placeholder="Написать сообщение..."]';
  await program.clickOn('.space-block .channel-row');
  await waitFor('the composer', () => program.page.evaluate((c) => Boolean(document.querySelector(c)), composer));
  await program.page.evaluate(() => {
    window.keys = [];
    addEventListener('keydown', (event) => window.keys.push(event.key));
  });

  // Outside the composer, where the engine would take them for itself.
  await program.clickOn('.header-name');
  const keys = ['F5', 'ctrl+r', 'ctrl+shift+r', 'ctrl+F5', 'alt+Left', 'alt+Right', 'BackSpace', 'XF86Back', 'XF86Forward', 'XF86Reload'];
  program.pressKeys(...keys);
  await program.clickOn('.header-name', { button: 8 });
  await program.clickOn('.header-name', { button: 9 });
  await waitFor('every key in the page', () => program.page.evaluate((count) => window.keys.length >= count, keys.length));

  await program.clickOn(composer);
  program.pressKeys('a', 'b', 'c', 'BackSpace');
  await waitFor('"ab" in the composer', () => program.page.evaluate((c) => document.querySelector(c).value === 'ab', composer));
  program.pressKeys('BackSpace', 'BackSpace');
  await waitFor('the composer emptied', () => program.page.evaluate((c) => document.querySelector(c).value === '', composer));
  // The same document all along: what the keys found is still there.
  assert.deepEqual(await program.page.evaluate(() => window.keys.slice(0, 2)), ['F5', 'Control']);
});

// The program's own desktop entry, registered as a package's would be, in the test's home.
function registerDesktopEntry() {
  const applications = path.join(process.env.XDG_DATA_HOME, 'applications');
  fs.mkdirSync(applications, { recursive: true });
  fs.copyFileSync(path.join(__dirname, '../../platform/linux/com.tovik.app.desktop'), path.join(applications, 'com.tovik.app.desktop'));
  execFileSync('update-desktop-database', [applications]);
}

test('xdg-open of an invite link reaches the running program, which shows the join dialog with the code', async () => {
  registerDesktopEntry();
  // The entry starts "tovik" from PATH, as the package installs it.
  const env = { ...process.env, PATH: `${path.dirname(process.env.TOVIK_PROGRAM)}:${process.env.PATH}` };
  if (process.getuid() === 0) env.QTWEBENGINE_DISABLE_SANDBOX = '1';
  execFileSync('xdg-open', ['tovik://invite/LINK2345?ignored=1'], { env });
  await waitFor('the join dialog', () => program.page.evaluate(() => {
    const field = document.querySelector('[placeholder="Код приглашения"]');
    return field && field.value === 'LINK2345';
  }));
  // Nothing is sent until the person presses "Войти".
  assert.equal(await program.page.evaluate(() => Boolean(document.querySelector('.space-dialog-error'))), false);
  await program.clickOn('.dialog-card [title="Закрыть"]');
});

test('the settings\' "Настройки" section shows the host\'s switches in both themes', async () => {
  const screenshots = process.env.TOVIK_SCREENSHOTS;
  fs.mkdirSync(screenshots, { recursive: true });
  for (const theme of ['light', 'dark']) {
    await program.page.evaluate((t) => localStorage.setItem('tovik-ui', JSON.stringify({ state: { theme: t }, version: 0 })), theme);
    await program.page.send('Page.navigate', { url: `${APP_ORIGIN}/` });
    await waitFor('the rail', () => program.page.evaluate(() => Boolean(document.querySelector('.rail-profile'))));
    await program.clickOn('.rail-profile');
    await program.page.waitForText('Мой профиль');
    await program.page.evaluate(() => [...document.querySelectorAll('.settings-nav-item')].find((b) => b.textContent === 'Настройки').click());
    await program.page.waitForText('Сворачивать в трей при закрытии');
    await program.page.waitForText('Запускать при входе в систему');
    const { data } = await program.page.send('Page.captureScreenshot', { format: 'png' });
    fs.writeFileSync(path.join(screenshots, `settings-desktop-${theme}.png`), Buffer.from(data, 'base64'));
  }
});
