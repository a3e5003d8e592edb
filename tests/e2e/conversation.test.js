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
  SCREENSHOTS, startService, startStaticServer, openBrowser, recordApiRequests, screenshot, serviceControl, apiAs,
} = require('./harness');
const { openApp, expectMainLayout, login } = require('./signInPage');
const { expectAccessible } = require('./accessibility');
const {
  TIMEOUT, account, makeFriends, conversation, openConversationWith, send, listedTexts, waitUntil,
} = require('./people');

// A failed send shows once its acknowledgement limit (10 s) has run out.
const ACK_LIMIT = 10000;

let dataDir;
let service;
let files;
let anna;
let boris;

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

// Sends `text` once and waits until the service has confirmed it: a message typed while its page's
// link is away waits in the outbox and goes out by itself once the link is back. It never fails.
async function sendUntilConfirmed(page, view, text) {
  await send(page, text);
  const bubble = view.bubble(text);
  await bubble.locator('.message-body:not(.is-sending):not(.is-waiting)').waitFor({ timeout: 90000 });
  assert.equal(await bubble.locator('.is-failed').count(), 0, `"${text}" was not refused`);
  assert.equal(await view.bubbles.filter({ hasText: text }).count(), 1, `"${text}" listed once`);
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
  await makeFriends(a, b);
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

    // A message is listed at once, faded while it is on its way, then confirmed (by the service's
    // copy, which may come before the held-back acknowledgement: the faded state is recorded as it
    // is drawn rather than looked for afterwards).
    await a.field.fill('');
    await anna.page.evaluate(() => {
      window.tovikSendingSeen = [];
      new MutationObserver(() => {
        for (const body of document.querySelectorAll('.message-body.is-sending')) window.tovikSendingSeen.push(body.textContent);
      }).observe(document.querySelector('.message-list'), { subtree: true, childList: true, attributes: true, attributeFilter: ['class'] });
    });
    await serviceControl('/next-ack', { userId: anna.id, mode: 'delay', delayMs: 1500 });
    await send(anna.page, 'Привет, Борис!');
    await waitUntil(() => anna.page.evaluate(() => window.tovikSendingSeen.some((text) => text.includes('Привет, Борис!'))),
      'the message was drawn faded while on its way');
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

  it('confirms a message by the service\'s copy when its acknowledgement is withheld, and retries or discards a refused one', async () => {
    const a = conversation(anna.page);
    const b = conversation(boris.page);

    // Stored, its acknowledgement held back: the copy the service delivers to the conversation is
    // the stored message, so it is confirmed without a second send.
    await serviceControl('/next-ack', { userId: anna.id, mode: 'withhold' });
    const before = anna.sends.length;
    await send(anna.page, 'Первая попытка');
    await a.bubble('Первая попытка').locator('.message-body:not(.is-sending):not(.is-waiting)').waitFor({ timeout: TIMEOUT });
    assert.equal(anna.sends.length - before, 1, 'one attempt was enough');
    await b.bubble('Первая попытка').waitFor({ timeout: TIMEOUT });
    assert.equal(await a.bubbles.filter({ hasText: 'Первая попытка' }).count(), 1);
    assert.equal(await b.bubbles.filter({ hasText: 'Первая попытка' }).count(), 1);

    // Refused by the service: "Не отправлено"; a retry carries the same clientTempId and goes through.
    await serviceControl('/next-ack', { userId: anna.id, mode: 'error', error: 'RATE_LIMITED' });
    const refusedAt = anna.sends.length;
    await send(anna.page, 'Со второго раза');
    await a.bubble('Со второго раза').getByText('Не отправлено', { exact: true }).waitFor({ timeout: TIMEOUT });
    await a.bubble('Со второго раза').getByText('Повторить', { exact: true }).click();
    await a.bubble('Со второго раза').locator('.message-body:not(.is-failed):not(.is-sending)').waitFor({ timeout: TIMEOUT });
    const [first, retry] = anna.sends.slice(refusedAt).map((frame) => JSON.parse(frame.slice(frame.indexOf('[')))[1]);
    assert.equal(retry.clientTempId, first.clientTempId, 'the retry carries the same clientTempId');
    await b.bubble('Со второго раза').waitFor({ timeout: TIMEOUT });

    await serviceControl('/next-ack', { userId: anna.id, mode: 'error', error: 'RATE_LIMITED' });
    await send(anna.page, 'Это удалим');
    await a.bubble('Это удалим').getByText('Не отправлено', { exact: true }).waitFor({ timeout: TIMEOUT });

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
        await expectAccessible(who.page, `the conversation of the ${who === anna ? 'sender, picker open' : 'receiver'} (${theme} theme)`);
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
    await serviceControl('/next-ack', { userId: anna.id, mode: 'error', error: 'RATE_LIMITED' });
    await send(anna.page, 'Не дойдёт');
    const failed = a.bubble('Не дойдёт');
    await failed.getByText('Не отправлено', { exact: true }).waitFor({ timeout: TIMEOUT });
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
    await serviceControl('/next-ack', { userId: anna.id, mode: 'error', error: 'RATE_LIMITED' });
    await a.stickerButton.click();
    await anna.page.getByTitle('Ура!', { exact: true }).click();
    const sticker = anna.page.locator('.message-body.is-sticker.is-failed');
    await sticker.waitFor({ timeout: TIMEOUT });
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
    // from each side (one typed before its page's link is back waits, then goes by itself), and
    // each side lists the other's, live or caught up after its link came back.
    await sendUntilConfirmed(anna.page, a, 'После перезапуска');
    await sendUntilConfirmed(boris.page, b, 'И обратно');
    await a.bubble('И обратно').waitFor({ timeout: TIMEOUT });
    await b.bubble('После перезапуска').waitFor({ timeout: TIMEOUT });

    // A reload shows the whole history in order, each message once, as each page listed it. (The
    // refused ones were never stored, and their sender removed them.)
    const sent = await listedTexts(anna.page);
    assert.deepEqual(await listedTexts(boris.page), sent, 'both pages list the same, in the same order');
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
    assert.deepEqual(seen, sent);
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

  it('keeps every message when the service is killed during a burst: what was not confirmed waits, goes by itself, and is stored once, in order', async () => {
    const people = [[anna, boris, 'Анна'], [boris, anna, 'Борис']].map(([who, other, tag]) => ({
      who, other, view: conversation(who.page), texts: Array.from({ length: 20 }, (_, i) => `Очередь ${tag} №${i + 1}.`),
    }));
    const bursts = people.map(async ({ who, texts }) => { for (const text of texts) await send(who.page, text); });
    // The service dies as soon as the first of anna's burst is confirmed, the rest in flight or unsent.
    await people[0].view.bubble(people[0].texts[0]).locator('.message-body:not(.is-sending)').waitFor({ timeout: TIMEOUT });
    await service.kill();
    await Promise.all(bursts);

    // Every try settles: confirmed before the end, or waiting. None is shown as refused.
    let waiting = 0;
    for (const { who } of people) {
      await waitUntil(async () => (await who.page.locator('.message-body.is-sending').count()) === 0,
        'every try settled', ACK_LIMIT + TIMEOUT);
      assert.equal(await who.page.locator('.message-body.is-failed').count(), 0, 'a message not acknowledged is not refused');
      waiting += await who.page.locator('.message-body.is-waiting').count();
      assert.ok(await who.page.getByTitle('Ожидает отправки', { exact: true }).count() > 0 || waiting === 0);
    }
    assert.ok(waiting > 0, 'some were left waiting');

    // Back on the same data: what waited goes by itself.
    service = await startService(['--data', dataDir]);
    for (const { who } of people) {
      await waitUntil(async () => (await who.page.locator('.message-body.is-waiting, .message-body.is-sending').count()) === 0,
        'everything waiting went out', 90000);
    }

    // The stored history, read afresh on both sides: every message of both bursts, each once, each
    // sender's in the order typed.
    for (const { who, other } of people) {
      await who.page.reload();
      await expectMainLayout(who.page);
      await openConversationWith(who.page, other);
      await conversation(who.page).bubble(people[1].texts.at(-1)).waitFor({ timeout: TIMEOUT });
      const listed = await listedTexts(who.page);
      for (const { texts } of people) assert.deepEqual(listed.filter((t) => texts.includes(t)), texts);
    }
  });
});
