// CPU used over a quiet minute (BENCH_IDLE_SECONDS, default 60) by the real program signed in with
// a conversation open, beside the bare web-engine window with a focused text field, each summed
// over its whole process tree. Needs the reference service on the port the build has compiled in.
// Usage (under a display and a keyring): node --experimental-websocket idle-cpu.js <tovik> <floor>
'use strict';
const { waitFor, sleep } = require('../host/tests/window/devtools.js');
const { startService } = require('../tests/e2e/harness');
const { processTree, treeTicks, TICKS_PER_SECOND } = require('./process-tree.js');
const { registerFriends, startProgram, isTovikPage, signInAndOpen } = require('./desktop-world.js');

const [tovik, floor] = process.argv.slice(2);
const seconds = Number(process.env.BENCH_IDLE_SECONDS || 60);

async function launch(program, args, wantedUrl, prepare) {
  const { child, page, stop } = await startProgram(program, args, wantedUrl);
  try {
    await prepare(page);
    // DevTools is let go before the quiet minute, so that it wakes nothing up.
    page.close();
    await sleep(3000);
    const before = treeTicks(processTree(child.pid));
    await sleep(seconds * 1000);
    return ((treeTicks(processTree(child.pid)) - before) / TICKS_PER_SECOND / seconds) * 100;
  } finally {
    await stop();
  }
}

(async () => {
  const service = await startService();
  try {
    const { people } = await registerFriends(50);

    const floorCpu = await launch(floor, ['--text-field'], () => true, async (page) => {
      await waitFor('the focused field', () => page.evaluate(() => document.activeElement?.tagName === 'INPUT'), 60000);
    });
    const tovikCpu = await launch(tovik, [], isTovikPage, (page) => signInAndOpen(page, people.anna, people.boris));
    console.log(`CPU while idle over ${seconds} s (user + system, whole process tree, % of one core)`);
    console.log('');
    console.log('| window | CPU % |');
    console.log('|---|---|');
    console.log(`| bare web-engine window, focused text field (floor) | ${floorCpu.toFixed(2)} |`);
    console.log(`| Tovik, signed in, conversation open | ${tovikCpu.toFixed(2)} |`);
  } finally {
    await service.stop();
  }
})().catch((error) => { console.error(error); process.exit(1); });
