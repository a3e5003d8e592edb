'use strict';
// Opening a long conversation: the time from the history answer reaching the page to the list
// drawn and scrolled to its end, in the real program (WebAssembly, Chromium, reference service),
// beside a plain-JavaScript function in the same page that reads the same answer and builds the
// same rows in the same place (the latest ones, as many as the program drew) and scrolls to the end
// (the floor). Runs alternate; medians.
//   node bench/conversation/open.js            (BENCH_ROUNDS, default 5)
// Two answers are timed: the service's own (a channel holding 10,000 messages answers its latest
// page, which the program asks for), and all 10,000 messages in one answer, handed to the page in
// place of the service's so that the list itself is loaded.

const { startConversationWorld, TIMEOUT } = require('./world');
const { floorOpen } = require('./floorList');
const { apiAs, serviceControl } = require('../../tests/e2e/harness');

const STORED = 10000;
const rounds = Number(process.env.BENCH_ROUNDS || 5);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// In the page before the program starts: the moment the history answer is in the page's hands,
// that is when its body has been read (the program's own fetch and body read, seen from wrappers
// that settle first; the floor is handed the same text already read), then the first frame after
// which the list's last row holds the answer's last message and the list shows its end marker
// (scrolled to the end). The moment the answer's headers came is kept too, so the body's transfer
// can be told apart.
function watchHistory() {
  const bench = { armed: false, lastText: '', headersAt: 0, answeredAt: 0, doneAt: 0, rows: 0 };
  window.__openBench = bench;
  const fetch = window.fetch;
  const isHistory = (url) => /\/api\/channels\/[^/]+\/messages/.test(url);
  window.fetch = function benchFetch(input, init) {
    const answer = fetch.apply(this, arguments);
    const url = typeof input === 'string' ? input : input.url;
    if (bench.armed && isHistory(url)) answer.then(() => { bench.headersAt = performance.now(); });
    return answer;
  };
  const arrayBuffer = Response.prototype.arrayBuffer;
  Response.prototype.arrayBuffer = function benchArrayBuffer() {
    const body = arrayBuffer.apply(this, arguments);
    if (bench.armed && isHistory(this.url)) {
      body.then(() => {
        bench.answeredAt = performance.now();
        window.__benchUntilDrawn(bench.lastText, (at, rows) => Object.assign(bench, { doneAt: at, rows }));
      });
    }
    return body;
  };
  // Checks after each frame, in the task that follows it, whether the list is complete and at its
  // end: the frame's layout and paint are counted, and so is all the page did before drawing it
  // (a view may scroll from its own animation-frame callback, which runs after one registered here).
  window.__benchUntilDrawn = (lastText, done) => {
    const check = () => {
      const list = document.querySelector('.message-list');
      const rows = list ? list.getElementsByClassName('message-row') : [];
      const last = rows.length ? rows[rows.length - 1].getElementsByClassName('message-text')[0] : null;
      const end = last && last.textContent === lastText && list.getElementsByClassName('message-list-end')[0];
      if (end && end.getBoundingClientRect().bottom <= list.getBoundingClientRect().bottom + 1 && list.scrollTop > 0) {
        done(performance.now(), rows.length);
        return;
      }
      afterNextFrame();
    };
    const afterNextFrame = () => requestAnimationFrame(() => setTimeout(check, 0));
    afterNextFrame();
  };
}

// The 10,000 messages as the service would list them, both authors in turn.
function fullHistory(anna, boris, channelId) {
  const people = [anna, boris].map((p) => ({ id: p.id, username: p.username, displayName: p.displayName, avatarUrl: null, statusText: null }));
  const start = Date.UTC(2026, 0, 1, 8, 0, 0);
  return Array.from({ length: STORED }, (_, i) => {
    const author = people[i % 2];
    return {
      id: `bench-${i + 1}`, channelId, authorId: author.id, author,
      content: `Сообщение ${i + 1}: встречаемся в семь у входа, не опаздывайте!`, stickerId: null,
      createdAt: new Date(start + i * 20000).toISOString(), editedAt: null,
    };
  });
}

// The same history with a picture on one message in five (its place reserved from its size).
function withPictures(history) {
  return history.map((m, i) => (i % 5 === 4
    ? { ...m, attachments: [{ id: `picture-${i + 1}`, name: `photo-${i + 1}.jpg`, type: 'image/jpeg', size: 180000, width: 1600, height: 1200 }] }
    : m));
}

// Milliseconds from the answer to the drawn, scrolled list, and how many rows the program drew.
async function programOpen(world, page, lastText) {
  await world.openConversationWith(page, world.vera);
  await page.evaluate((t) => Object.assign(window.__openBench, { armed: true, lastText: t, headersAt: 0, answeredAt: 0, doneAt: 0, rows: 0 }), lastText);
  await world.openConversationWith(page, world.boris);
  await page.waitForFunction(() => window.__openBench.doneAt > 0, null, { timeout: TIMEOUT, polling: 50 }).catch(async (error) => {
    const list = await page.evaluate(() => {
      const l = document.querySelector('.message-list');
      return { bench: window.__openBench, rows: l && l.getElementsByClassName('message-row').length, top: l && l.scrollTop, height: l && l.clientHeight, scroll: l && l.scrollHeight };
    });
    throw new Error(`the list was not complete and at its end: ${JSON.stringify(list)}`, { cause: error });
  });
  const { headersAt, answeredAt, doneAt, rows } = await page.evaluate(() => window.__openBench);
  await page.evaluate(() => { window.__openBench.armed = false; });
  return { ms: doneAt - answeredAt, fromHeaders: doneAt - headersAt, rows };
}

