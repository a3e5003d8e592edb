'use strict';
// People and their conversations, as the suites with two or more signed-in users drive them:
// accounts made over the API, the direct-message conversation's controls, and waiting for a
// condition rather than for a time.

const { freshUser, apiAs } = require('./harness');
const { checkedScreenshot } = require('./accessibility');
const { openApp, expectMainLayout, login } = require('./signInPage');

const TIMEOUT = 15000;
const COMPOSER_PLACEHOLDER = 'Написать сообщение...';

// Registers a user with this display name; the page is opened and signed in later.
async function account(prefix, displayName) {
  const user = freshUser(prefix);
  const auth = await apiAs(null, 'POST', '/auth/register', user);
  await apiAs(auth.accessToken, 'PATCH', '/users/me', { displayName });
  return { ...user, id: auth.user.id, token: auth.accessToken, displayName };
}

// A program of `user` in `world` (harness.startWorld): a browser of its own, signed in.
async function signedInProgram(world, user) {
  const browser = await world.openBrowser();
  await openApp(browser.page);
  await login(browser.page, user.username, user.password);
  await expectMainLayout(browser.page);
  return { ...user, browser, page: browser.page };
}

// Two requests in opposite directions make the friendship at once.
async function makeFriends(a, b) {
  await apiAs(a.token, 'POST', '/friends/requests', { username: b.username });
  await apiAs(b.token, 'POST', '/friends/requests', { username: a.username });
}

// Анна and Борис, friends, each in a program of their own with their conversation open.
async function friendsInConversation(world) {
  const a = await account('anna', 'Анна');
  const b = await account('boris', 'Борис');
  await makeFriends(a, b);
  const anna = await signedInProgram(world, a);
  const boris = await signedInProgram(world, b);
  await openConversationWith(anna.page, boris);
  await openConversationWith(boris.page, anna);
  return { anna, boris };
}

// The open conversation's controls.
function conversation(page) {
  return {
    field: page.getByPlaceholder(COMPOSER_PLACEHOLDER, { exact: true }),
    subtitle: page.locator('.header-subtitle'),
    bubbles: page.locator('.message-row'),
    bubble: (text) => page.locator('.message-row', { has: page.locator('.message-text', { hasText: text }) }),
    stickerButton: page.getByTitle('Стикеры', { exact: true }),
    picker: page.locator('.sticker-picker'),
    strip: page.locator('.connection-strip[role="status"]'),
  };
}

// Opens the direct-message conversation with `friend` from the sidebar.
async function openConversationWith(page, friend) {
  await page.locator('.friend-row', { hasText: friend.displayName }).click();
  await page.locator('.header-name', { hasText: friend.displayName }).waitFor({ timeout: TIMEOUT });
}

async function send(page, text) {
  const { field } = conversation(page);
  await field.fill(text);
  await field.press('Enter');
}

// Sends each text and waits until the service has taken it before the next.
async function sendAll(page, texts) {
  for (const text of texts) {
    await send(page, text);
    await conversation(page).bubble(text).locator('.message-body:not(.is-sending)').waitFor({ timeout: TIMEOUT });
  }
}

// The texts of the listed messages, top to bottom.
function listedTexts(page) {
  return page.locator('.message-text').allTextContents();
}

async function waitUntil(condition, what, timeout = TIMEOUT) {
  const end = Date.now() + timeout;
  for (;;) {
    if (await condition()) return;
    if (Date.now() > end) throw new Error(`timed out waiting until ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

async function chooseTheme(page, theme) {
  await page.getByTitle('Профиль', { exact: true }).click();
  const dialog = page.getByRole('dialog', { name: 'Настройки' });
  await dialog.getByRole('button', { name: 'Внешний вид', exact: true }).click();
  await dialog.getByRole('button', { name: theme === 'dark' ? 'Тёмная' : 'Светлая' }).click();
  await dialog.getByRole('button', { name: 'Закрыть', exact: true }).click();
  await dialog.waitFor({ state: 'detached' });
}

// What went wrong in a program's page, beyond a refused resource (an answer the test asked for).
function pageProblems(who) {
  return who.browser.problems.filter((p) => !p.startsWith('console: Failed to load resource'));
}

// The end of a suite: every signed-in program closed (those never started are skipped), then
// the world they talked to.
async function leaveWorld(world, people) {
  for (const who of people) await who?.browser.close();
  await world?.stop();
}

// One screenshot in each theme, the light one first, each screen checked for accessibility.
async function inBothThemes(page, name) {
  for (const theme of ['light', 'dark']) {
    await chooseTheme(page, theme);
    await checkedScreenshot(page, `${name}-${theme}`);
  }
}

module.exports = {
  TIMEOUT, account, signedInProgram, makeFriends, friendsInConversation, conversation, openConversationWith, send, sendAll, listedTexts, waitUntil,
  chooseTheme, inBothThemes, pageProblems, leaveWorld,
};
