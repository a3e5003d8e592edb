'use strict';
// The settings dialog of the real WebAssembly build in Chromium against the reference service:
// profile edits with the service's refusals, the theme kept across a reload, sign-out from the
// dialog, and pictures of every section in both themes. One service and one browser for the suite.

const assert = require('node:assert/strict');
const { after, before, describe, it } = require('node:test');
const {
  startWorld, freshUser, serviceApi, screenshot, signOut, SERVICE_ORIGIN,
} = require('./harness');
const { openApp, expectSignInScreen, expectMainLayout, login } = require('./signInPage');

// Far from UTC, so that the local day of a time often differs from its UTC day.
const TIME_ZONE = 'Pacific/Kiritimati';
const TIMEOUT = 15000;

let world;
let browser;
let page;
before(async () => {
  world = await startWorld();
  browser = await world.openBrowser({ timezoneId: TIME_ZONE });
  page = browser.page;
});
after(async () => {
  await browser?.close();
  await world?.stop();
});

// The service as another signed-in client sees it.
async function asUser(token, method, apiPath, body) {
  const res = await fetch(`${SERVICE_ORIGIN}/api${apiPath}`, {
    method,
    headers: { 'content-type': 'application/json', authorization: `Bearer ${token}` },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await res.text();
  return { status: res.status, body: text ? JSON.parse(text) : null };
}

async function registered(prefix) {
  const user = freshUser(prefix);
  const answer = await serviceApi('POST', '/auth/register', user);
  assert.equal(answer.status, 201);
  return { ...user, id: answer.body.user.id, token: answer.body.accessToken };
}

const dialog = () => page.getByRole('dialog', { name: 'Настройки' });
const section = (label) => dialog().getByRole('button', { name: label, exact: true });
const editButton = (what) => dialog().getByRole('button', { name: `Изменить: ${what}`, exact: true });
const editor = (what) => dialog().getByRole('textbox', { name: what, exact: true });
const errorLine = () => dialog().locator('.profile-error');

async function openSettings() {
  if (!(await dialog().isVisible())) await page.getByTitle('Профиль', { exact: true }).click();
  await dialog().waitFor({ timeout: TIMEOUT });
}

async function waitUntil(what, condition) {
  const deadline = Date.now() + TIMEOUT;
  for (;;) {
    const value = await condition();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

function pageProblems() {
  return browser.problems.filter((p) => !p.startsWith('console: Failed to load resource'));
}

describe('settings', () => {
  let anna;
  let boris;
  let annaNow; // anna's username after her change

  it('edits the profile against the service and shows every refusal in Russian', async () => {
    anna = await registered('anna');
    boris = await registered('boris');
    const request = await asUser(boris.token, 'POST', '/friends/requests', { username: anna.username });
    assert.equal(request.status < 300, true);
    const incoming = await asUser(anna.token, 'GET', '/friends/requests');
    assert.equal((await asUser(anna.token, 'POST', `/friends/requests/${incoming.body.incoming[0].id}/accept`)).status < 300, true);

    await openApp(page);
    await expectSignInScreen(page);
    await login(page, anna.username, anna.password);
    await expectMainLayout(page);
    assert.equal((await page.getByTitle('Профиль', { exact: true }).innerText()).trim(), anna.username[0]);

    await openSettings();
    assert.equal(await section('Мой профиль').getAttribute('aria-current'), 'page');
    const panel = await dialog().boundingBox();
    assert.deepEqual([Math.round(panel.width), Math.round(panel.height)], [720, 480]);
    await dialog().getByText(`@${anna.username}`, { exact: true }).waitFor();
    await dialog().getByText('Ничего не указано', { exact: true }).waitFor();

    // The display name, sent trimmed: the header, the rail badge's letter and a friend's list follow.
    await editButton('Отображаемое имя').click();
    const nameField = editor('Отображаемое имя');
    assert.equal(await nameField.evaluate((el) => el === document.activeElement), true, 'the editor takes the focus');
    assert.equal(await nameField.inputValue(), anna.username);
    await nameField.fill('  Жанна Д  ');
    await nameField.press('Enter');
    await dialog().locator('.profile-name', { hasText: 'Жанна Д' }).waitFor({ timeout: TIMEOUT });
    assert.equal(await nameField.count(), 0, 'the editor closed');
    await waitUntil('the rail badge letter', async () => (await page.getByTitle('Профиль', { exact: true }).innerText()).trim() === 'Ж');
    const borisFriends = await asUser(boris.token, 'GET', '/friends');
    assert.equal(borisFriends.body.find((f) => f.id === anna.id).displayName, 'Жанна Д', 'the friend loads the new name');

    // A username another user has.
    await editButton('Имя пользователя').click();
    await editor('Имя пользователя').fill(boris.username);
    await editor('Имя пользователя').press('Enter');
    await errorLine().getByText('Это имя уже занято', { exact: true }).waitFor({ timeout: TIMEOUT });
    assert.equal(await editor('Имя пользователя').inputValue(), boris.username, 'the draft stays');
    await editor('Имя пользователя').press('Escape');
    assert.equal(await editor('Имя пользователя').count(), 0);
    assert.equal(await errorLine().innerText(), 'Это имя уже занято', 'Escape keeps the error line');

    // Capitals turn small as typed; the first change goes through, the second meets the cooldown
    // with the day the service named, in the page's local zone.
    const renamed = `${anna.username}.x`;
    annaNow = renamed;
    await editButton('Имя пользователя').click();
    assert.equal(await errorLine().count(), 0, 'a new edit removes the error line');
    await editor('Имя пользователя').fill('');
    await editor('Имя пользователя').pressSequentially(` ${renamed.toUpperCase()} `);
    assert.equal(await editor('Имя пользователя').inputValue(), ` ${renamed} `);
    await editor('Имя пользователя').press('Enter');
    await dialog().getByText(`@${renamed}`, { exact: true }).waitFor({ timeout: TIMEOUT });

    await editButton('Имя пользователя').click();
    await editor('Имя пользователя').fill(`${renamed}2`);
    const [refusal] = await Promise.all([
      page.waitForResponse((res) => res.url().endsWith('/api/users/me/username')),
      editor('Имя пользователя').press('Enter'),
    ]);
    assert.equal(refusal.status(), 409);
    const { code, nextAllowedAt } = await refusal.json();
    assert.equal(code, 'USERNAME_CHANGE_COOLDOWN');
    const localDay = new Intl.DateTimeFormat('ru-RU', { timeZone: TIME_ZONE, day: '2-digit', month: '2-digit', year: 'numeric' })
      .format(new Date(nextAllowedAt));
    await errorLine().getByText(`Менять имя можно раз в 14 дней. Следующая попытка: ${localDay}`, { exact: true })
      .waitFor({ timeout: TIMEOUT });
    await dialog().getByRole('button', { name: 'Отмена', exact: true }).click();

    // "О себе": set, then cleared again.
    await editButton('О себе').click();
    await editor('О себе').fill('По вечерам на связи');
    await dialog().getByRole('button', { name: 'Сохранить', exact: true }).click();
    await dialog().getByText('По вечерам на связи', { exact: true }).waitFor({ timeout: TIMEOUT });
    await editButton('О себе').click();
    await editor('О себе').fill('');
    await editor('О себе').press('Enter');
    await dialog().getByText('Ничего не указано', { exact: true }).waitFor({ timeout: TIMEOUT });

    // The dimming layer closes the dialog; it opens again on the profile.
    // Outside the desktop program the about page has no update service: the check changes nothing.
    await section('О программе').click();
    const checkButton = dialog().getByRole('button', { name: 'Проверить обновления', exact: true });
    await checkButton.click();
    assert.equal(await dialog().locator('.about-status').textContent(), 'У вас последняя версия');
    assert.equal(await checkButton.isEnabled(), true);
    await page.mouse.click(8, 8);
    await dialog().waitFor({ state: 'detached' });
    await openSettings();
    assert.equal(await section('Мой профиль').getAttribute('aria-current'), 'page');
    assert.deepEqual(pageProblems(), []);
  });

  it('keeps the light theme across a reload', async () => {
    await openSettings();
    await section('Внешний вид').click();
    assert.equal(await page.evaluate(() => document.documentElement.classList.contains('dark')), true, 'dark comes first');
    await dialog().getByRole('button', { name: 'Светлая' }).click();
    assert.equal(await page.evaluate(() => document.documentElement.classList.contains('dark')), false, 'at once');
    assert.equal(await page.evaluate(() => getComputedStyle(document.body).backgroundColor), 'rgb(245, 246, 248)');
    await page.reload();
    await expectMainLayout(page);
    assert.equal(await page.evaluate(() => document.documentElement.classList.contains('dark')), false);
    assert.equal(await dialog().count(), 0, 'whether the dialog was open is not kept');
    await openSettings();
    await section('Внешний вид').click();
    assert.equal(await dialog().getByRole('button', { name: 'Светлая' }).getAttribute('aria-pressed'), 'true');
  });

  it('signs out from the dialog, and the next user sees nothing of the first', async () => {
    await signOut(page);
    await expectSignInScreen(page);
    assert.equal(await page.evaluate(() => localStorage.getItem('tovik-refresh')), null);

    await login(page, boris.username, boris.password);
    await expectMainLayout(page);
    await dialog().waitFor({ timeout: TIMEOUT });
    assert.equal(await section('Мой профиль').getAttribute('aria-current'), 'page', 'open again, on the profile');
    await dialog().getByText(`@${boris.username}`, { exact: true }).waitFor();
    // anna is boris's friend, so the sidebar lists her; the dialog and the rest show nothing of hers.
    const inDialog = await dialog().innerText();
    for (const trace of ['Жанна', anna.username, anna.email]) {
      assert.equal(inDialog.includes(trace), false, `"${trace}" is still shown in the dialog`);
    }
    assert.equal((await page.locator('body').innerText()).includes(anna.email), false, 'her e-mail is gone');
    assert.deepEqual(pageProblems(), []);
  });

  it('draws every section in both themes', async () => {
    await openSettings();
    for (const theme of ['light', 'dark']) {
      await section('Внешний вид').click();
      await dialog().getByRole('button', { name: theme === 'light' ? 'Светлая' : 'Тёмная' }).click();
      for (const [id, label] of [
        ['profile', 'Мой профиль'], ['settings', 'Настройки'], ['appearance', 'Внешний вид'],
        ['notifications', 'Уведомления'], ['privacy', 'Конфиденциальность'], ['hotkeys', 'Горячие клавиши'],
        ['language', 'Язык'], ['about', 'О программе'],
      ]) {
        await section(label).click();
        assert.equal(await section(label).getAttribute('aria-current'), 'page');
        await screenshot(page, `settings-${id}-${theme}`);
      }
      // The profile with an editor open and a refusal under "О себе".
      await section('Мой профиль').click();
      await editButton('Имя пользователя').click();
      await editor('Имя пользователя').fill(annaNow);
      await editor('Имя пользователя').press('Enter');
      await errorLine().waitFor({ timeout: TIMEOUT });
      await screenshot(page, `settings-profile-editing-${theme}`);
      await editor('Имя пользователя').press('Escape');
    }
    const nav = await dialog().locator('.settings-nav').boundingBox();
    assert.equal(Math.round(nav.width), 224);
    assert.deepEqual(pageProblems(), []);
  });
});
