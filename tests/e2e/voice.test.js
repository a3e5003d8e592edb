'use strict';
// Calls and voice rooms of the real WebAssembly build in Chromium against the reference service.
// The other side of each call is a plain Socket.IO client of the service, as a second program would
// be. No LiveKit media server runs here: the call flow uses a scripted room at the adapter boundary
// (tests/e2e/scriptedMedia.js), and the real livekit-client adapter is checked against a media
// address where nothing listens.

const assert = require('node:assert/strict');
const path = require('node:path');
const { after, before, describe, it } = require('node:test');
const { io } = require('socket.io-client');
const { startWorld, serviceControl, apiAs, registeredUser, SERVICE_ORIGIN, SCREENSHOTS, portIsFree } = require('./harness');
const { checkedScreenshot } = require('./accessibility');
const { openApp, expectMainLayout, login } = require('./signInPage');
const { scriptedMediaRooms, recordedTones, declineNoticeTimes } = require('./scriptedMedia');
const { waitUntil } = require('./people');

const TIMEOUT = 15000;

// Two friends and the voice channel of their direct-message space.
async function friendsWithCallChannel() {
  const anna = await registeredUser('anna');
  const boris = await registeredUser('boris');
  await apiAs(anna.token, 'POST', '/friends/requests', { username: boris.username });
  await apiAs(boris.token, 'POST', '/friends/requests', { username: anna.username });
  const spaces = await apiAs(anna.token, 'GET', '/spaces');
  const dm = spaces.find((s) => s.isDm && s.members.some((m) => m.id === boris.id));
  assert.ok(dm, 'the friendship made a direct-message space');
  const voice = dm.channels.find((c) => c.type === 'VOICE');
  return { anna, boris, channelId: voice.id };
}

// A realtime client of the service for `user`, collecting what it receives.
async function peer(user) {
  const socket = io(SERVICE_ORIGIN, { transports: ['websocket'], auth: { token: user.token }, reconnection: false });
  const received = [];
  socket.onAny((event, payload) => received.push({ event, payload }));
  await new Promise((resolve, reject) => { socket.once('connect', resolve); socket.once('connect_error', reject); });
  return {
    socket,
    received,
    emit: (event, payload) => socket.emit(event, payload),
    async waitFor(event, test = () => true) {
      const deadline = Date.now() + TIMEOUT;
      for (;;) {
        const hit = received.find((r) => r.event === event && test(r.payload));
        if (hit) return hit.payload;
        if (Date.now() > deadline) throw new Error(`no ${event}; got ${JSON.stringify(received.map((r) => r.event))}`);
        await new Promise((r) => setTimeout(r, 50));
      }
    },
    close: () => socket.close(),
  };
}

let world;
let mediaPort;
before(async () => {
  // A media address where nothing listens.
  mediaPort = 47000 + (process.pid % 1000);
  while (!(await portIsFree(mediaPort))) mediaPort += 1;
  world = await startWorld({ serviceArgs: ['--livekit-url', `ws://127.0.0.1:${mediaPort}`] });
});
after(async () => { await world?.stop(); });

// `count` programs side by side, each in a browser of its own.
async function withBrowsers(count, body, initScripts = []) {
  const browsers = [];
  try {
    for (let i = 0; i < count; i += 1) {
      const browser = await world.openBrowser();
      browsers.push(browser);
      for (const script of initScripts) await browser.page.addInitScript(script);
    }
    await body(browsers.map((b) => b.page));
  } catch (err) {
    const said = browsers.flatMap((b, i) => b.problems.map((p) => `[${i}] ${p}`));
    if (said.length) err.message += `\npages said:\n${said.join('\n')}`;
    throw err;
  } finally {
    for (const browser of browsers) await browser.close();
  }
}

async function withBrowser(body, initScripts = []) {
  await withBrowsers(1, ([page]) => body(page), initScripts);
}

async function openConversationWith(page, friend) {
  await page.locator('.friend-row', { hasText: friend.displayName }).click();
  await page.locator('.header-name', { hasText: friend.displayName }).waitFor({ timeout: TIMEOUT });
}

