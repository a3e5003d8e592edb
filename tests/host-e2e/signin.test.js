'use strict';
// The sign-in flow inside the real desktop program: the refresh token lives in the keyring (not in
// local storage), signs the user in again after the program restarts, and goes when the user signs
// out from the settings dialog.

const assert = require('node:assert/strict');
const { after, before, test } = require('node:test');
const { RunningProgram, waitFor } = require('../../host/tests/window/program.js');
const { keyringToken, fill, press, signOutFromSettings } = require('./programPage');
const { startService, freshUser } = require('../e2e/harness');
const { expectAccessibleInBothThemes } = require('../e2e/accessibility');

const mainLayoutShown = (page) => waitFor('the main layout', () => page.evaluate(
  () => Boolean(document.querySelector('[title="Друзья"]') && document.querySelector('[title="Профиль"]'))));
const signInShown = (page) => page.waitForText('Регистрация');

let service;
let program;
before(async () => { service = await startService(); });
after(async () => {
  if (program) await program.stop();
  if (service) await service.stop();
});

test('signs in inside the desktop program, keeps the token in the keyring, and is signed in again after a restart', async () => {
  const user = freshUser('desk');
  program = await RunningProgram.start();
  await signInShown(program.page);
  assert.equal(keyringToken(), null);
  await expectAccessibleInBothThemes(program.page, 'the desktop program\'s sign-in screen');

  await press(program.page, 'Регистрация');
  await fill(program.page, 'Email', user.email);
  await fill(program.page, 'Имя пользователя', user.username);
  await fill(program.page, 'Пароль', user.password);
  await press(program.page, 'Создать аккаунт');
  await mainLayoutShown(program.page);
  await expectAccessibleInBothThemes(program.page, 'the desktop program\'s main layout');
  const registered = await waitFor('the token in the keyring', () => keyringToken());
  assert.equal(await program.page.evaluate(() => localStorage.getItem('tovik-refresh')), null,
    'inside the program the token never goes to local storage');

  // Sign out and in again: the keyring entry goes, then holds the new token.
  await signOutFromSettings(program.page);
  await signInShown(program.page);
  await waitFor('the keyring entry to be cleared', () => keyringToken() === null);
  const revoked = await fetch(`${service.origin}/api/auth/refresh`, {
    method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ refreshToken: registered }) });
  assert.equal(revoked.status, 401, 'sign-out revoked the token at the service');

  await press(program.page, 'Вход');
  await fill(program.page, 'Email или имя пользователя', user.username);
  await fill(program.page, 'Пароль', user.password);
  await press(program.page, 'Войти');
  await mainLayoutShown(program.page);
  const signedIn = await waitFor('the new token in the keyring', () => keyringToken());

  // A restart signs in again from the keyring; the refresh rotates the stored token.
  await program.stop();
  assert.equal(program.exit.signal, null, `ended by ${program.exit.signal}: ${program.stderr}`);
  program = await RunningProgram.start();
  await mainLayoutShown(program.page);
  const rotated = await waitFor('the rotated token in the keyring', () => {
    const token = keyringToken();
    return token && token !== signedIn ? token : null;
  });
  assert.ok(rotated);
  assert.equal(await program.page.evaluate(() => localStorage.getItem('tovik-refresh')), null);

  // Signing out from the dialog removes the keyring entry, so the next start asks for a sign-in.
  await signOutFromSettings(program.page);
  await signInShown(program.page);
  await waitFor('the keyring entry to be removed', () => keyringToken() === null);
  await program.stop();
  program = await RunningProgram.start();
  await signInShown(program.page);
  assert.equal(keyringToken(), null);
  assert.equal(await program.page.evaluate(() => Boolean(document.querySelector('[title="Профиль"]'))), false);
});
