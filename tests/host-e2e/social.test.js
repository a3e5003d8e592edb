'use strict';
// A friend request between the desktop program and a browser: one person in the real program
// under Xvfb, the other in Chromium, both against the reference service.

const assert = require('node:assert/strict');
const { after, before, test } = require('node:test');
const { RunningProgram, waitFor } = require('../../host/tests/window/program.js');
const { fill, press } = require('./programPage');
const { startWorld, freshUser } = require('../e2e/harness');
const { openApp, expectSignInScreen, expectMainLayout, register } = require('../e2e/signInPage');
const { expectAccessibleInBothThemes } = require('../e2e/accessibility');

// The presence caption of the friend row that carries `name`, or null while there is none.
function friendPresence(page, name) {
  return page.evaluate((name) => {
    const row = [...document.querySelectorAll('.friend-row')].find((r) => r.textContent.includes(name));
    return row ? row.querySelector('.friend-row-presence').textContent : null;
  }, name);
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

test('a friend request sent from a browser arrives live in the desktop program and is accepted there', async () => {
  const desk = freshUser('desk');
  const web = freshUser('web');
  program = await RunningProgram.start();
  await program.page.waitForText('Регистрация');
  await press(program.page, 'Регистрация');
  await fill(program.page, 'Email', desk.email);
  await fill(program.page, 'Имя пользователя', desk.username);
  await fill(program.page, 'Пароль', desk.password);
  await press(program.page, 'Создать аккаунт');
  await program.page.waitForText('Пока никого. Добавьте друга по имени пользователя.');

  browser = await world.openBrowser();
  await openApp(browser.page);
  await expectSignInScreen(browser.page);
  await register(browser.page, web);
  await expectMainLayout(browser.page);
  await browser.page.getByRole('button', { name: 'Добавить друга' }).click();
  const field = browser.page.getByPlaceholder('Имя пользователя', { exact: true });
  await field.fill(desk.username);
  await field.press('Enter');
  await browser.page.getByText('Заявка отправлена', { exact: true }).waitFor();

  await program.page.waitForText('Заявки в друзья');
  await waitFor('the request from the browser', () => program.page.evaluate(
    (name) => [...document.querySelectorAll('.friend-request')].some((r) => r.textContent.includes(name)), web.username));
  await expectAccessibleInBothThemes(program.page, 'the desktop program\'s sidebar with a friend request');
  await press(program.page, 'Принять');

  await waitFor('the browser user online in the program', async () => (await friendPresence(program.page, web.username)) === 'Online');
  await browser.page.locator('.friend-row', { hasText: desk.username }).locator('.friend-row-presence', { hasText: 'Online' })
    .waitFor({ timeout: 15000 });
  assert.equal(await program.page.evaluate(() => document.querySelectorAll('.friend-request').length), 0);
});