async function signedIn(page, user) {
  await openApp(page);
  await login(page, user.username, user.password);
  await expectMainLayout(page);
}

// Pictures in both themes of whatever is on screen now, each checked for accessibility.
async function bothThemes(page, name) {
  for (const theme of ['dark', 'light']) {
    await page.evaluate((dark) => document.documentElement.classList.toggle('dark', dark), theme === 'dark');
    await checkedScreenshot(page, `${name}-${theme}`);
  }
}

// Pictures in both themes of the whole window and, close up, of each named part of it.
async function bothThemesWithParts(page, name, parts) {
  for (const theme of ['dark', 'light']) {
    await page.evaluate((dark) => document.documentElement.classList.toggle('dark', dark), theme === 'dark');
    await checkedScreenshot(page, `${name}-${theme}`);
    for (const [part, selector] of Object.entries(parts)) {
      await page.locator(selector).first().screenshot({ path: path.join(SCREENSHOTS, `${name}-${part}-${theme}.png`), animations: 'disabled' });
    }
  }
}

// The computed colour of the element at `selector`, and the palette's danger colour in the theme now shown.
async function colourAndDanger(page, selector) {
  return page.evaluate((sel) => {
    const probe = document.createElement('span');
    probe.style.color = 'var(--danger)';
    document.body.append(probe);
    const danger = getComputedStyle(probe).color;
    probe.remove();
    return { colour: getComputedStyle(document.querySelector(sel)).color, danger };
  }, selector);
}

