'use strict';
// Round trips of one message on loopback, in the real program (WebAssembly in Chromium, reference
// service) beside a plain page that does the same with socket.io-client and a few DOM calls
// (roundTrip.js says what is timed and how).
//   node bench/conversation/latency.js       (BENCH_MESSAGES per kind and page, default 50)

const { SERVICE_ORIGIN, APP_ORIGIN } = require('../../tests/e2e/harness');
const { startConversationWorld, TIMEOUT } = require('./world');
const { SOCKET_IO, BATCH, installWatch, installSender, plainChat, alternate, printTable } = require('./roundTrip');

const messages = Number(process.env.BENCH_MESSAGES || 50);

async function waitDone(page) {
  await page.waitForFunction(() => window.__latency.done > 0, null, { timeout: TIMEOUT, polling: 'raf' });
  return page.evaluate(() => window.__latency);
}

async function sendOne(page, text) {
  const field = page.getByPlaceholder('Написать сообщение...', { exact: true });
  await field.fill(text);
  await page.evaluate((t) => window.__arm(t, true), text);
  await field.press('Enter');
  const w = await waitDone(page);
  return w.done - w.key;
}

async function receiveOne(page, text) {
  await page.evaluate((t) => { window.__arm(t, false); window.__otherSend(t); }, text);
  const w = await waitDone(page);
  return w.done - w.sent;
}

(async () => {
  const world = await startConversationWorld();
  try {
    const { anna, boris } = world;
    const sender = { origin: SERVICE_ORIGIN, token: boris.token, channelId: boris.channelId };

    const program = await world.signedInPage(anna, installWatch);
    await world.openConversationWith(program.page, boris);
    await program.page.addScriptTag({ path: SOCKET_IO });
    await program.page.evaluate(installSender, sender);

    // The plain page is the program's own document (same origin, same address space, same
    // stylesheets) with the program's script kept from loading.
    const plain = await program.context.newPage();
    await plain.route('**/assets/tovik.js', (route) => route.abort());
    await plain.addInitScript(installWatch);
    await plain.goto(`${APP_ORIGIN}/`);
    await plain.addScriptTag({ path: SOCKET_IO });
    await plain.evaluate(plainChat, { origin: SERVICE_ORIGIN, token: anna.token, channelId: boris.channelId, ownId: anna.id });
    await plain.evaluate(installSender, sender);

    const runs = await alternate({ program: program.page, plain }, messages, {
      send: sendOne, receive: receiveOne, bringToFront: (page) => page.bringToFront(),
    });
    if (program.problems.length) console.error(program.problems.join('\n'));

    const version = program.context.browser()?.version() ?? 'Chromium';
    printTable(`conversation round trips on loopback: ${messages} messages of each kind per page, alternating batches of ${BATCH}, ${version}, headless`, runs);
  } finally {
    await world.stop();
  }
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
