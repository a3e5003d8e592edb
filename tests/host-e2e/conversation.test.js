'use strict';
// A conversation between the desktop program and a browser: one person in the real program under
// Xvfb, the other in Chromium, both against the reference service. Text both ways with typing
// shown, a sticker, and the whole history again after the program restarts.

const assert = require('node:assert/strict');
const { after, before, test } = require('node:test');
const { RunningProgram, waitFor } = require('../../host/tests/window/program.js');
const { fill, press, typeAndEnter, keyringToken, signOutFromSettings } = require('./programPage');
const { startWorld, apiAs, registeredUser } = require('../e2e/harness');
const { openApp, expectMainLayout, login } = require('../e2e/signInPage');
const { expectAccessibleInBothThemes } = require('../e2e/accessibility');

const COMPOSER = 'Написать сообщение...';
const TIMEOUT = 15000;

// What the program's open conversation lists, top to bottom: texts, stickers as "sticker:<src>",
// and whether each is still on its way (being sent, or waiting in the outbox).
function programMessages(page) {
  return page.evaluate(() => [...document.querySelectorAll('.message-row')].map((row) => {
    const text = row.querySelector('.message-text');
    const sticker = row.querySelector('img.sticker-image');
    return {
      shown: text ? text.textContent : sticker ? `sticker:${sticker.getAttribute('src')}` : null,
      sending: Boolean(row.querySelector('.is-sending, .is-waiting')),
      failed: Boolean(row.querySelector('.is-failed')),
    };
  }));
}

async function openConversationInProgram(page, friend) {
  await waitFor('the friend row', () => page.evaluate((name) => {
    const row = [...document.querySelectorAll('.friend-row')].find((r) => r.textContent.includes(name));
    if (!row || row.disabled) return false;
    row.click();
    return true;
  }, friend.username));
  await waitFor('the conversation header', () => page.evaluate(
    (name) => document.querySelector('.header-name')?.textContent === name, friend.username));
}

let world;
let program;
let browser;
before(async () => { world = await startWorld(); });
after(async () => {
  if (program) await program.stop();
  if (browser) await browser.close();
  if (world) await world.stop();
});

test('talks between the desktop program and a browser, and keeps the history across a restart of the program', async () => {
  const desk = await registeredUser('desk');
  const web = await registeredUser('web');
  await apiAs(desk.token, 'POST', '/friends/requests', { username: web.username });
  await apiAs(web.token, 'POST', '/friends/requests', { username: desk.username });

  program = await RunningProgram.start();
  await program.page.waitForText('Регистрация');
  await fill(program.page, 'Email или имя пользователя', desk.username);
  await fill(program.page, 'Пароль', desk.password);
  await press(program.page, 'Войти');
  await openConversationInProgram(program.page, web);

  browser = await world.openBrowser();
  const { page } = browser;
  await openApp(page);
  await login(page, web.username, web.password);
  await expectMainLayout(page);
  await page.locator('.friend-row', { hasText: desk.username }).click();
  await page.locator('.header-name', { hasText: desk.username }).waitFor({ timeout: TIMEOUT });

  // Typed and sent with Enter in the program: confirmed there, arrived in the browser.
  await typeAndEnter(program.page, COMPOSER, 'Привет из программы');
  await waitFor('the message confirmed in the program', async () => {
    const listed = await programMessages(program.page);
    return listed.length === 1 && listed[0].shown === 'Привет из программы' && !listed[0].sending && !listed[0].failed;
  });
  await page.locator('.message-text', { hasText: 'Привет из программы' }).waitFor({ timeout: TIMEOUT });

  // The browser types: the program shows it, then the message.
  const field = page.getByPlaceholder(COMPOSER, { exact: true });
  await field.fill('Ответ из браузера');
  await waitFor('"печатает..." in the program', () => program.page.evaluate(
    () => document.querySelector('.header-subtitle')?.textContent === 'печатает...'));
  await field.press('Enter');
  await waitFor('the answer in the program', async () => (await programMessages(program.page)).some((m) => m.shown === 'Ответ из браузера'));

  // A sticker picked in the program arrives as a picture.
  await press(program.page, 'Стикеры');
  await waitFor('the sticker picker', () => program.page.evaluate(() => document.querySelectorAll('.sticker-cell').length === 20));
  await program.page.evaluate(() => document.querySelector('.sticker-cell[title="Привет!"]').click());
  await page.locator('.message-row img.sticker-image[src="/stickers/privet.png"]').waitFor({ timeout: TIMEOUT });

  const expected = ['Привет из программы', 'Ответ из браузера', 'sticker:/stickers/privet.png'];
  await waitFor('every message confirmed in the program', async () => {
    const listed = await programMessages(program.page);
    return listed.length === 3 && listed.every((m) => !m.sending && !m.failed);
  });
  assert.deepEqual((await programMessages(program.page)).map((m) => m.shown), expected);
  await expectAccessibleInBothThemes(program.page, 'the desktop program\'s conversation');

  // The program starts again, signed in from the keyring, and shows the same history in order.
  await program.stop();
  program = await RunningProgram.start();
  await openConversationInProgram(program.page, web);
  await waitFor('the history after the restart', async () => (await programMessages(program.page)).length === 3);
  assert.deepEqual((await programMessages(program.page)).map((m) => m.shown), expected);

  // Nothing of this user stays for the next test's person.
  await signOutFromSettings(program.page);
  await waitFor('the token gone from the keyring', () => keyringToken() === null);
});
