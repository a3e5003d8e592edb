'use strict';
// Nothing lost: two friends in their direct-message conversation, each in a Chromium of their own
// (with a profile kept on disk, so that a page can be closed and started again) against the
// reference service (kept on disk too, so that it can be stopped, restarted and hung). What one
// writes while the other's link is away is caught up when it returns; what is typed while the
// service is down, hung or not answering waits in the outbox and goes out once, in order; drafts
// stay with their conversation.

const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { after, before, describe, it } = require('node:test');
const {
  SERVICE_ORIGIN, startService, startStaticServer, openBrowser, serviceControl, apiAs, signOut,
} = require('./harness');
const { checkedScreenshot } = require('./accessibility');
const { openApp, expectMainLayout, login } = require('./signInPage');
const {
  TIMEOUT, account, makeFriends, conversation, openConversationWith, send, listedTexts, waitUntil,
} = require('./people');

// How long the program waits for an acknowledgement before the message counts as waiting.
const ACK_LIMIT = 10000;
// The strip shows once the link has been away this long.
const STRIP_DELAY = 2000;
const DOWN = 'Нет соединения. Переподключаемся...';
const RESTORED = 'Соединение восстановлено';

let dataDir;
let service;
let files;
let anna;
let boris;
let dmChannel;
const profiles = [];

// One person's program: a browser on a profile of its own, which outlives closing it. Every
// message:send frame and every history read is written down.
async function startProgram(who, { signIn = true } = {}) {
  if (!who.profile) {
    who.profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tovik-e2e-kept-'));
    profiles.push(who.profile);
  }
  const browser = await openBrowser(files.port, { profileDir: who.profile });
  const { page } = browser;
  who.browser = browser;
  who.page = page;
  who.sends = [];
  who.reads = [];
  page.on('websocket', (ws) => ws.on('framesent', ({ payload }) => {
    if (typeof payload === 'string' && payload.includes('"message:send"')) who.sends.push(JSON.parse(payload.slice(payload.indexOf('[')))[1]);
  }));
  page.on('request', (req) => {
    const url = new URL(req.url());
    if (url.origin === SERVICE_ORIGIN && /\/api\/channels\/[^/]+\/messages$/.test(url.pathname) && req.method() === 'GET') {
      who.reads.push(url.search);
    }
  });
  await openApp(page);
  if (signIn) {
    await login(page, who.username, who.password);
    await expectMainLayout(page);
  }
  return who;
}

async function closeProgram(who) {
  await who.browser.close();
  who.browser = null;
}

// Confirmed: neither sending nor waiting nor refused.
function confirmed(page, text) {
  return conversation(page).bubble(text).locator('.message-body:not(.is-sending):not(.is-waiting):not(.is-failed)');
}

// The conversation's stored history, as the service holds it.
async function storedTexts() {
  return (await serviceControl('/channel-history', { channelId: dmChannel })).map((m) => m.content);
}

// Each text once in `listed`, and in the given order.
function assertOnceInOrder(listed, texts, where) {
  for (const text of texts) assert.equal(listed.filter((t) => t === text).length, 1, `"${text}" once ${where}`);
  assert.deepEqual(listed.filter((t) => texts.includes(t)), texts, `in order ${where}`);
}

// The colour of the user's own presence dot on the rail ('' for an empty ring).
function ownDot(page) {
  return page.locator('.rail-profile .avatar-dot').evaluate((dot) => dot.style.backgroundColor);
}

async function restartService() {
  await service.stop();
  service = await startService(['--data', dataDir]);
}

before(async () => {
  dataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'tovik-e2e-lost-'));
  service = await startService(['--data', dataDir]);
  files = await startStaticServer();
  anna = await account('anna', 'Анна');
  boris = await account('boris', 'Борис');
  await makeFriends(anna, boris);
  const spaces = await apiAs(anna.token, 'GET', '/spaces');
  dmChannel = spaces.find((s) => s.isDm).channels.find((c) => c.type === 'TEXT').id;
  // A group space of anna's own, so that she has another conversation to switch to.
  await apiAs(anna.token, 'POST', '/spaces', { name: 'Заметки' });
  await startProgram(anna);
  await startProgram(boris);
  await openConversationWith(anna.page, boris);
  await openConversationWith(boris.page, anna);
});