async function measure(world, page, answerText) {
  const answer = JSON.parse(answerText);
  const lastText = answer[answer.length - 1].content;
  const runs = { program: [], fromHeaders: [], floor: [] };
  // One untimed run of each first, so both are timed warm.
  const { rows } = await programOpen(world, page, lastText);
  await floorOpen(page, answerText, world.anna.id, rows);
  for (let round = 0; round < rounds; round++) {
    const program = await programOpen(world, page, lastText);
    runs.program.push(program.ms);
    runs.fromHeaders.push(program.fromHeaders);
    await world.openConversationWith(page, world.vera);
    runs.floor.push(await floorOpen(page, answerText, world.anna.id, rows));
  }
  return { program: median(runs.program), fromHeaders: median(runs.fromHeaders), floor: median(runs.floor), runs, rows };
}

(async () => {
  const world = await startConversationWorld();
  try {
    const { anna, boris } = world;
    await serviceControl('/seed-messages', { username: boris.username, channelId: boris.channelId, count: STORED / 2 });
    await serviceControl('/seed-messages', { username: anna.username, channelId: boris.channelId, count: STORED / 2 });
    const browser = await world.signedInPage(anna, watchHistory);
    const { page } = browser;
    const version = browser.context.browser()?.version() ?? 'Chromium';

    const servicePage = await apiAs(anna.token, 'GET', `/channels/${boris.channelId}/messages`);
    const paged = await measure(world, page, JSON.stringify(servicePage));

    const everything = JSON.stringify(fullHistory(anna, boris, boris.channelId));
    await page.route(`**/api/channels/${boris.channelId}/messages*`, (route) => route.fulfill({
      status: 200, contentType: 'application/json', body: everything, headers: { 'access-control-allow-origin': '*' },
    }));
    const full = await measure(world, page, everything);

    // Thumbnails answered at once from the page's side, for the program and the floor alike.
    const thumbnail = await require('sharp')({ create: { width: 320, height: 240, channels: 3, background: '#3080c0' } }).webp().toBuffer();
    await page.route('**/api/attachments/**', (route) => route.fulfill({ status: 200, contentType: 'image/webp', body: thumbnail }));
    const pictured = JSON.stringify(withPictures(fullHistory(anna, boris, boris.channelId)));
    await page.unroute(`**/api/channels/${boris.channelId}/messages*`);
    await page.route(`**/api/channels/${boris.channelId}/messages*`, (route) => route.fulfill({
      status: 200, contentType: 'application/json', body: pictured, headers: { 'access-control-allow-origin': '*' },
    }));
    const pictures = await measure(world, page, pictured);
    if (browser.problems.length) console.error(browser.problems.join('\n'));

    console.log(`conversation open: history answer read → list drawn and scrolled to its end, medians of ${rounds} alternating runs, ${version}, headless`);
    console.log('(Tovik from the headers: the same, counted from the answer\'s headers, so with the body\'s transfer, which the floor does not have)');
    console.log('');
    console.log('| answer | messages | rows drawn | Tovik (WebAssembly) ms | plain JavaScript floor ms | ratio | target | Tovik from the headers ms |');
    console.log('|---|---|---|---|---|---|---|---|');
    const row = (name, n, r) => console.log(`| ${name} | ${n} | ${r.rows} | ${r.program.toFixed(1)} | ${r.floor.toFixed(1)} | ${(r.program / r.floor).toFixed(2)} | ≤ 1.5× and < 150 ms | ${r.fromHeaders.toFixed(1)} |`);
    row(`service's latest page of a channel holding ${STORED}`, servicePage.length, paged);
    row(`all ${STORED} in one answer`, STORED, full);
    row(`all ${STORED}, one in five with a picture`, STORED, pictures);
    console.log('');
    console.log(`runs (ms): page program ${paged.runs.program.map((v) => v.toFixed(0)).join(' ')}; floor ${paged.runs.floor.map((v) => v.toFixed(0)).join(' ')}`);
    console.log(`runs (ms): 10000 program ${full.runs.program.map((v) => v.toFixed(0)).join(' ')}; floor ${full.runs.floor.map((v) => v.toFixed(0)).join(' ')}`);
    console.log(`runs (ms): pictures program ${pictures.runs.program.map((v) => v.toFixed(0)).join(' ')}; floor ${pictures.runs.floor.map((v) => v.toFixed(0)).join(' ')}`);
  } finally {
    await world.stop();
  }
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
