'use strict';
// A day in an hour: the real desktop program, signed in as Анна with six friends, used for
// BENCH_DAY_MINUTES (default 60) as a person uses it, one step every BENCH_DAY_STEP_MS (default
// 2000): switching conversations, typing and sending, receiving from friends (texts and
// stickers, in the open conversation and in others), sending stickers from the picker, opening the
// settings, switching the theme there and closing them. Once a minute the PSS of the program's
// whole process tree and the page's element count are sampled: from minute 5 to the end PSS should
// stay within 5 %, and the element count should not grow past what the first five minutes reached.
// Needs the reference service on the port the build has compiled in (started here).
// Usage (under a display and a keyring): node --experimental-websocket day.js <tovik>
const { io } = require('socket.io-client');
const { PageSession, waitFor, sleep } = require('../host/tests/window/devtools.js');
const { startService, SERVICE_ORIGIN } = require('../tests/e2e/harness');
const { processTree, treePssMiB, treeUssMiB } = require('./process-tree.js');
const { pssByProcessType, keepWasmMemory, pageMemory, printBreakdown } = require('./memory-breakdown.js');
const { startProgram, isTovikPage, signIn } = require('./desktop-world.js');
const { startCircle } = require('./circle');

const [tovik] = process.argv.slice(2);
const minutes = Number(process.env.BENCH_DAY_MINUTES || 60);
const stepMs = Number(process.env.BENCH_DAY_STEP_MS || 2000);
const FRIENDS = 6;
const HISTORY_EACH = 300;
const STEADY_FROM_MINUTE = 5;
const STICKERS = ['kak-dela', 'izvini', 'est-ideya'];

// What a person does, in the page: each returns once the program shows its effect.
const inPage = {
  friendsListed: (count) => document.getElementsByClassName('friend-row').length === count,
  openConversation: (name) => {
    [...document.getElementsByClassName('friend-row')]
      .find((r) => r.getElementsByClassName('friend-row-name')[0].textContent.trim() === name).click();
  },
  conversationOpen: (name) => {
    const header = document.querySelector('.header-name');
    return !!header && header.textContent.trim() === name && document.getElementsByClassName('message-row').length > 0;
  },
  type: (text) => {
    const field = document.querySelector('input[placeholder="Написать сообщение..."]');
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(field, text);
    field.dispatchEvent(new Event('input', { bubbles: true }));
    field.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
  },
  listed: (text) => [...document.getElementsByClassName('message-text')].some((t) => t.textContent === text),
  sendSticker: (label) => {
    document.querySelector('[title="Стикеры"]').click();
    return new Promise((resolve) => requestAnimationFrame(() => {
      const cells = [...document.querySelectorAll('.sticker-picker .sticker-cell')];
      (cells.find((c) => c.title === label) || cells[0]).click();
      resolve();
    }));
  },
  stickersListed: () => document.querySelectorAll('.message-row img').length,
  openSettings: () => document.querySelector('[title="Профиль"]').click(),
  settingsOpen: () => !!document.querySelector('[role="dialog"] [title="Закрыть"]'),
  switchTheme: () => {
    const dialog = document.querySelector('[role="dialog"]');
    const button = (text) => [...dialog.querySelectorAll('button')].find((b) => b.textContent.trim() === text);
    button('Внешний вид').click();
    const dark = document.documentElement.classList.contains('dark');
    const next = button(dark ? 'Светлая' : 'Тёмная');
    if (next) next.click();
  },
  closeSettings: () => document.querySelector('[role="dialog"] [title="Закрыть"]').click(),
  settingsClosed: () => !document.querySelector('[role="dialog"]'),
};