describe('calls', () => {
  it('rings with the two-tone signal, declines, accepts into the room and drops a cancelled offer', async () => {
    const { anna, boris, channelId } = await friendsWithCallChannel();
    const borisLink = await peer(boris);
    try {
      await withBrowser(async (page) => {
        await signedIn(page, anna);
        const card = page.locator('.call-overlay');

        // boris enters the call channel: anna's program rings.
        borisLink.emit('voice:join', { channelId });
        await card.waitFor({ timeout: TIMEOUT });
        await card.getByText(boris.displayName, { exact: true }).waitFor();
        await card.getByText('Входящий звонок', { exact: true }).waitFor();
        // An alert dialog, told at once by screen readers, holding the focus itself: a key pressed
        // just as it came answers nothing.
        const alert = page.getByRole('alertdialog', { name: 'Входящий звонок' });
        assert.equal(await alert.getAttribute('aria-modal'), 'true');
        await waitUntil(() => alert.evaluate((el) => document.activeElement === el), 'the card took the focus');
        const tones = await page.evaluate(() => window.tovikTones.slice(0, 2));
        assert.deepEqual(tones.map((t) => t.frequency), [440, 480]);
        const s = tones[0].start;
        assert.ok(Math.abs(tones[1].start - (s + 0.45)) < 1e-9);
        assert.ok(Math.abs(tones[0].stop - (s + 0.40)) < 1e-9);
        assert.deepEqual(tones[0].gain.map(([method, value]) => [method, value]), [
          ['setValueAtTime', 0], ['linearRampToValueAtTime', 0.18], ['setValueAtTime', 0.18], ['linearRampToValueAtTime', 0]]);
        assert.deepEqual(tones[0].gain.map(([, , time]) => Math.round((time - s) * 1000)), [0, 40, 300, 380]);
        await page.waitForFunction(() => window.tovikAudioContexts[0]?.state === 'running', null, { timeout: TIMEOUT });
        await bothThemes(page, 'call-card');

        // Declined: the card goes, the tone stops repeating and boris hears of it.
        await page.getByTitle('Отклонить', { exact: true }).click();
        await card.waitFor({ state: 'detached' });
        const declined = await borisLink.waitFor('call:declined');
        assert.equal(declined.by, anna.displayName);
        const afterDecline = await page.evaluate(() => window.tovikTones.length);
        await page.waitForTimeout(2600);
        assert.equal(await page.evaluate(() => window.tovikTones.length), afterDecline, 'no burst after the decline');
        // The ring over, the audio device is let go: a running context would keep it awake.
        assert.equal(await page.evaluate(() => window.tovikAudioContexts.length), 1);
        await page.waitForFunction(() => window.tovikAudioContexts[0].state === 'suspended', null, { timeout: TIMEOUT });

        // A second call, accepted while the room still connects: the panel shows the caller's name.
        borisLink.emit('voice:leave', { channelId });
        await page.evaluate(() => { window.tovikMediaScript.holdConnect = true; });
        borisLink.emit('voice:join', { channelId });
        await card.waitFor({ timeout: TIMEOUT });
        await page.getByTitle('Принять', { exact: true }).click();
        await card.waitFor({ state: 'detached' });
        await page.getByText('Подключение...', { exact: true }).waitFor();
        await page.locator('.voice-panel-channel', { hasText: boris.displayName }).waitFor();
        await bothThemes(page, 'voice-panel-connecting');
        await page.waitForFunction(() => typeof window.tovikMediaScript.release === 'function');
        await page.evaluate(() => { window.tovikMediaScript.holdConnect = false; window.tovikMediaScript.release(); });
        await page.getByText('В голосовом канале', { exact: true }).waitFor({ timeout: TIMEOUT });
        const both = await borisLink.waitFor('voice:participants', (p) => p.channelId === channelId && p.participants.length === 2);
        assert.deepEqual([...both.participants].sort(), [anna.id, boris.id].sort());
        const room = await page.evaluate(() => {
          const r = window.tovikMediaRooms.rooms.at(-1);
          return { identity: r.identity, microphoneEnabled: r.microphoneEnabled, url: r.url, options: r.options };
        });
        assert.deepEqual(room, { identity: anna.id, microphoneEnabled: true, url: `ws://127.0.0.1:${mediaPort}`,
          options: { adaptiveStream: true, dynacast: true } });

        // Others in the room: one speaking, one muted.
        await page.evaluate(() => {
          window.tovikMediaScript.remotes = [
            { identity: 'u-boris', name: 'boris', speaking: true, microphone: { subscribed: true, muted: false } },
            { identity: 'u-vera', name: 'Вера', speaking: false, microphone: { subscribed: true, muted: true } },
          ];
          window.tovikMediaRooms.rooms.at(-1).raise({ type: 'activeSpeakersChanged' });
        });
        await page.locator('.voice-participant.is-speaking', { hasText: 'boris' }).waitFor();
        await page.locator('.voice-participant', { hasText: 'Вера' }).locator('.voice-participant-muted').waitFor();
        await bothThemes(page, 'voice-panel-connected');

        // anna hangs up; boris rings again and gives up before she answers.
        await page.getByTitle('Отключиться', { exact: true }).click();
        await page.locator('.voice-panel').waitFor({ state: 'detached' });
        await borisLink.waitFor('voice:participants', (p) => p.channelId === channelId && p.participants.length === 1);
        borisLink.emit('voice:leave', { channelId });
        borisLink.emit('voice:join', { channelId });
        await card.waitFor({ timeout: TIMEOUT });
        borisLink.emit('voice:leave', { channelId });
        await card.waitFor({ state: 'detached', timeout: TIMEOUT });

        // A refused microphone: connected, muted, and the switch explains why.
        await page.evaluate(() => { window.tovikMediaScript.refuseMicrophone = true; window.tovikMediaScript.remotes = []; });
        borisLink.emit('voice:join', { channelId });
        await card.waitFor({ timeout: TIMEOUT });
        await page.getByTitle('Принять', { exact: true }).click();
        await page.getByText('Микрофон недоступен — проверьте разрешения в системе', { exact: true }).waitFor({ timeout: TIMEOUT });
        assert.equal(await page.getByTitle('Включить микрофон', { exact: true }).isDisabled(), true);
        await bothThemes(page, 'voice-panel-mic-blocked');
      }, [scriptedMediaRooms, recordedTones]);
    } finally {
      borisLink.close();
    }
  });

  it('rings a friend from the conversation header: declined, accepted into one room, cancelled while ringing', async () => {
    const { anna, boris, channelId } = await friendsWithCallChannel();
    const observer = await peer(anna);
    try {
      await withBrowsers(2, async ([annaPage, borisPage]) => {
        await signedIn(annaPage, anna);
        await signedIn(borisPage, boris);
        await openConversationWith(annaPage, boris);
        await openConversationWith(borisPage, anna);
        const card = borisPage.locator('.call-overlay');

        // anna rings from the header; boris's program shows her and plays the two tones.
        await annaPage.getByTitle('Голосовой звонок', { exact: true }).click();
        await card.waitFor({ timeout: TIMEOUT });
        await card.getByText(anna.displayName, { exact: true }).waitFor();
        await borisPage.waitForFunction(() => window.tovikTones.length >= 2);
        assert.deepEqual(await borisPage.evaluate(() => window.tovikTones.slice(0, 2).map((t) => t.frequency)), [440, 480]);
        await annaPage.locator('.call-button[title="Вы в звонке"]').waitFor({ timeout: TIMEOUT });

        // boris declines: anna is told for four seconds and leaves the room.
        await borisPage.getByTitle('Отклонить', { exact: true }).click();
        await card.waitFor({ state: 'detached' });
        await annaPage.locator('.decline-notice', { hasText: `${boris.displayName} отклонил звонок` }).waitFor({ timeout: TIMEOUT });
        await annaPage.locator('.voice-panel').waitFor({ state: 'detached', timeout: TIMEOUT });
        await checkedScreenshot(annaPage, 'decline-notice');
        await annaPage.locator('.decline-notice').waitFor({ state: 'detached', timeout: TIMEOUT });
        const [shown, gone] = await annaPage.evaluate(() => window.tovikNoticeTimes);
        assert.ok(gone - shown >= 3990, `the notice stayed ${gone - shown} ms`);
        await observer.waitFor('voice:participants', (p) => p.channelId === channelId && p.participants.length === 0);

        // A second call, accepted: both sit in one room and both headers say so.
        await annaPage.getByTitle('Голосовой звонок', { exact: true }).click();
        await card.waitFor({ timeout: TIMEOUT });
        await borisPage.getByTitle('Принять', { exact: true }).click();
        await card.waitFor({ state: 'detached' });
        for (const page of [annaPage, borisPage]) {
          await page.getByText('В голосовом канале', { exact: true }).waitFor({ timeout: TIMEOUT });
          await page.locator('.call-button[title="Вы в звонке"]').waitFor({ timeout: TIMEOUT });
        }
        const both = await observer.waitFor('voice:participants', (p) => p.channelId === channelId && p.participants.length === 2);
        assert.deepEqual([...both.participants].sort(), [anna.id, boris.id].sort());
        const rooms = await Promise.all([annaPage, borisPage].map((page) => page.evaluate(() => window.tovikMediaRooms.rooms.at(-1).identity)));
        assert.deepEqual(rooms, [anna.id, boris.id]);

        // Both hang up; anna rings once more and gives up before boris answers.
        observer.received.splice(0);
        for (const page of [annaPage, borisPage]) await page.getByTitle('Отключиться', { exact: true }).click();
        await observer.waitFor('voice:participants', (p) => p.channelId === channelId && p.participants.length === 0);
        await annaPage.getByTitle('Голосовой звонок', { exact: true }).click();
        await card.waitFor({ timeout: TIMEOUT });
        await annaPage.getByTitle('Отключиться', { exact: true }).click();
        await card.waitFor({ state: 'detached', timeout: TIMEOUT });
      }, [scriptedMediaRooms, recordedTones, declineNoticeTimes]);
    } finally {
      observer.close();
    }
  });

  it('loads livekit-client on the first join and reports a media server that does not answer', async () => {
    const { anna, boris, channelId } = await friendsWithCallChannel();
    const annaLink = await peer(anna);
    try {
      await withBrowser(async (page) => {
        await signedIn(page, boris);
        assert.equal(await page.evaluate(() => typeof window.LivekitClient), 'undefined', 'start-up does not load the voice library');
        annaLink.emit('voice:join', { channelId });
        await page.locator('.call-overlay').waitFor({ timeout: TIMEOUT });
        await page.getByTitle('Принять', { exact: true }).click();
        await page.getByText('Ошибка подключения', { exact: true }).waitFor({ timeout: 30000 });
        assert.equal(await page.evaluate(() => typeof window.LivekitClient.Room), 'function');
        await bothThemes(page, 'voice-panel-error');
      });
    } finally {
      annaLink.close();
    }
  });

  it('tells a header call that cannot connect beside the call button, until put away there or in the panel', async () => {
    const { anna, boris } = await friendsWithCallChannel();
    await withBrowser(async (page) => {
      // The real livekit-client adapter, against a media address where nothing listens.
      await signedIn(page, anna);
      await openConversationWith(page, boris);
      const button = page.locator('.conversation-header .call-button');
      const beside = page.locator('.conversation-header .call-error');
      const panelError = page.locator('.voice-panel-error');
      assert.equal(await beside.count(), 0);

      await button.click();
      await beside.waitFor({ timeout: 30000 });
      assert.equal((await beside.textContent()).trim(), 'Ошибка подключения');
      assert.equal((await panelError.textContent()).trim(), 'Ошибка подключения', 'the panel says the same');
      assert.equal(await button.evaluate((b) => b.previousElementSibling?.classList.contains('call-error')), true,
        'the error stands right beside the call button');
      assert.equal(await beside.getAttribute('role'), 'alert');
      assert.equal(await button.getAttribute('title'), 'Голосовой звонок', 'the button is ready to try again');
      assert.equal(await button.isDisabled(), false);
      for (const dark of [true, false]) {
        await page.evaluate((on) => document.documentElement.classList.toggle('dark', on), dark);
        const { colour, danger } = await colourAndDanger(page, '.call-error-text');
        assert.equal(colour, danger, `the text is in the danger colour (${dark ? 'dark' : 'light'})`);
      }
      await bothThemesWithParts(page, 'call-error', { header: '.conversation-header', panel: '.voice-panel' });

      // Put away beside the button: the panel's box goes with it, and the session is idle.
      await beside.getByRole('button', { name: 'Закрыть', exact: true }).click();
      await beside.waitFor({ state: 'detached' });
      await page.locator('.voice-panel').waitFor({ state: 'detached' });

      // Once more, put away in the panel this time.
      await button.click();
      await beside.waitFor({ timeout: 30000 });
      await panelError.getByRole('button', { name: 'Закрыть', exact: true }).click();
      await panelError.waitFor({ state: 'detached' });
      await beside.waitFor({ state: 'detached' });
      assert.equal(await page.getByText('Ошибка подключения', { exact: true }).count(), 0);
    });
  });

  it('hangs up a header call while it connects: idle again, no error, the room left and the switch kept', async () => {
    const { anna, boris } = await friendsWithCallChannel();
    await withBrowser(async (page) => {
      await signedIn(page, anna);
      await openConversationWith(page, boris);
      const button = page.locator('.conversation-header .call-button');
      await page.evaluate(() => { window.tovikMediaScript.holdConnect = true; });

      await button.click();
      await page.locator('.call-button[title="Соединение..."][aria-label="Соединение..."]').waitFor({ timeout: TIMEOUT });
      await page.getByText('Подключение...', { exact: true }).waitFor();
      // The switch while connecting changes the preference and lists nobody.
      await page.getByTitle('Выключить микрофон', { exact: true }).click();
      await page.getByTitle('Включить микрофон', { exact: true }).waitFor();
      assert.equal(await page.locator('.voice-participant').count(), 0, 'no nameless row');
      assert.deepEqual(await page.evaluate(() => JSON.parse(localStorage.getItem('tovik-voice-prefs'))), { muted: true, deafened: false });
      await bothThemesWithParts(page, 'call-connecting', { header: '.conversation-header', panel: '.voice-panel' });

      await page.getByTitle('Отключиться', { exact: true }).click();
      await page.locator('.voice-panel').waitFor({ state: 'detached' });
      // The abandoned attempt settles only now (the scripted room then fails it, as the library does).
      await page.waitForFunction(() => typeof window.tovikMediaScript.release === 'function');
      await page.evaluate(() => window.tovikMediaScript.release());
      await page.waitForTimeout(500);
      assert.equal(await page.locator('.voice-panel').count(), 0);
      assert.equal(await page.getByText('Ошибка подключения', { exact: true }).count(), 0);
      assert.equal(await page.locator('.call-error').count(), 0);
      assert.equal(await button.getAttribute('title'), 'Голосовой звонок');
      const left = await page.evaluate(() => {
        const r = window.tovikMediaRooms.rooms.at(-1);
        return { disconnected: r.disconnected, connected: r.connected, microphoneEnabled: r.microphoneEnabled };
      });
      assert.deepEqual(left, { disconnected: true, connected: false, microphoneEnabled: false });

      // The next press connects, with the microphone as it was switched while connecting.
      await page.evaluate(() => { window.tovikMediaScript.holdConnect = false; });
      await button.click();
      await page.locator('.call-button[title="Вы в звонке"][aria-label="Вы в звонке"]').waitFor({ timeout: TIMEOUT });
      const own = page.locator('.voice-participant', { hasText: anna.displayName });
      await own.locator('.voice-participant-muted').waitFor({ timeout: TIMEOUT });
      assert.equal(await page.locator('.voice-participant').count(), 1);
      assert.equal(await page.evaluate(() => window.tovikMediaRooms.rooms.at(-1).microphoneEnabled), false);
      await bothThemesWithParts(page, 'call-connected', { header: '.conversation-header', panel: '.voice-panel' });
      await page.getByTitle('Отключиться', { exact: true }).click();
      await page.locator('.voice-panel').waitFor({ state: 'detached' });
    }, [scriptedMediaRooms]);
  });

  it('joins a space voice channel from the sidebar, which lists who sits there', async () => {
    const anna = await registeredUser('anna');
    const boris = await registeredUser('boris');
    const space = await apiAs(anna.token, 'POST', '/spaces', { name: 'Дача' });
    const invite = await apiAs(anna.token, 'POST', `/spaces/${space.id}/invites`, {});
    await apiAs(boris.token, 'POST', `/invites/${invite.code}/accept`);
    const voice = space.channels.find((c) => c.type === 'VOICE');
    const borisLink = await peer(boris);
    try {
      await withBrowser(async (page) => {
        await signedIn(page, anna);
        const entry = page.locator('.channel-entry', { has: page.locator('.channel-row-name', { hasText: voice.name }) });
        await entry.waitFor({ timeout: TIMEOUT });

        borisLink.emit('voice:join', { channelId: voice.id });
        await entry.locator('.channel-row-count', { hasText: '1' }).waitFor({ timeout: TIMEOUT });
        await entry.locator('.voice-occupant', { hasText: boris.displayName }).waitFor();
        assert.equal(await page.locator('.call-overlay').count(), 0, 'a space room does not ring');

        // The service's refusals of a room, as it words them, shown in the panel's words. (The
        // interface offers no way to reach them: a space cannot be left, a text row opens its
        // conversation; so the next answers are planned.)
        for (const [status, code, text] of [[403, 'NOT_A_MEMBER', 'Нет доступа к этому каналу'],
          [400, 'NOT_A_VOICE_CHANNEL', 'Это не голосовой канал']]) {
          await serviceControl('/next-response', { method: 'POST', path: '/api/voice/token', status, body: { code } });
          await entry.locator('.channel-row').click();
          await page.getByText(text, { exact: true }).waitFor({ timeout: TIMEOUT });
        }
        await bothThemes(page, 'voice-panel-refused');

        await entry.locator('.channel-row').click();
        await page.getByText('В голосовом канале', { exact: true }).waitFor({ timeout: TIMEOUT });
        await page.locator('.voice-panel-channel', { hasText: voice.name }).waitFor();
        await entry.locator('.channel-row-count', { hasText: '2' }).waitFor({ timeout: TIMEOUT });
        assert.deepEqual(await entry.locator('.voice-occupant').allTextContents(), [boris.displayName, anna.displayName]);
        assert.equal(await entry.locator('.channel-row.is-active').count(), 1, 'the room the user sits in is highlighted');
        await bothThemes(page, 'sidebar-voice-channel');
      }, [scriptedMediaRooms]);
    } finally {
      borisLink.close();
    }
  });
});
