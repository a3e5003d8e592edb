'use strict';
// The settings dialog of the real WebAssembly build in Chromium against the reference service:
// profile edits with the service's refusals and the lengths it takes, the theme kept across a
// reload, sign-out from the dialog, the close button kept in its corner, and pictures of every
// section in both themes. One service and one browser for the suite.

const assert = require('node:assert/strict');
const { after, before, describe, it } = require('node:test');
const {
  startWorld, freshUser, serviceApi, signOut, recordApiRequests, SERVICE_ORIGIN,
} = require('./harness');
const { checkedScreenshot } = require('./accessibility');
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
const lengthLine = () => dialog().locator('.profile-field-error');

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

    // A length the service refuses is not sent: the rule shows under the field until it is kept.
    const requests = recordApiRequests(page);
    const profileSaves = () => requests.filter((r) => r.method === 'PATCH' && r.path === '/users/me').length;
    const savesBefore = profileSaves();
    await editButton('Отображаемое имя').click();
    for (const typed of ['   ', 'ж'.repeat(65)]) {
      await nameField.fill(typed);
      await nameField.press('Enter');
      await lengthLine().getByText('От 1 до 64 символов', { exact: true }).waitFor({ timeout: TIMEOUT });
    }
    const line = await lengthLine().boundingBox();
    const field = await nameField.boundingBox();
    assert.ok(line.y >= field.y + field.height && line.y - (field.y + field.height) <= 8, 'right under the field being edited');
    assert.equal(await errorLine().count(), 0, 'not the line under "О себе"');
    await nameField.press('Backspace');
    await lengthLine().waitFor({ state: 'detached', timeout: TIMEOUT });
    await nameField.press('Escape');
    await editButton('О себе').click();
    await editor('О себе').fill('я'.repeat(191));
    await editor('О себе').press('Enter');
    await lengthLine().getByText('До 190 символов', { exact: true }).waitFor({ timeout: TIMEOUT });
    await editor('О себе').press('Escape');
    assert.equal(profileSaves(), savesBefore, 'nothing was sent');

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

  it('signs out from the dialog, which closes with a half-edited field, and the next user sees nothing of the first', async () => {
    await openSettings();
    await section('Мой профиль').click();
    await editButton('Отображаемое имя').click();
    await editor('Отображаемое имя').fill('Жанна недописанная');
    await signOut(page);
    await expectSignInScreen(page);
    assert.equal(await page.evaluate(() => localStorage.getItem('tovik-refresh')), null);

    await login(page, boris.username, boris.password);
    await expectMainLayout(page);
    assert.equal(await dialog().count(), 0, 'the next person finds the dialog closed');
    await openSettings();
    assert.equal(await editor('Отображаемое имя').count(), 0, 'no editor left open');
    await dialog().getByText(`@${boris.username}`, { exact: true }).waitFor();
    // anna is boris's friend, so the sidebar lists her; the dialog and the rest show nothing of hers.
    const inDialog = await dialog().innerText();
    for (const trace of ['Жанна', anna.username, anna.email]) {
      assert.equal(inDialog.includes(trace), false, `"${trace}" is still shown in the dialog`);
    }
    assert.equal((await page.locator('body').innerText()).includes(anna.email), false, 'her e-mail is gone');
    assert.deepEqual(pageProblems(), []);
  });

  it('keeps the close button in its corner while the profile scrolls, clear of a long name', async () => {
    await openSettings();
    const long = 'Александра-Виктория Константиновна Преображенская-Воскресенская';
    await editButton('Отображаемое имя').click();
    await editor('Отображаемое имя').fill(long);
    await editor('Отображаемое имя').press('Enter');
    const name = dialog().locator('.profile-name');
    await name.getByText(long, { exact: true }).waitFor({ timeout: TIMEOUT });
    assert.equal(await name.getAttribute('title'), long, 'the whole name as a tooltip');
    assert.equal(await name.evaluate((el) => el.scrollWidth > el.clientWidth), true, 'the name is cut');

    const close = dialog().getByRole('button', { name: 'Закрыть', exact: true });
    const corner = await close.boundingBox();
    const content = dialog().locator('.settings-content');
    const area = await content.boundingBox();
    assert.deepEqual([Math.round(area.x + area.width - corner.x - corner.width), Math.round(corner.y - area.y)], [16, 16],
      'in the content area\'s corner');
    const shown = await name.boundingBox();
    assert.ok(shown.x + shown.width <= corner.x - 8, 'the cut name ends before the close button');

    const scrolled = await content.evaluate((el) => { el.scrollTop = el.scrollHeight; return el.scrollTop; });
    assert.ok(scrolled > 0, 'the profile is taller than the panel');
    assert.deepEqual(await close.boundingBox(), corner, 'the close button stays where it was');
    await close.click();
    await dialog().waitFor({ state: 'detached' });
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
        await checkedScreenshot(page, `settings-${id}-${theme}`);
      }
      // The profile with its long name cut by the close button, and scrolled to its end.
      await section('Мой профиль').click();
      await checkedScreenshot(page, `settings-profile-long-name-${theme}`);
      await dialog().locator('.settings-content').evaluate((el) => { el.scrollTop = el.scrollHeight; });
      await checkedScreenshot(page, `settings-profile-scrolled-${theme}`);
      await dialog().locator('.settings-content').evaluate((el) => { el.scrollTop = 0; });
      // A display name too long, held back with the rule under the field.
      await editButton('Отображаемое имя').click();
      await editor('Отображаемое имя').fill('ж'.repeat(65));
      await editor('Отображаемое имя').press('Enter');
      await lengthLine().waitFor({ timeout: TIMEOUT });
      await checkedScreenshot(page, `settings-profile-length-${theme}`);
      await editor('Отображаемое имя').press('Escape');
      // The profile with an editor open and a refusal under "О себе".
      await editButton('Имя пользователя').click();
      await editor('Имя пользователя').fill(annaNow);
      await editor('Имя пользователя').press('Enter');
      await errorLine().waitFor({ timeout: TIMEOUT });
      await checkedScreenshot(page, `settings-profile-editing-${theme}`);
      await editor('Имя пользователя').press('Escape');
    }
    const nav = await dialog().locator('.settings-nav').boundingBox();
    assert.equal(Math.round(nav.width), 224);
    assert.deepEqual(pageProblems(), []);
  });
});
