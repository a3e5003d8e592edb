'use strict';
// Two friends talk in their direct-message conversation: two pages of the real WebAssembly build
// in Chromium against the reference service (kept on disk, so that it can be killed and started
// again mid-suite).

const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { after, before, describe, it } = require('node:test');
const {
  SCREENSHOTS, startService, startStaticServer, openBrowser, recordApiRequests, screenshot, serviceControl, freshUser, apiAs,
} = require('./harness');
const { openApp, expectMainLayout, login } = require('./signInPage');

const TIMEOUT = 15000;
// A failed send shows once its acknowledgement limit (10 s) has run out.
const ACK_LIMIT = 10000;

let dataDir;
let service;
let files;
let anna;
let boris;

// Registers a user with this display name; the page is opened and signed in later.
async function account(prefix, displayName) {
  const user = freshUser(prefix);
  const auth = await apiAs(null, 'POST', '/auth/register', user);
  await apiAs(auth.accessToken, 'PATCH', '/users/me', { displayName });
  return { ...user, id: auth.user.id, token: auth.accessToken, displayName };
}

// One person: a browser of their own, signed in, with every message:send frame counted.
async function person(user, options) {
  const browser = await openBrowser(files.port, options);
  const { page } = browser;
  const sends = [];
  page.on('websocket', (ws) => ws.on('framesent', ({ payload }) => {
    if (typeof payload === 'string' && payload.includes('"message:send"')) sends.push(payload);
  }));
  await openApp(page);
  await login(page, user.username, user.password);
  await expectMainLayout(page);
  return { ...user, browser, page, sends };
}

