// The real program signed in against the reference service, given real pointer clicks and keys on
// the X display: what the desktop adds around the interface.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { RunningProgram, APP_ORIGIN, clipboardText, waitFor } = require('./program.js');
const { startService, registeredUser, apiAs } = require('../../../tests/e2e/harness');

let service;
let program;
test.before(async () => {
  service = await startService();
  const user = await registeredUser('desk');
  await apiAs(user.token, 'POST', '/spaces', { name: 'Клуб' });
  const { refreshToken } = await apiAs(null, 'POST', '/auth/login', { identifier: user.username, password: user.password });

  // Signed in as after an earlier session: the token in the keyring, the interface started afresh.
  // The first document has to be done looking for a token first: one it found would be renewed
  // (and the stored one spent) under the next.
  program = await RunningProgram.start();
  await program.page.waitForText('Регистрация');
  assert.deepEqual(await program.invoke('save_refresh_token', { token: refreshToken }), { ok: true, value: 'null' });
  await program.page.send('Page.navigate', { url: `${APP_ORIGIN}/` });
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