after(async () => {
  for (const who of [anna, boris]) if (who?.browser) await who.browser.close();
  await files?.stop();
  if (service) {
    service.resume();
    await service.stop();
  }
  for (const dir of [dataDir, ...profiles]) if (dir) fs.rmSync(dir, { recursive: true, force: true });
});

describe('nothing lost', () => {
  it('catches up what was written while the link was away: after a service restart, and after a socket closed without one', async () => {
    const b = conversation(boris.page);
    await conversation(anna.page).subtitle.filter({ hasText: 'Online' }).waitFor({ timeout: TIMEOUT });
    await b.subtitle.filter({ hasText: 'Online' }).waitFor({ timeout: TIMEOUT });
    // Something to read on from.
    await send(anna.page, 'Начнём');
    await b.bubble('Начнём').waitFor({ timeout: TIMEOUT });

    for (const [cut, how] of [['restart', 'Сервис перезапущен'], ['socket', 'Сокет закрыт тестом']]) {
      const texts = Array.from({ length: 5 }, (_, i) => `${how}: №${i + 1}`);
      const readsBefore = boris.reads.length;
      if (cut === 'restart') {
        await restartService();
        // boris comes back only when let go (unless his link was back within the instant).
        await serviceControl('/hold-connect', { userId: boris.id, hold: true });
      } else {
        await serviceControl('/hold-connect', { userId: boris.id, hold: true });
        assert.ok((await serviceControl('/drop-sockets', { userId: boris.id, transportOnly: true })).dropped >= 1);
      }
      // While boris is away, anna writes five; each is stored.
      for (const text of texts) {
        await send(anna.page, text);
        await confirmed(anna.page, text).waitFor({ timeout: 60000 });
      }
      await b.strip.filter({ hasText: DOWN }).waitFor({ timeout: TIMEOUT });
      assert.equal(await b.bubble(texts[0]).count(), 0, 'not heard while away');

      await serviceControl('/hold-connect', { userId: boris.id, hold: false });
      // Listed in order, once, without the conversation being opened again.
      await b.bubble(texts.at(-1)).waitFor({ timeout: TIMEOUT });
      assertOnceInOrder(await listedTexts(boris.page), texts, `on boris's side after ${how}`);
      const reads = boris.reads.slice(readsBefore);
      assert.ok(reads.length > 0 && reads.every((q) => q.startsWith('?after=')), `only catch-up reads: ${reads}`);
      await b.strip.filter({ hasText: RESTORED }).waitFor({ timeout: TIMEOUT });
      await b.strip.waitFor({ state: 'detached', timeout: TIMEOUT });
      assert.deepEqual(await listedTexts(boris.page), await listedTexts(anna.page), 'both sides list the same');
    }
  });

  it('shows the strip while the service is down, with presence unknown rather than online, and says when it is back', async () => {
    const a = conversation(anna.page);
    await a.subtitle.filter({ hasText: 'Online' }).waitFor({ timeout: TIMEOUT });
    const online = await ownDot(anna.page);
    assert.notEqual(online, '');
    await service.stop();
    const stoppedAt = Date.now();
    await a.strip.filter({ hasText: DOWN }).waitFor({ timeout: TIMEOUT });
    assert.ok(Date.now() - stoppedAt >= STRIP_DELAY - 200, 'a brief absence passes unseen');
    // Nobody can vouch for boris now, nor for anna herself.
    assert.equal(await a.subtitle.textContent(), 'Статус неизвестен');
    assert.equal(await anna.page.locator('.friend-row-presence').first().textContent(), 'Статус неизвестен');
    assert.equal(await ownDot(anna.page), '', 'the user\'s own dot is not green');
    const stripBox = await a.strip.boundingBox();
    const headerBox = await anna.page.locator('.conversation-header').boundingBox();
    assert.ok(Math.abs(stripBox.y - (headerBox.y + headerBox.height)) <= 1, 'the strip lies at the top of the conversation');
    for (const theme of ['light', 'dark']) {
      await anna.page.evaluate((t) => document.documentElement.classList.toggle('dark', t === 'dark'), theme);
      await checkedScreenshot(anna.page, `connection-strip-down-${theme}`);
    }
    await anna.page.evaluate(() => document.documentElement.classList.remove('dark'));

    service = await startService(['--data', dataDir]);
    await a.strip.filter({ hasText: RESTORED }).waitFor({ timeout: TIMEOUT });
    await checkedScreenshot(anna.page, 'connection-strip-restored-light');
    await a.subtitle.filter({ hasText: 'Online' }).waitFor({ timeout: TIMEOUT });
    await a.strip.waitFor({ state: 'detached', timeout: TIMEOUT });
    assert.equal(await ownDot(anna.page), online);
  });

  it('keeps what is typed while the service is down waiting, and sends it in order once it is back, none doubled', async () => {
    const a = conversation(anna.page);
    const texts = ['Пока сервер лежит: раз', 'Пока сервер лежит: два', 'Пока сервер лежит: три'];
    await service.stop();
    const sendsBefore = anna.sends.length;
    for (const text of texts) await send(anna.page, text);
    for (const text of texts) {
      await a.bubble(text).locator('.message-body.is-waiting').waitFor({ timeout: TIMEOUT });
      await a.bubble(text).getByTitle('Ожидает отправки', { exact: true }).waitFor({ timeout: TIMEOUT });
    }
    assert.equal(await a.bubbles.locator('.is-failed').count(), 0);
    assert.equal(await anna.page.getByText('Удалить', { exact: true }).count(), 0, 'a waiting message is not offered for removal');
    await a.strip.filter({ hasText: DOWN }).waitFor({ timeout: TIMEOUT });
    for (const theme of ['light', 'dark']) {
      await anna.page.evaluate((t) => document.documentElement.classList.toggle('dark', t === 'dark'), theme);
      await checkedScreenshot(anna.page, `outbox-waiting-${theme}`);
    }
    await anna.page.evaluate(() => document.documentElement.classList.remove('dark'));

    service = await startService(['--data', dataDir]);
    for (const text of texts) await confirmed(anna.page, text).waitFor({ timeout: 60000 });
    await conversation(boris.page).bubble(texts.at(-1)).waitFor({ timeout: TIMEOUT });
    assertOnceInOrder(await listedTexts(anna.page), texts, 'on anna\'s side');
    assertOnceInOrder(await listedTexts(boris.page), texts, 'on boris\'s side');
    assertOnceInOrder(await storedTexts(), texts, 'in the stored history');
    assert.ok(anna.sends.length - sendsBefore >= texts.length);
  });

  it('sends what was typed offline after the program is closed and started again before the service returns, once', async () => {
    const texts = ['Написано без связи: первое', 'Написано без связи: второе'];
    await service.stop();
    for (const text of texts) await send(anna.page, text);
    for (const text of texts) await conversation(anna.page).bubble(text).locator('.message-body.is-waiting').waitFor({ timeout: TIMEOUT });
    await closeProgram(anna);

    // Started again while the service is still down: it keeps trying to sign in by itself.
    await startProgram(anna, { signIn: false });
    await anna.page.getByText('Входим...', { exact: true }).waitFor({ timeout: TIMEOUT });
    await anna.page.getByText(DOWN, { exact: true }).waitFor({ timeout: TIMEOUT });
    assert.equal(anna.sends.length, 0);
    service = await startService(['--data', dataDir]);
    await expectMainLayout(anna.page);
    await conversation(boris.page).bubble(texts.at(-1)).waitFor({ timeout: 60000 });
    assertOnceInOrder(await listedTexts(boris.page), texts, 'on boris\'s side');
    await openConversationWith(anna.page, boris);
    for (const text of texts) await confirmed(anna.page, text).waitFor({ timeout: TIMEOUT });
    assertOnceInOrder(await listedTexts(anna.page), texts, 'on anna\'s side');
    assertOnceInOrder(await storedTexts(), texts, 'in the stored history');
  });

  it('resends a message whose acknowledgement was dropped under the same clientTempId, stored once', async () => {
    const a = conversation(anna.page);
    const text = 'Ответ на это потеряется';
    await serviceControl('/next-ack', { userId: anna.id, mode: 'drop' });
    const sendsBefore = anna.sends.length;
    await send(anna.page, text);
    await a.bubble(text).locator('.message-body.is-sending').waitFor({ timeout: TIMEOUT });
    await conversation(boris.page).bubble(text).waitFor({ timeout: TIMEOUT });
    // No answer within the wait: it waits, goes again by itself, and the service's stored copy answers.
    await confirmed(anna.page, text).waitFor({ timeout: ACK_LIMIT + TIMEOUT });
    const sent = anna.sends.slice(sendsBefore).filter((p) => p.content === text);
    assert.equal(sent.length, 2, 'the first send and one resend');
    assert.equal(sent[1].clientTempId, sent[0].clientTempId);
    assert.equal(await a.bubbles.filter({ hasText: text }).count(), 1);
    assert.equal(await conversation(boris.page).bubbles.filter({ hasText: text }).count(), 1);
    assertOnceInOrder(await storedTexts(), [text], 'in the stored history');
  });

  it('stores what was sent while the service hung past the acknowledgement wait once, shown confirmed on both sides and never failed', async () => {
    const a = conversation(anna.page);
    const texts = ['Сервер завис: первое', 'Сервер завис: второе'];
    service.pause();
    try {
      for (const text of texts) await send(anna.page, text);
      // Past the wait: waiting, not failed, and nothing offered for the user to remove.
      for (const text of texts) await a.bubble(text).locator('.message-body.is-waiting').waitFor({ timeout: ACK_LIMIT + TIMEOUT });
      assert.equal(await a.bubbles.locator('.is-failed').count(), 0);
      assert.equal(await anna.page.getByText('Удалить', { exact: true }).count(), 0);
      assert.equal(await anna.page.getByText('Повторить', { exact: true }).count(), 0);
      await anna.page.waitForTimeout(3000);
    } finally {
      service.resume();
    }
    for (const text of texts) await confirmed(anna.page, text).waitFor({ timeout: 60000 });
    for (const text of texts) await confirmed(boris.page, text).waitFor({ timeout: 60000 });
    // Some time later still once each on both sides, and in the stored history.
    await anna.page.waitForTimeout(2000);
    assertOnceInOrder(await listedTexts(anna.page), texts, 'on anna\'s side');
    assertOnceInOrder(await listedTexts(boris.page), texts, 'on boris\'s side');
    assertOnceInOrder(await storedTexts(), texts, 'in the stored history');
    assert.equal(await anna.page.locator('.message-body.is-failed').count(), 0);
  });

  it('keeps a draft per conversation across a switch and a restart of the program, and drops it at sign-out', async () => {
    const a = conversation(anna.page);
    const draft = 'Недописанное Борису';
    await a.field.fill(draft);
    // Another conversation has its own (empty) draft; back, this one is there again.
    await anna.page.locator('.space-block', { hasText: 'Заметки' }).locator('.channel-row', { hasText: 'общий' }).click();
    // (The shell names a group space's channel "канал" in the header.)
    await anna.page.locator('.header-name', { hasText: '#канал' }).waitFor({ timeout: TIMEOUT });
    assert.equal(await a.field.inputValue(), '');
    await a.field.fill('В заметки');
    await openConversationWith(anna.page, boris);
    assert.equal(await a.field.inputValue(), draft);

    // The program closed and started again: still there.
    await closeProgram(anna);
    await startProgram(anna, { signIn: false });
    await expectMainLayout(anna.page);
    await openConversationWith(anna.page, boris);
    assert.equal(await conversation(anna.page).field.inputValue(), draft);

    // Signed out, and boris signs in at the same computer: nothing of anna's is kept.
    await signOut(anna.page);
    const kept = await anna.page.evaluate(() => [localStorage.getItem('tovik-drafts'), localStorage.getItem('tovik-outbox')]);
    assert.deepEqual(kept, [null, null]);
    await login(anna.page, boris.username, boris.password);
    await expectMainLayout(anna.page);
    await openConversationWith(anna.page, anna);
    assert.equal(await conversation(anna.page).field.inputValue(), '');
    await signOut(anna.page);
    await login(anna.page, anna.username, anna.password);
    await expectMainLayout(anna.page);
    await openConversationWith(anna.page, boris);
    assert.equal(await conversation(anna.page).field.inputValue(), '', 'gone after her sign-out');
  });
});