function conversation(page) {
  return {
    field: page.getByPlaceholder('Написать сообщение...', { exact: true }),
    subtitle: page.locator('.header-subtitle'),
    bubbles: page.locator('.message-row'),
    bubble: (text) => page.locator('.message-row', { has: page.locator('.message-text', { hasText: text }) }),
    stickerButton: page.getByTitle('Стикеры', { exact: true }),
    picker: page.locator('.sticker-picker'),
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

// The texts of the listed messages, top to bottom.
function listedTexts(page) {
  return page.locator('.message-text').allTextContents();
}

// Sends `text` until one try is confirmed; each failed try is discarded first.
async function sendUntilConfirmed(page, view, text) {
  await waitUntil(async () => {
    await send(page, text);
    const attempt = view.bubble(text).last();
    await attempt.locator('.message-body:not(.is-sending)').waitFor({ timeout: ACK_LIMIT + TIMEOUT });
    if (!(await attempt.locator('.is-failed').count())) return true;
    await attempt.getByText('Удалить', { exact: true }).click();
    await view.bubble(text).locator('.is-failed').waitFor({ state: 'detached', timeout: TIMEOUT });
    return false;
  }, `"${text}" went through after the restart`, 90000);
}

async function waitUntil(condition, what, timeout = TIMEOUT) {
  const end = Date.now() + timeout;
  for (;;) {
    if (await condition()) return;
    if (Date.now() > end) throw new Error(`timed out waiting until ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

function pageProblems(who) {
  return who.browser.problems.filter((p) => !p.startsWith('console: Failed to load resource')
    && !p.includes('WebSocket connection')); // the restart below drops every socket on purpose
}

before(async () => {
  dataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'tovik-e2e-chat-'));
  service = await startService(['--data', dataDir]);
  files = await startStaticServer();
  const a = await account('anna', 'Анна');
  const b = await account('boris', 'Борис');
  // Two requests in opposite directions make the friendship at once.
  await apiAs(a.token, 'POST', '/friends/requests', { username: b.username });
  await apiAs(b.token, 'POST', '/friends/requests', { username: a.username });
  anna = await person(a);
  boris = await person(b);
  await openConversationWith(anna.page, boris);
  await openConversationWith(boris.page, anna);
});

after(async () => {
  for (const who of [anna, boris]) await who?.browser.close();
  await files?.stop();
  await service?.stop();
  if (dataDir) fs.rmSync(dataDir, { recursive: true, force: true });
});

describe('conversation', () => {
  it('shows typing live and delivers text, markup as plain text, and stickers', async () => {
    const a = conversation(anna.page);
    const b = conversation(boris.page);
    await b.subtitle.filter({ hasText: 'Online' }).waitFor({ timeout: TIMEOUT });

    // Typing shows on the other side and goes when the stop signal follows.
    await a.field.pressSequentially('Прив');
    await b.subtitle.filter({ hasText: 'печатает...' }).waitFor({ timeout: TIMEOUT });
    await b.subtitle.filter({ hasText: 'Online' }).waitFor({ timeout: TIMEOUT });
    // Without a stop the flag expires by itself five seconds after the last update.
    const raised = Date.now();
    await serviceControl('/emit', { userId: boris.id, event: 'typing:update', payload: { userId: anna.id, typing: true } });
    await b.subtitle.filter({ hasText: 'печатает...' }).waitFor({ timeout: TIMEOUT });
    await b.subtitle.filter({ hasText: 'Online' }).waitFor({ timeout: TIMEOUT });
    assert.ok(Date.now() - raised >= 4500, 'the typing flag fell back too early');

    // A message is listed at once, faded while its acknowledgement is held back, then confirmed.
    await a.field.fill('');
    await serviceControl('/next-ack', { userId: anna.id, mode: 'delay', delayMs: 1500 });
    await send(anna.page, 'Привет, Борис!');
    await a.bubble('Привет, Борис!').locator('.message-body.is-sending').waitFor({ timeout: TIMEOUT });
    assert.equal(await a.field.inputValue(), '', 'the field is emptied at once');
    await a.bubble('Привет, Борис!').locator('.message-body:not(.is-sending)').waitFor({ timeout: TIMEOUT });
    await b.bubble('Привет, Борис!').waitFor({ timeout: TIMEOUT });
    assert.equal(await a.bubbles.filter({ hasText: 'Привет, Борис!' }).count(), 1, 'the echo took no second place');
    assert.ok(await a.bubble('Привет, Борис!').locator('.message.is-own').count(), 'own messages sit on the right');

    // Markup is shown as the characters typed.
    const markup = ['<b>x</b>', '<img src=x onerror="window.__tovikInjected=1">'];
    for (const text of markup) await send(anna.page, text);
    await b.bubble(markup[1]).waitFor({ timeout: TIMEOUT });
    for (const who of [anna, boris]) {
      const texts = await listedTexts(who.page);
      assert.deepEqual(texts.slice(-2), markup);
      assert.equal(await who.page.locator('.message-text b, .message-text img').count(), 0);
      assert.equal(await who.page.evaluate(() => window.__tovikInjected), undefined);
    }

    // A sticker from the picker arrives as a 120 px picture.
    await a.stickerButton.click();
    await a.picker.waitFor({ timeout: TIMEOUT });
    assert.equal(await a.picker.locator('.sticker-cell').count(), 20);
    await anna.page.getByTitle('Привет!', { exact: true }).click();
    await a.picker.waitFor({ state: 'detached', timeout: TIMEOUT });
    const sticker = boris.page.locator('.message-row img.sticker-image[src="/stickers/privet.png"]');
    await sticker.waitFor({ timeout: TIMEOUT });
    await waitUntil(() => sticker.evaluate((img) => img.complete && img.naturalWidth > 0), 'the sticker picture loaded');
    const box = await sticker.boundingBox();
    assert.equal(Math.round(box.height), 120);
    assert.ok(box.width > 100 && box.width < 140, `the sticker keeps its aspect ratio (${box.width} px wide)`);
  });

  it('marks a message whose acknowledgement never comes, retries it once and discards another without a request', async () => {
    const a = conversation(anna.page);
    const b = conversation(boris.page);

    await serviceControl('/next-ack', { userId: anna.id, mode: 'withhold' });
    const before = anna.sends.length;
    await send(anna.page, 'Первая попытка');
    await a.bubble('Первая попытка').locator('.message-body.is-sending').waitFor({ timeout: TIMEOUT });
    await a.bubble('Первая попытка').getByText('Не отправлено', { exact: true }).waitFor({ timeout: ACK_LIMIT + TIMEOUT });
    await a.bubble('Первая попытка').getByText('Повторить', { exact: true }).click();
    await a.bubble('Первая попытка').locator('.message-body:not(.is-failed):not(.is-sending)').waitFor({ timeout: TIMEOUT });
    assert.equal(anna.sends.length - before, 2, 'one first attempt and one retry');
    const [first, retry] = anna.sends.slice(before).map((frame) => JSON.parse(frame.slice(frame.indexOf('[')))[1]);
    assert.equal(retry.clientTempId, first.clientTempId, 'the retry carries the same clientTempId');
    // The service stored it once; both sides list it once (after a reload too, below).
    await b.bubble('Первая попытка').waitFor({ timeout: TIMEOUT });
    assert.equal(await a.bubbles.filter({ hasText: 'Первая попытка' }).count(), 1);
    assert.equal(await b.bubbles.filter({ hasText: 'Первая попытка' }).count(), 1);

    await serviceControl('/next-ack', { userId: anna.id, mode: 'withhold' });
    await send(anna.page, 'Это удалим');
    await a.bubble('Это удалим').getByText('Не отправлено', { exact: true }).waitFor({ timeout: ACK_LIMIT + TIMEOUT });

    // The conversation with text, stickers, a failed message and the open picker, in both themes.
    await send(anna.page, 'Ещё один стикер:');
    await a.stickerButton.click();
    await anna.page.getByTitle('Ура!', { exact: true }).click();
    await a.stickerButton.click();
    await a.picker.waitFor({ timeout: TIMEOUT });
    await waitUntil(() => anna.page.locator('.sticker-picker img, .message-row img').evaluateAll(
      (imgs) => imgs.every((img) => img.complete && img.naturalWidth > 0)), 'every picture loaded');
    for (const theme of ['light', 'dark']) {
      for (const who of [anna, boris]) {
        await who.page.evaluate((t) => document.documentElement.classList.toggle('dark', t === 'dark'), theme);
        await screenshot(who.page, `conversation-${who === anna ? 'sender' : 'receiver'}-${theme}`);
      }
    }
    await a.picker.screenshot({ path: path.join(SCREENSHOTS, 'sticker-picker-dark.png'), animations: 'disabled' });
    for (const who of [anna, boris]) await who.page.evaluate(() => document.documentElement.classList.remove('dark'));
    await a.picker.screenshot({ path: path.join(SCREENSHOTS, 'sticker-picker-light.png'), animations: 'disabled' });
    await anna.page.keyboard.press('Escape');
    await a.picker.waitFor({ state: 'detached', timeout: TIMEOUT });

    const requests = recordApiRequests(anna.page);
    const sendsBefore = anna.sends.length;
    await a.bubble('Это удалим').getByText('Удалить', { exact: true }).click();
    await a.bubble('Это удалим').waitFor({ state: 'detached', timeout: TIMEOUT });
    await anna.page.waitForTimeout(300); // a request, if one were sent, would have left by now
    assert.deepEqual(requests, []);
    assert.equal(anna.sends.length, sendsBefore);
  });

  it('keeps a failed last message\'s actions and the notices floating at the foot clear of the composer', async () => {
    const a = conversation(anna.page);
    await serviceControl('/next-ack', { userId: anna.id, mode: 'withhold' });
    await send(anna.page, 'Не дойдёт');
    const failed = a.bubble('Не дойдёт');
    await failed.getByText('Не отправлено', { exact: true }).waitFor({ timeout: ACK_LIMIT + TIMEOUT });
    const composerTop = (await anna.page.locator('.composer').boundingBox()).y;
    // The list was at its end when the row grew: its new line of actions is in view, above the composer.
    await waitUntil(async () => {
      const retry = await failed.getByText('Повторить', { exact: true }).boundingBox();
      return retry.y + retry.height <= composerTop;
    }, '"Повторить" stood above the composer');

    // The update banner and the decline notice, as the stylesheet places them over this screen.
    const bottoms = await anna.page.evaluate(() => ['update-banner', 'decline-notice'].map((name) => {
      const probe = document.createElement('div');
      probe.className = name;
      probe.textContent = 'Tovik';
      document.body.append(probe);
      const bottom = probe.getBoundingClientRect().bottom;
      probe.remove();
      return bottom;
    }));
    for (const bottom of bottoms) assert.ok(Math.abs(bottom - (composerTop - 16)) <= 1, `a notice ends at ${bottom}, the composer starts at ${composerTop}`);

    await failed.getByText('Удалить', { exact: true }).click();
    await failed.waitFor({ state: 'detached', timeout: TIMEOUT });

    // A failed sticker's frame fits the sticker and its time; the actions wrap below.
    await serviceControl('/next-ack', { userId: anna.id, mode: 'withhold' });
    await a.stickerButton.click();
    await anna.page.getByTitle('Ура!', { exact: true }).click();
    const sticker = anna.page.locator('.message-body.is-sticker.is-failed');
    await sticker.waitFor({ timeout: ACK_LIMIT + TIMEOUT });
    await waitUntil(() => sticker.locator('img').evaluate((img) => img.complete && img.naturalWidth > 0), 'the sticker loaded');
    const frame = await sticker.boundingBox();
    const picture = await sticker.locator('img').boundingBox();
    assert.ok(frame.width - picture.width < 80, `a frame ${frame.width} px wide around a sticker of ${picture.width} px`);
    await screenshot(anna.page, 'conversation-failed-sticker');
    await sticker.getByText('Удалить', { exact: true }).click();
    await sticker.waitFor({ state: 'detached', timeout: TIMEOUT });
  });

  it('shows a friend\'s new name at once, in the sidebar and the open conversation', async () => {
    await apiAs(boris.token, 'PATCH', '/users/me', { displayName: 'Борис Петров' });
    await anna.page.locator('.header-name', { hasText: 'Борис Петров' }).waitFor({ timeout: TIMEOUT });
    await anna.page.locator('.friend-row-name', { hasText: 'Борис Петров' }).waitFor({ timeout: TIMEOUT });
    assert.equal(await anna.page.locator('.friend-row-name').getAttribute('title'), 'Борис Петров');
    await apiAs(boris.token, 'PATCH', '/users/me', { displayName: 'Борис' });
    await anna.page.locator('.header-name', { hasText: /^Борис$/ }).waitFor({ timeout: TIMEOUT });
  });

  it('comes back by itself after the service restarts and keeps the whole history in order', async () => {
    const a = conversation(anna.page);
    const b = conversation(boris.page);
    await service.stop();
    service = await startService(['--data', dataDir]);
    // Both pages reconnect on their own and join the conversation again: a new message goes through
    // from each side. A try made before its page's link is back fails ("Не отправлено"); it is
    // discarded and sent anew. Messages posted while the other side was still away are not replayed
    // live; the reload below shows them.
    await sendUntilConfirmed(anna.page, a, 'После перезапуска');
    await sendUntilConfirmed(boris.page, b, 'И обратно');
    await a.bubble('И обратно').waitFor({ timeout: TIMEOUT });

    // A reload shows the whole history in order, each message once. ("Это удалим" and "Не дойдёт"
    // reached the service before their acknowledgements were held back: only the sender's page let
    // them go.)
    const sent = await listedTexts(anna.page);
    let seen;
    for (const who of [boris, anna]) {
      await who.page.reload();
      await expectMainLayout(who.page);
      await openConversationWith(who.page, who === anna ? boris : anna);
      await conversation(who.page).bubble('И обратно').waitFor({ timeout: TIMEOUT });
      const listed = await listedTexts(who.page);
      if (seen) assert.deepEqual(listed, seen);
      seen = listed;
    }
    assert.deepEqual(seen.filter((t) => !['Это удалим', 'Не дойдёт'].includes(t)), sent);
    assert.equal(seen.filter((t) => t === 'Первая попытка').length, 1);
    for (const who of [anna, boris]) assert.deepEqual(pageProblems(who), []);
  });

  it('refreshes an access token that expired while the service was down, once, and goes on', async () => {
    // anna's page starts again and is given a token that lives three seconds.
    await serviceControl('/config', { accessTtlSeconds: 3 });
    await anna.page.reload();
    await expectMainLayout(anna.page);
    const issued = Date.now();
    await openConversationWith(anna.page, boris);
    const requests = recordApiRequests(anna.page);
    await service.stop();
    await waitUntil(() => Date.now() > issued + 4000, 'the token has expired', 10000);
    service = await startService(['--data', dataDir]);

    // Confirmed means stored by the service. (Whether boris's page is back in time to see it live
    // is the restart test's concern: what was posted while he was away is not replayed.)
    await sendUntilConfirmed(anna.page, conversation(anna.page), 'Токен обновлён');
    assert.equal(requests.filter((r) => r.path === '/auth/refresh').length, 1, JSON.stringify(requests));
  });

  it('keeps every acknowledged message when the service is killed during a burst, and stores each retried one once', async () => {
    const people = [[anna, boris, 'Анна'], [boris, anna, 'Борис']].map(([who, other, tag]) => ({
      who, other, view: conversation(who.page), texts: Array.from({ length: 20 }, (_, i) => `Очередь ${tag} №${i + 1}.`),
    }));
    const bursts = people.map(async ({ who, texts }) => { for (const text of texts) await send(who.page, text); });
    // The service dies as soon as the first of anna's burst is confirmed, the rest in flight or unsent.
    await people[0].view.bubble(people[0].texts[0]).locator('.message-body:not(.is-sending)').waitFor({ timeout: TIMEOUT });
    await service.kill();
    await Promise.all(bursts);

    // Every try settles: confirmed before the end, or "Не отправлено".
    const failed = new Set();
    for (const { who, view, texts } of people) {
      await waitUntil(async () => (await who.page.locator('.message-body.is-sending').count()) === 0,
        'every try settled', ACK_LIMIT + TIMEOUT);
      for (const text of texts) if (await view.bubble(text).locator('.is-failed').count()) failed.add(text);
    }
    const all = people.flatMap((p) => p.texts);
    assert.ok(failed.size > 0 && failed.size < all.length, `${failed.size} of ${all.length} failed`);

    // Back on the same data: each failed one is retried until its page's link is back and it goes through.
    service = await startService(['--data', dataDir]);
    for (const { view, texts } of people) {
      for (const text of texts.filter((t) => failed.has(t))) {
        const bubble = view.bubble(text);
        await waitUntil(async () => {
          if (await bubble.locator('.is-failed').count()) await bubble.getByText('Повторить', { exact: true }).click();
          await bubble.locator('.message-body:not(.is-sending)').waitFor({ timeout: ACK_LIMIT + TIMEOUT });
          return (await bubble.locator('.is-failed').count()) === 0;
        }, `"${text}" stored on a retry`, 90000);
      }
    }

    // The stored history, read afresh on both sides: every message of both bursts, each once.
    for (const { who, other } of people) {
      await who.page.reload();
      await expectMainLayout(who.page);
      await openConversationWith(who.page, other);
      await conversation(who.page).bubble(people[1].texts.at(-1)).waitFor({ timeout: TIMEOUT });
      const listed = await listedTexts(who.page);
      for (const text of all) assert.equal(listed.filter((t) => t === text).length, 1, `"${text}" listed once`);
    }
  });
});
