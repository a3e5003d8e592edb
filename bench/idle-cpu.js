// CPU used over a quiet minute (BENCH_IDLE_SECONDS, default 60) on each of the program's screens:
// the sign-in screen, the main layout with no conversation open, an open conversation, the
// settings dialog and the voice panel in a voice room. Each is set against the bare web-engine
// window (bench/minimal_webengine.cpp) with the same kind of focus: a focused text field, whose
// caret blinks, for a screen whose focus is in a field, a static page for the others. Every figure
// is summed over the whole process tree. A round measures both floors and then the program through
// its screens, one program start per round; BENCH_IDLE_ROUNDS rounds (default 3), medians printed.
// Needs the reference service on the port the build has compiled in.
// Usage (under a display and a keyring): node --experimental-websocket idle-cpu.js <tovik> <floor>
'use strict';
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { PageSession, waitFor, sleep } = require('../host/tests/window/devtools.js');
const { io } = require('socket.io-client');
const { startService, apiAs, portIsFree, SERVICE_ORIGIN } = require('../tests/e2e/harness');
const { scriptedMediaRooms } = require('../tests/e2e/scriptedMedia');
const { processTree, treeTicks, TICKS_PER_SECOND } = require('./process-tree.js');
const { registerFriends, startProgram, isTovikPage, signIn, friendListed, openConversation } = require('./desktop-world.js');

const [tovik, floor] = process.argv.slice(2);
const seconds = Number(process.env.BENCH_IDLE_SECONDS || 60);
const rounds = Number(process.env.BENCH_IDLE_ROUNDS || 3);
// Left between reaching a screen and the quiet period: what reaching it started (a tone, the
// engine's collection after a burst of work) has ended by then.
const SETTLE_MS = 10000;
const VOICE_SPACE = 'Клуб';
const VOICE_CHANNEL = 'болталка';

// CPU of the process tree of `pid` over the quiet period, % of one core.
async function quietCpu(pid) {
  await sleep(SETTLE_MS);
  const before = treeTicks(processTree(pid));
  await sleep(seconds * 1000);
  return ((treeTicks(processTree(pid)) - before) / TICKS_PER_SECOND / seconds) * 100;
}

// Whether the keyboard focus is in a field with a caret, in a window that has the focus.
const caretShown = (page) => page.evaluate(() => {
  const element = document.activeElement;
  const typed = element && (element.isContentEditable || element.tagName === 'TEXTAREA'
    || (element.tagName === 'INPUT' && !['button', 'checkbox', 'radio', 'submit', 'range', 'color', 'file'].includes(element.type)));
  return document.hasFocus() && !!typed;
});

async function measureFloor(withField) {
  const { child, page, stop } = await startProgram(floor, withField ? ['--text-field'] : [], () => true);
  try {
    await waitFor('the floor page', () => page.evaluate((field) => document.readyState === 'complete'
      && (!field || (document.hasFocus() && document.activeElement?.tagName === 'INPUT')), withField), 60000);
    page.close();
    return await quietCpu(child.pid);
  } finally {
    await stop();
  }
}

const clickByTitle = (page, title) => page.evaluate((wanted) => {
  const target = [...document.querySelectorAll('[title]')].find((e) => e.getAttribute('title') === wanted);
  if (!target) return false;
  target.click();
  return true;
}, title);

// The program's screens in the order a round reaches them; each `reach` gets the program there
// from the screen before.
const screens = [
  { name: 'sign-in screen',
    reach: (page) => waitFor('the sign-in form', () => page.evaluate(() => !!document.querySelector('input[type=password]')), 60000) },
  { name: 'main layout, no conversation, after a message tone',
    reach: async (page, { anna, boris }, channelId) => {
      await signIn(page, anna);
      await friendListed(page, boris);
      // A message in a conversation that is not open sounds the tone: what it woke must sleep again.
      // A token of its own: the one of the registration runs out within a long bench.
      const { accessToken } = await apiAs(null, 'POST', '/auth/login', { identifier: boris.username, password: boris.password });
      const socket = io(SERVICE_ORIGIN, { transports: ['websocket'], auth: { token: accessToken }, reconnection: false });
      try {
        await new Promise((resolve, reject) => { socket.once('connect', resolve); socket.once('connect_error', reject); });
        await socket.emitWithAck('message:send', { channelId, content: 'Ты где?' });
      } finally {
        socket.close();
      }
      await waitFor('the unread conversation in the title', () => page.evaluate(() => document.title.startsWith('(1)')));
    } },
  { name: 'conversation open, composer focused',
    reach: async (page, { boris }) => {
      await openConversation(page, boris);
      await page.evaluate(() => document.querySelector('input[placeholder="Написать сообщение..."]').focus());
    } },
  { name: 'settings dialog',
    reach: async (page) => {
      await waitFor('the profile button', () => clickByTitle(page, 'Профиль'));
      await waitFor('the settings dialog', () => page.evaluate(() => !!document.querySelector('[role=dialog][aria-label="Настройки"]')));
    } },
  { name: 'voice panel, in a voice room',
    reach: async (page) => {
      // No media server runs here: the room is the scripted one of the end-to-end suites, put in
      // at the adapter boundary, which the interface looks up when it joins.
      await page.evaluate(scriptedMediaRooms);
      await page.evaluate(() => document.querySelector('[role=dialog] [title="Закрыть"]').click());
      await waitFor('the settings dialog to close', () => page.evaluate(() => !document.querySelector('[role=dialog]')));
      await waitFor('the voice channel', () => page.evaluate((name) => {
        const row = [...document.querySelectorAll('.channel-row')].find((r) => r.textContent.includes(name));
        if (row) row.click();
        return !!row;
      }, VOICE_CHANNEL));
      await waitFor('the voice room', () => page.evaluate(() => !!document.querySelector('.voice-panel .voice-panel-live')
        && !!document.querySelector('.voice-participant')), 60000);
    } },
];

