'use strict';
// Friends and spaces between two people, each in a browser of their own, against the reference
// service: friend requests arriving live, presence, spaces with channels and invite codes, the
// error texts, what the next person at the same computer sees after a sign-out, and pictures of
// the sidebar and the dialogs in both themes, each checked for accessibility.

const assert = require('node:assert/strict');
const { after, before, describe, it } = require('node:test');
const {
  APP_ORIGIN, startWorld, freshUser, serviceApi, serviceControl, signOut, recordApiRequests,
} = require('./harness');
const { checkedScreenshot } = require('./accessibility');
const { openApp, expectSignInScreen, expectMainLayout, register, login } = require('./signInPage');

const TIMEOUT = 15000;

let world;
let annaBrowser;
let borisBrowser;
const anna = freshUser('anna');
const boris = freshUser('boris');
let annaPage;
let borisPage;

// Polls `probe` until it returns something truthy.
async function waitFor(what, probe, timeout = TIMEOUT) {
  const deadline = Date.now() + timeout;
  for (;;) {
    const value = await probe();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

const friendRow = (page, name) => page.locator('.friend-row', { hasText: name });
const spaceBlock = (page, name) => page.locator('.space-block', { hasText: name });
const dialog = (page) => page.getByRole('dialog');

async function textOf(locator) {
  return (await locator.count()) ? (await locator.first().textContent()).trim() : null;
}

async function expectPresence(page, name, caption) {
  await waitFor(`${name} shown as ${caption}`, async () => (await textOf(friendRow(page, name).locator('.friend-row-presence'))) === caption);
}

async function sendFriendRequest(page, username) {
  const field = page.getByPlaceholder('Имя пользователя', { exact: true });
  if (!(await field.count())) await page.getByRole('button', { name: 'Добавить друга' }).click();
  await field.pressSequentially(username);
  await field.press('Enter');
  await waitFor('the field to empty after the request', async () => (await field.inputValue()) === '');
}

async function expectLine(page, selector, text) {
  await waitFor(`"${text}"`, async () => (await textOf(page.locator(selector))) === text);
}

// A user registered straight at the service, with an access token for its API.
async function serviceUser(prefix) {
  const user = freshUser(prefix);
  const res = await serviceApi('POST', '/auth/register', { email: user.email, username: user.username, password: user.password });
  assert.equal(res.status, 201);
  return { ...user, id: res.body.user.id, token: res.body.accessToken };
}

async function asUser(user, method, path, body) {
  const res = await fetch(`${world.service.origin}/api${path}`, {
    method,
    headers: { 'content-type': 'application/json', authorization: `Bearer ${user.token}` },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await res.text();
  return { status: res.status, body: text ? JSON.parse(text) : null };
}

// A fresh invite code of `owner` into `space`.
async function inviteTo(owner, space) {
  return (await asUser(owner, 'POST', `/spaces/${space.id}/invites`, {})).body.code;
}

async function openDialogFromRail(page, title) {
  await page.getByTitle(title, { exact: true }).click();
  await dialog(page).waitFor({ timeout: TIMEOUT });
}

async function submitDialog(page, text) {
  const field = dialog(page).locator('input');
  await field.fill(text);
  await field.press('Enter');
}

async function style(locator, ...properties) {
  return locator.first().evaluate((el, names) => {
    const s = getComputedStyle(el);
    return names.map((name) => s.getPropertyValue(name));
  }, properties);
}

before(async () => {
  world = await startWorld();
  annaBrowser = await world.openBrowser();
  borisBrowser = await world.openBrowser();
  annaPage = annaBrowser.page;
  borisPage = borisBrowser.page;
  await annaBrowser.context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: APP_ORIGIN });
  for (const [page, user] of [[annaPage, anna], [borisPage, boris]]) {
    await openApp(page);
    await expectSignInScreen(page);
    await register(page, user);
    await expectMainLayout(page);
  }
});

after(async () => {
  const problems = [...(annaBrowser?.problems ?? []), ...(borisBrowser?.problems ?? [])]
    .filter((p) => !p.startsWith('console: Failed to load resource'));
  await annaBrowser?.close();
  await borisBrowser?.close();
  await world?.stop();
  assert.deepEqual(problems, [], 'the pages reported errors');
});

describe('friends and spaces', () => {
  it('makes two people friends live, shows their presence, and names refused requests', async () => {
    await annaPage.getByText('Пока никого. Добавьте друга по имени пользователя.', { exact: true }).waitFor();
    // Capitals typed turn small; the request arrives at boris without a reload.
    await sendFriendRequest(annaPage, boris.username.toUpperCase());
    await expectLine(annaPage, '.add-friend-notice', 'Заявка отправлена');
    await borisPage.getByText('Заявки в друзья', { exact: true }).waitFor({ timeout: TIMEOUT });
    const request = borisPage.locator('.friend-request', { hasText: anna.username });
    await request.getByTitle('Принять', { exact: true }).click();

    // Both sides list each other with a direct-message row, online.
    await expectPresence(annaPage, boris.username, 'Online');
    await expectPresence(borisPage, anna.username, 'Online');
    assert.equal(await borisPage.getByText('Заявки в друзья', { exact: true }).count(), 0);
    assert.equal(await friendRow(annaPage, boris.username).isDisabled(), false, 'the direct-message channel exists');
    await friendRow(annaPage, boris.username).click();
    await waitFor('the row to be active', () => friendRow(annaPage, boris.username).evaluate((el) => el.classList.contains('is-active')));

    // Boris leaves and comes back: anna's row follows.
    await signOut(borisPage);
    await expectSignInScreen(borisPage);
    await expectPresence(annaPage, boris.username, 'Offline');
    await login(borisPage, boris.username, boris.password);
    await expectMainLayout(borisPage);
    assert.equal(await borisPage.getByRole('dialog', { name: 'Настройки' }).count(), 0,
      'the settings he signed out from went with his period');
    await expectPresence(annaPage, boris.username, 'Online');

    await sendFriendRequest(annaPage, 'nobody-here-at-all');
    await expectLine(annaPage, '.add-friend-error', 'Пользователь не найден');
    await sendFriendRequest(annaPage, anna.username);
    await expectLine(annaPage, '.add-friend-error', 'Нельзя добавить самого себя');
    await annaPage.getByRole('button', { name: 'Закрыть', exact: true }).click();
  });

  it('builds a space with channels, hands over an invite code, and names refused codes', async () => {
    await openDialogFromRail(annaPage, 'Создать пространство');
    await submitDialog(annaPage, '  Клуб  ');
    await dialog(annaPage).waitFor({ state: 'detached', timeout: TIMEOUT });
    const club = spaceBlock(annaPage, 'Клуб');
    await club.waitFor({ timeout: TIMEOUT });

    for (const [name, type] of [['новости', 'Текстовый'], ['болталка', 'Голосовой']]) {
      await club.getByTitle('Создать канал', { exact: true }).click();
      await dialog(annaPage).getByText('Новый канал', { exact: true }).waitFor();
      if (type === 'Голосовой') {
        // The name typed, the type chosen with the mouse: Enter, with the focus on that button, creates it.
        await dialog(annaPage).locator('input').fill(name);
        await dialog(annaPage).getByRole('button', { name: 'Голосовой' }).click();
        await annaPage.keyboard.press('Enter');
      } else {
        await submitDialog(annaPage, name);
      }
      await club.locator('.channel-row', { hasText: name }).waitFor({ timeout: TIMEOUT });
    }
    const voiceRow = club.locator('.channel-row', { hasText: 'болталка' });
    assert.equal(await voiceRow.locator('path[d^="M11 5L6 9"]').count(), 1, 'a voice channel shows the speaker');

    // First press makes the code, the second copies it.
    const invite = club.locator('.invite-button');
    await invite.click();
    const code = await waitFor('the code on the button', async () => {
      const label = await textOf(invite);
      return label && label !== 'Пригласить' ? label : null;
    });
    assert.equal(await invite.getAttribute('title'), 'Скопировать код и ссылку');
    await invite.click();
    await waitFor('the check mark', () => invite.evaluate((el) => el.classList.contains('is-copied')));
    assert.equal(await annaPage.evaluate(() => navigator.clipboard.readText()), `${code}\ntovik://invite/${code}`);
    await waitFor('the check mark to go after two seconds', async () => !(await invite.evaluate((el) => el.classList.contains('is-copied'))));

    // Boris joins with the code typed with spaces around it: he lands in the space's first text
    // channel, and the sidebar says so at the space for a few seconds.
    await openDialogFromRail(borisPage, 'Войти по приглашению');
    await submitDialog(borisPage, `  ${code}  `);
    await dialog(borisPage).waitFor({ state: 'detached', timeout: TIMEOUT });
    const borisClub = spaceBlock(borisPage, 'Клуб');
    await borisClub.locator('.channel-row', { hasText: 'болталка' }).waitFor({ timeout: TIMEOUT });
    await waitFor('the first text channel open', () => borisClub.locator('.channel-row', { hasText: 'общий' })
      .evaluate((el) => el.classList.contains('is-active')));
    const joinedNotice = borisClub.getByText('Вы присоединились к пространству', { exact: true });
    await joinedNotice.waitFor({ timeout: TIMEOUT });
    assert.equal(await borisPage.locator('.add-friend-notice').count(), 0);
    await joinedNotice.waitFor({ state: 'detached', timeout: TIMEOUT });

    // The same code again: he is in that space already.
    await openDialogFromRail(borisPage, 'Войти по приглашению');
    await submitDialog(borisPage, code);
    await expectLine(borisPage, '.space-dialog-error', 'Вы уже в этом пространстве');
    await borisPage.getByTitle('Закрыть', { exact: true }).click();

    // A channel anna adds now reaches boris at once.
    await club.getByTitle('Создать канал', { exact: true }).click();
    await submitDialog(annaPage, 'объявления');
    await spaceBlock(borisPage, 'Клуб').locator('.channel-row', { hasText: 'объявления' }).waitFor({ timeout: TIMEOUT });

    // Refused codes, set up by a third person straight at the service.
    const vera = await serviceUser('vera');
    const gleb = await serviceUser('gleb');
    const veraSpace = (await asUser(vera, 'POST', '/spaces', { name: 'Верино' })).body;
    const usedUp = (await asUser(vera, 'POST', `/spaces/${veraSpace.id}/invites`, { maxUses: 1 })).body.code;
    assert.equal((await asUser(gleb, 'POST', `/invites/${usedUp}/accept`, {})).status, 200);
    const expiring = (await asUser(vera, 'POST', `/spaces/${veraSpace.id}/invites`, { expiresInSeconds: 60 })).body.code;
    await serviceControl('/clock', { advanceMs: 61_000 });

    await openDialogFromRail(borisPage, 'Войти по приглашению');
    for (const [typed, text] of [['NOSUCH99', 'Приглашение не найдено'], [expiring, 'Срок приглашения истёк'],
      [usedUp, 'Приглашение исчерпано']]) {
      await submitDialog(borisPage, typed);
      await expectLine(borisPage, '.space-dialog-error', text);
    }
    // Escape closes it, and so does the backdrop.
    await borisPage.keyboard.press('Escape');
    await dialog(borisPage).waitFor({ state: 'detached' });
    await openDialogFromRail(borisPage, 'Войти по приглашению');
    await borisPage.mouse.click(10, 10);
    await dialog(borisPage).waitFor({ state: 'detached' });
  });

  it('draws the sidebar and the dialogs as designed, in both themes', async () => {
    // A second space, a pending request and a third friend for anna.
    await openDialogFromRail(annaPage, 'Создать пространство');
    await submitDialog(annaPage, 'Только Анна');
    await spaceBlock(annaPage, 'Только Анна').waitFor({ timeout: TIMEOUT });
    const dina = await serviceUser('dina');
    await asUser(dina, 'POST', '/friends/requests', { username: anna.username });
    await annaPage.getByText('Заявки в друзья', { exact: true }).waitFor({ timeout: TIMEOUT });
    // Dina's spaces: anna is in the first already, and joins one more in each theme.
    const dinaSpaces = [];
    for (const [name, channel] of [['Дачный', 'грядки'], ['Читальня', 'обсуждение'], ['Походы', 'маршруты']]) {
      const space = (await asUser(dina, 'POST', '/spaces', { name })).body;
      await asUser(dina, 'POST', `/spaces/${space.id}/channels`, { name: channel, type: 'TEXT' });
      dinaSpaces.push(space);
    }
    const annaAtService = (await serviceApi('POST', '/auth/login', { identifier: anna.username, password: anna.password })).body;
    const annaApi = { token: annaAtService.accessToken };
    assert.equal((await asUser(annaApi, 'POST', `/invites/${await inviteTo(dina, dinaSpaces[0])}/accept`, {})).status, 200);

    const palettes = {
      light: { surface: 'rgb(255, 255, 255)', border: 'rgb(227, 229, 234)', text: 'rgb(28, 29, 33)', accent: 'rgb(34, 92, 219)' },
      dark: { surface: 'rgb(23, 24, 31)', border: 'rgb(38, 39, 47)', text: 'rgb(232, 233, 237)', accent: 'rgb(109, 74, 255)' },
    };
    for (const theme of ['light', 'dark']) {
      await annaPage.evaluate((t) => localStorage.setItem('tovik-ui', JSON.stringify({ state: { theme: t }, version: 0 })), theme);
      await annaPage.reload();
      await expectMainLayout(annaPage);
      await spaceBlock(annaPage, 'Только Анна').waitFor({ timeout: TIMEOUT });
      await spaceBlock(annaPage, 'Дачный').waitFor({ timeout: TIMEOUT });
      await annaPage.getByText('Заявки в друзья', { exact: true }).waitFor({ timeout: TIMEOUT });
      const colours = palettes[theme];

      const sidebar = annaPage.locator('.sidebar');
      const frame = await sidebar.boundingBox();
      assert.deepEqual([frame.x, frame.width, frame.height], [56, 240, annaPage.viewportSize().height]);
      assert.deepEqual(await style(sidebar, 'background-color', 'border-right-color', 'border-right-width'),
        [colours.surface, colours.border, '1px']);
      const tiles = await annaPage.locator('.space-block', { hasText: 'Клуб' }).locator('.channel-tile').evaluateAll((els) => els.map((el) => {
        const r = el.getBoundingClientRect();
        return [r.width, r.height, getComputedStyle(el).backgroundColor];
      }));
      assert.equal(tiles.length, 5);
      assert.deepEqual(tiles.map(([w, h]) => [w, h]), Array(5).fill([20, 20]));
      assert.equal(tiles[4][2], tiles[0][2], 'the fifth channel takes the first colour again');
      assert.equal(new Set(tiles.slice(0, 4).map((t) => t[2])).size, 4);
      const row = friendRow(annaPage, boris.username);
      assert.deepEqual(await style(row.locator('.friend-row-name'), 'font-size', 'color'), ['14px', colours.text]);
      assert.equal((await row.locator('.avatar').boundingBox()).width, 32);
      assert.deepEqual(await style(annaPage.locator('.section-caption'), 'font-size', 'text-transform'), ['12px', 'uppercase']);
      await checkedScreenshot(annaPage, `sidebar-${theme}`);

      await openDialogFromRail(annaPage, 'Создать пространство');
      const panel = await annaPage.locator('.dialog-card').boundingBox();
      assert.equal(panel.width, 340);
      assert.deepEqual(await style(annaPage.locator('.dimming-layer'), 'background-color'), ['rgba(0, 0, 0, 0.5)']);
      assert.equal(await annaPage.evaluate(() => document.activeElement?.placeholder), 'Название', 'the field has the focus');
      assert.equal(await annaPage.locator('.space-dialog-submit').isDisabled(), true);
      await checkedScreenshot(annaPage, `dialog-create-space-${theme}`);
      await annaPage.getByTitle('Закрыть', { exact: true }).click();

      await openDialogFromRail(annaPage, 'Войти по приглашению');
      await submitDialog(annaPage, 'NOSUCH99');
      await expectLine(annaPage, '.space-dialog-error', 'Приглашение не найдено');
      await checkedScreenshot(annaPage, `dialog-join-space-error-${theme}`);
      await submitDialog(annaPage, await inviteTo(dina, dinaSpaces[0]));
      await expectLine(annaPage, '.space-dialog-error', 'Вы уже в этом пространстве');
      await checkedScreenshot(annaPage, `dialog-join-space-already-${theme}`);
      await annaPage.getByTitle('Закрыть', { exact: true }).click();

      // A space joined: its first text channel open, the notice at the space in the sidebar.
      const joinedSpace = dinaSpaces[theme === 'light' ? 1 : 2];
      await openDialogFromRail(annaPage, 'Войти по приглашению');
      await submitDialog(annaPage, await inviteTo(dina, joinedSpace));
      const joinedBlock = spaceBlock(annaPage, joinedSpace.name);
      await joinedBlock.getByText('Вы присоединились к пространству', { exact: true }).waitFor({ timeout: TIMEOUT });
      await waitFor('the joined space in view', async () => {
        const [block, view] = [await joinedBlock.boundingBox(), await annaPage.locator('.sidebar-scroll').boundingBox()];
        return block.y >= view.y && block.y + block.height <= view.y + view.height + 1;
      });
      await waitFor('its first text channel open', () => joinedBlock.locator('.channel-row', { hasText: 'общий' })
        .evaluate((el) => el.classList.contains('is-active')));
      await checkedScreenshot(annaPage, `sidebar-space-joined-${theme}`);

      await spaceBlock(annaPage, 'Клуб').getByTitle('Создать канал', { exact: true }).click();
      await dialog(annaPage).getByRole('button', { name: 'Голосовой' }).click();
      const chosen = dialog(annaPage).locator('.channel-type-button.is-selected');
      // Colours fade in over a short transition: read the settled value.
      await waitFor('the chosen type framed in the accent colour',
        async () => (await style(chosen, 'border-top-color'))[0] === colours.accent);
      await checkedScreenshot(annaPage, `dialog-create-channel-${theme}`);
      await annaPage.getByTitle('Закрыть', { exact: true }).click();
    }
  });

  it('lets a space\'s name use two lines beside its buttons, and gives every cut name its whole text as a tooltip', async () => {
    await openDialogFromRail(annaPage, 'Создать пространство');
    await submitDialog(annaPage, 'Книжный клуб');
    const books = spaceBlock(annaPage, 'Книжный клуб');
    await books.waitFor({ timeout: TIMEOUT });
    const name = books.locator('.space-name');
    assert.equal(await name.getAttribute('title'), 'Книжный клуб');
    assert.ok(await name.evaluate((el) => el.scrollHeight <= el.clientHeight && el.scrollWidth <= el.clientWidth),
      'the whole name is shown');

    // A name too long for any row: cut, and whole in its tooltip.
    const long = 'Клуб любителей длинных названий и медленного чтения';
    await openDialogFromRail(annaPage, 'Создать пространство');
    await submitDialog(annaPage, long);
    const block = spaceBlock(annaPage, long);
    await block.waitFor({ timeout: TIMEOUT });
    assert.equal(await block.locator('.space-name').getAttribute('title'), long);
    await checkedScreenshot(annaPage, 'sidebar-long-space-names');
    for (const row of await annaPage.locator('.friend-row-name, .channel-row-name').all()) {
      assert.equal(await row.getAttribute('title'), await row.textContent());
    }
  });

  it('shows nothing of anna to boris when he signs in on her computer', async () => {
    const gleb = await serviceUser('gleb');
    await asUser(gleb, 'POST', '/friends/requests', { username: anna.username });
    await annaPage.locator('.friend-request', { hasText: gleb.username }).getByTitle('Принять', { exact: true }).click();
    await friendRow(annaPage, gleb.username).waitFor({ timeout: TIMEOUT });

    await signOut(annaPage);
    await expectSignInScreen(annaPage);
    // Boris's own lists cannot be fetched at first: whatever shows then is left from before.
    for (let i = 0; i < 2; i += 1) await serviceControl('/next-response', { path: '/api/spaces', status: 500 });
    const requests = recordApiRequests(annaPage);
    await login(annaPage, boris.username, boris.password);
    await expectMainLayout(annaPage);
    await waitFor('both reads of the spaces', () => requests.filter((r) => r.path === '/spaces').length >= 2);
    await annaPage.waitForTimeout(300);
    for (const leftover of [gleb.username, 'Только Анна', 'Заявки в друзья', 'Клуб']) {
      assert.equal(await annaPage.getByText(leftover).count(), 0, `"${leftover}" of anna is still shown`);
    }
    // Lists that could not be read are not said to be empty.
    assert.equal(await annaPage.getByText('Пока никого. Добавьте друга по имени пользователя.', { exact: true }).count(), 0);
  });
});