(async () => {
  const service = await startService();
  try {
    const circle = await startCircle(FRIENDS);
    for (const friend of circle.friends) {
      await circle.seed(friend, HISTORY_EACH / 2);
      await circle.seed(friend, HISTORY_EACH / 2, circle.anna);
    }
    const sockets = circle.friends.map((f) => io(SERVICE_ORIGIN, { auth: { token: f.token }, transports: ['websocket'] }));
    const program = await startProgram(tovik, [], isTovikPage);
    const { page } = program;
    const act = (fn, arg) => page.evaluate(fn, arg);
    const until = (what, fn, arg) => waitFor(what, () => page.evaluate(fn, arg), 60000);
    try {
      // The module's memory is found as it is made: the document is loaded again with the watch.
      // Without it (a reload that came too early, say) the run goes on, that column left empty.
      await page.send('Page.enable');
      await page.send('Page.addScriptToEvaluateOnNewDocument', { source: `(${keepWasmMemory})()` });
      for (let attempt = 0; attempt < 3; ++attempt) {
        await page.send('Page.reload', { ignoreCache: false });
        const watched = await waitFor('the module with its memory watched', () => page.evaluate(() => !!window.__benchWasmMemory), 20000)
          .catch(() => false);
        if (watched) break;
      }
      await signIn(page, circle.anna);
      await until('the friend list', inPage.friendsListed, FRIENDS);
      for (const s of sockets) if (!s.connected) await new Promise((resolve) => s.once('connect', resolve));

      let step = 0;
      let sent = 0;
      let open = 0;
      const friendSays = (friend, message) => new Promise((resolve, reject) => {
        sockets[circle.friends.indexOf(friend)].timeout(10000).emit('message:send', { channelId: friend.channelId, ...message },
          (error, answer) => (error || !answer?.message ? reject(error || new Error(JSON.stringify(answer))) : resolve()));
      });
      // One step of the person's hour, in turn.
      const steps = [
        async () => {
          open = (open + 1 + (step % 3)) % FRIENDS;
          const { displayName } = circle.friends[open];
          await act(inPage.openConversation, displayName);
          await until('the conversation', inPage.conversationOpen, displayName);
        },
        async () => {
          const text = `Анна пишет ${++sent}`;
          await act(inPage.type, text);
          await until('the sent message', inPage.listed, text);
        },
        async () => {
          const text = `${circle.friends[open].displayName} отвечает ${step}`;
          await friendSays(circle.friends[open], { content: text });
          await until('the answer', inPage.listed, text);
        },
        async () => {
          const before = await act(inPage.stickersListed);
          await act(inPage.sendSticker, STICKERS[step % STICKERS.length]);
          await until('the sticker sent', (n) => document.querySelectorAll('.message-row img').length > n, before);
        },
        // Elsewhere: friends write in conversations not open (the unread counts and the title follow).
        async () => {
          const other = circle.friends[(open + 1 + (step % (FRIENDS - 1))) % FRIENDS];
          await friendSays(other, step % 2 ? { content: `и ещё ${step}` } : { stickerId: STICKERS[step % STICKERS.length] });
        },
        async () => {
          await act(inPage.openSettings);
          await until('the settings', inPage.settingsOpen);
          await act(inPage.switchTheme);
          await act(inPage.closeSettings);
          await until('the settings closed', inPage.settingsClosed);
        },
      ];

      const samples = [];
      const breakdown = {};
      const start = Date.now();
      while (Date.now() - start < minutes * 60000) {
        const elapsed = Date.now() - start;
        if (elapsed >= samples.length * 60000) {
          const tree = processTree(program.child.pid);
          const { elements, wasmMiB } = await pageMemory(page);
          samples.push({ minute: samples.length, pssMiB: treePssMiB(tree), ussMiB: treeUssMiB(tree), elements, wasmMiB,
            rendererMiB: pssByProcessType(tree).renderer ?? NaN });
          if (samples.length - 1 === STEADY_FROM_MINUTE) breakdown.first = { byType: pssByProcessType(tree), pages: [await pageMemory(page)] };
        }
        await steps[step % steps.length]();
        ++step;
        await sleep(Math.max(0, start + step * stepMs - Date.now()));
      }
      const tree = processTree(program.child.pid);
      samples.push({ minute: (Date.now() - start) / 60000, pssMiB: treePssMiB(tree), ussMiB: treeUssMiB(tree), ...(await pageMemory(page)) });
      breakdown.last = { byType: pssByProcessType(tree), pages: [await pageMemory(page)] };

      const steady = samples.filter((s) => s.minute >= STEADY_FROM_MINUTE);
      const low = Math.min(...steady.map((s) => s.pssMiB));
      const high = Math.max(...steady.map((s) => s.pssMiB));
      const spread = steady.length ? (high - low) / low : NaN;
      const early = Math.max(...samples.filter((s) => s.minute < STEADY_FROM_MINUTE).map((s) => s.elements));
      const most = Math.max(...steady.map((s) => s.elements));
      console.log(`a day in an hour: the desktop program used for ${minutes} min, a step every ${stepMs} ms (${step} steps, ${sent} messages typed)`);
      console.log('');
      console.log('| | value | target |');
      console.log('|---|---|---|');
      console.log(`| PSS each minute, MiB | ${samples.map((s) => s.pssMiB.toFixed(0)).join(', ')} | |`);
      console.log(`| PSS from minute ${STEADY_FROM_MINUTE}, MiB | ${steady.length ? `${low.toFixed(0)}–${high.toFixed(0)}` : '–'} | |`);
      console.log(`| its spread | ${Number.isFinite(spread) ? `${(spread * 100).toFixed(1)} %` : `– (run more than ${STEADY_FROM_MINUTE} minutes)`} | within 5 % |`);
      // PSS shares a library's pages among every process on the machine that maps it: beside it,
      // the tree's private memory, which other programs starting and ending leave alone.
      console.log(`| private memory (USS) each minute, MiB | ${samples.map((s) => s.ussMiB.toFixed(0)).join(', ')} | |`);
      console.log(`| USS from minute ${STEADY_FROM_MINUTE}, MiB | ${steady.length ? `${Math.min(...steady.map((s) => s.ussMiB)).toFixed(0)}–${Math.max(...steady.map((s) => s.ussMiB)).toFixed(0)}` : '–'} | |`);
      console.log(`| renderer PSS each minute, MiB | ${samples.map((s) => s.rendererMiB?.toFixed(0) ?? '–').join(', ')} | |`);
      console.log(`| WebAssembly memory each minute, MiB | ${samples.map((s) => (Number.isFinite(s.wasmMiB) ? s.wasmMiB.toFixed(0) : '–')).join(', ')} | |`);
      console.log(`| elements each minute | ${samples.map((s) => s.elements).join(', ')} | |`);
      console.log(`| most elements from minute ${STEADY_FROM_MINUTE} / in the first ${STEADY_FROM_MINUTE} | ${steady.length ? most : '–'} / ${early} | no more |`);
      if (breakdown.first) {
        console.log('');
        printBreakdown(breakdown.first, breakdown.last);
      }
      console.log('');
      console.log(`a day in an hour -> ${spread <= 0.05 && most <= early ? 'met' : 'MISSED'}`);
    } finally {
      for (const s of sockets) s.close();
      page.close();
      await program.stop();
    }
  } finally {
    await service.stop();
  }
})().catch((error) => { console.error(error); process.exit(1); });
