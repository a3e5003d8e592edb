// Memory over a long run: the real program signed in with a conversation open while the friend
// sends a message every second (BENCH_MEMORY_MINUTES, default 10), the PSS of its whole process
// tree sampled every 10 s. From minute 2 on it should stay within 5 %. Needs the reference service
// on the port the build has compiled in (started here).
// Usage (under a display and a keyring): node --experimental-websocket memory-run.js <tovik>
'use strict';
const { io } = require('socket.io-client');
const { PageSession, waitFor, sleep } = require('../host/tests/window/devtools.js');
const { startService, SERVICE_ORIGIN } = require('../tests/e2e/harness');
const { processTree, treePssMiB } = require('./process-tree.js');
const { steadyMemory, pssByProcessType, printBreakdown } = require('./memory-breakdown.js');
const { registerFriends, startProgram, isTovikPage, signInAndOpen } = require('./desktop-world.js');

const [tovik] = process.argv.slice(2);
const minutes = Number(process.env.BENCH_MEMORY_MINUTES || 10);

(async () => {
  const service = await startService();
  try {
    const { people, channelId } = await registerFriends(50);
    const program = await startProgram(tovik, [], isTovikPage);
    const friend = io(SERVICE_ORIGIN, { auth: { token: people.boris.token }, transports: ['websocket'] });
    try {
      await signInAndOpen(program.page, people.anna, people.boris);
      // DevTools is let go for the run, so that only the program's own work counts.
      program.page.close();
      await new Promise((resolve) => (friend.connected ? resolve() : friend.once('connect', resolve)));

      const samples = [];
      const breakdown = {};
      const start = Date.now();
      let sent = 0;
      let acknowledged = 0;
      while (Date.now() - start < minutes * 60000) {
        const elapsed = Date.now() - start;
        if (elapsed >= samples.length * 10000) {
          const tree = processTree(program.child.pid);
          samples.push({ minute: elapsed / 60000, pssMiB: treePssMiB(tree) });
          if (!breakdown.first && elapsed >= 120000) breakdown.first = { byType: pssByProcessType(tree), pages: [] };
        }
        friend.timeout(10000).emit('message:send', { channelId, content: `сообщение ${++sent} в длинном прогоне` },
          (error, answer) => { if (!error && answer?.message) ++acknowledged; });
        await sleep(Math.max(0, start + sent * 1000 - Date.now()));
      }

      breakdown.last = { byType: pssByProcessType(processTree(program.child.pid)), pages: [] };
      // The last message must have reached the program's list, or it was not doing the work.
      const page = await PageSession.attach(program.port, isTovikPage, 60000);
      await waitFor('the last message in the list', () => page.evaluate((text) => [...document.querySelectorAll('.message-row')]
        .some((row) => row.textContent.includes(text)), `сообщение ${sent} в длинном прогоне`), 60000);
      page.close();

      const { spread, rows } = steadyMemory(samples, 'PSS');
      console.log(`memory: Tovik with a conversation open, a message arriving every second for ${minutes} min`);
      console.log('');
      console.log('| | value | target |');
      console.log('|---|---|---|');
      console.log(`| messages sent / acknowledged | ${sent} / ${acknowledged} | equal |`);
      console.log(`| PSS at the start, MiB | ${samples[0].pssMiB.toFixed(0)} | |`);
      for (const row of rows) console.log(row);
      console.log(`| PSS at the end, MiB | ${samples[samples.length - 1].pssMiB.toFixed(0)} | |`);
      if (breakdown.first) {
        console.log('');
        printBreakdown(breakdown.first, breakdown.last);
      }
      console.log('');
      console.log(`memory -> ${acknowledged === sent && spread <= 0.05 ? 'met' : 'MISSED'}`);
    } finally {
      friend.close();
      await program.stop();
    }
  } finally {
    await service.stop();
  }
})().catch((error) => { console.error(error); process.exit(1); });