// One program start through every screen; the signed-in period is ended at the close, so that the
// next round starts at the sign-in screen again.
async function measureProgram(people, channelId, profileFolder) {
  const { port, child, page: first, stop } = await startProgram(tovik, [], isTovikPage, { XDG_DATA_HOME: profileFolder });
  const figures = [];
  try {
    await waitFor('the interface', async () => (await first.url()).startsWith('http://tovik.localhost'), 60000);
    // The person at the window has used it, as the browser counts it: a tone may sound.
    await first.send('Runtime.evaluate', { expression: '0', userGesture: true });
    first.close();
    for (const screen of screens) {
      const page = await PageSession.attach(port, isTovikPage, 60000);
      await screen.reach(page, people, channelId);
      const caret = await caretShown(page);
      // DevTools is let go before the quiet minute, so that it wakes nothing up.
      page.close();
      figures.push({ name: screen.name, caret, cpu: await quietCpu(child.pid) });
    }
    const page = await PageSession.attach(port, isTovikPage, 60000);
    await waitFor('the profile button', () => clickByTitle(page, 'Профиль'));
    await waitFor('the sign-out button', () => page.evaluate(() => {
      const button = [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Выйти из аккаунта');
      if (button) button.click();
      return !!button;
    }));
    await waitFor('the sign-in form', () => page.evaluate(() => !!document.querySelector('input[type=password]')), 60000);
    page.close();
  } finally {
    await stop();
  }
  return figures;
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const spread = (values) => `${Math.min(...values).toFixed(2)}–${Math.max(...values).toFixed(2)}`;
const load = () => os.loadavg().map((l) => l.toFixed(1)).join(' ');

(async () => {
  let mediaPort = 47500 + (process.pid % 400);
  while (!(await portIsFree(mediaPort))) mediaPort += 1;
  // A media address where nothing listens: the service signs grants for it, the scripted room connects.
  const service = await startService(['--livekit-url', `ws://127.0.0.1:${mediaPort}`]);
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'tovik-idle-'));
  try {
    const { people, channelId } = await registerFriends(50);
    const space = await apiAs(people.anna.token, 'POST', '/spaces', { name: VOICE_SPACE });
    await apiAs(people.anna.token, 'POST', `/spaces/${space.id}/channels`, { name: VOICE_CHANNEL, type: 'VOICE' });

    const runs = { plain: [], field: [], screens: screens.map(() => []) };
    const loads = [];
    for (let round = 0; round < rounds; ++round) {
      loads.push(load());
      runs.field.push(await measureFloor(true));
      runs.plain.push(await measureFloor(false));
      const profile = path.join(scratch, `round-${round}`);
      fs.mkdirSync(profile);
      (await measureProgram(people, channelId, profile)).forEach((figure, i) => runs.screens[i].push(figure));
      loads.push(load());
    }

    console.log(`CPU while idle over ${seconds} s (user + system, whole process tree, % of one core), medians of ${rounds} rounds (spread)`);
    console.log(`load average (1, 5, 15 min) at each round's start and end: ${loads.join(' | ')}`);
    console.log('');
    console.log('| window | focus | CPU % | floor CPU % | over the floor, points | target (at most 0.3) |');
    console.log('|---|---|---|---|---|---|');
    const floorPlain = median(runs.plain);
    const floorField = median(runs.field);
    console.log(`| bare web-engine window, static page (floor) | – | ${floorPlain.toFixed(2)} (${spread(runs.plain)}) | | | |`);
    console.log(`| bare web-engine window, focused text field (floor) | caret | ${floorField.toFixed(2)} (${spread(runs.field)}) | | | |`);
    screens.forEach((screen, i) => {
      const figures = runs.screens[i];
      const caret = figures.filter((f) => f.caret).length * 2 > figures.length;
      const cpu = figures.map((f) => f.cpu);
      const against = caret ? floorField : floorPlain;
      const over = median(cpu) - against;
      console.log(`| Tovik, ${screen.name} | ${caret ? 'caret' : 'no caret'} | ${median(cpu).toFixed(2)} (${spread(cpu)}) | `
        + `${against.toFixed(2)} | ${over.toFixed(2)} | ${over <= 0.3 ? 'met' : 'MISSED'} |`);
    });
  } finally {
    fs.rmSync(scratch, { recursive: true, force: true });
    await service.stop();
  }
})().catch((error) => { console.error(error); process.exit(1); });
