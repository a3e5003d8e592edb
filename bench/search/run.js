'use strict';
// Search over the history at the service: BENCH_SEARCH_MESSAGES messages (default 100,000) of
// made-up Russian sentences in two conversations of one user, then each kind of query
// BENCH_SEARCH_ROUNDS times (default 200) over loopback HTTP, as the program asks it; prints the
// median and the 95th percentile of the answer time per kind, and over all of them. The service is
// the reference one on the embedded SQLite database, kept on disk as in use.
//   node bench/search/run.js
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { performance } = require('node:perf_hooks');
const { startService } = require('../../service/test/support/service');
const { registerUser, befriend } = require('../../service/test/support/people');

const MESSAGES = Number(process.env.BENCH_SEARCH_MESSAGES || 100000);
const ROUNDS = Number(process.env.BENCH_SEARCH_ROUNDS || 200);
const SEED_PIECE = 300;

const WORDS = ('привет как дела сегодня завтра вечером встретимся кафе работа проект отчёт письмо звонок '
  + 'машина дорога погода дождь солнце выходные дача море отпуск билеты поезд самолёт гостиница '
  + 'фильм книга музыка концерт театр выставка ужин обед завтрак кофе чай пицца торт магазин '
  + 'подарок праздник день рождения друзья семья мама папа брат сестра кошка собака врач аптека '
  + 'спасибо пожалуйста конечно может быть точно наверное потом сейчас утром ночью неделя месяц').split(' ');

// The same sentences every run: a small linear congruential generator.
function sentences(count, seed) {
  let state = seed;
  const next = () => { state = (state * 1103515245 + 12345) % 2147483648; return state; };
  return Array.from({ length: count }, () => Array.from({ length: 4 + (next() % 9) }, () => WORDS[next() % WORDS.length]).join(' '));
}

const median = (xs) => xs[Math.floor(xs.length / 2)];
const percentile = (xs, p) => xs[Math.min(xs.length - 1, Math.floor(xs.length * p))];

async function main() {
  const dataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'tovik-bench-search-'));
  const svc = await startService({ dataDir, store: { args: ['--data', dataDir], env: {} } });
  try {
    const anna = await registerUser(svc, 'anna');
    const boris = await registerUser(svc, 'boris');
    const dm = await befriend(svc, anna, boris);
    const club = (await svc.api('POST', '/api/spaces', { token: anna.token, body: { name: 'Клуб' } })).body;
    const general = club.channels.find((c) => c.type === 'TEXT');
    // A few rare texts among the common ones: the address asked for, and one word said once.
    const marks = { 137: 'Мой новый адрес: улица Лесная, дом 8', [Math.floor(MESSAGES / 3)]: 'Записал номер: кабинет семнадцать' };
    const inDm = Math.ceil(MESSAGES * 0.6);
    const started = performance.now();
    for (const [author, channel, count, seed, texts] of [['boris', dm.text.id, inDm, 7, marks], ['anna', general.id, MESSAGES - inDm, 11, {}]]) {
      const all = sentences(count, seed);
      for (const [n, text] of Object.entries(texts)) all[Number(n) - 1] = text;
      // In pieces that the service's body limit takes.
      for (let start = 0; start < count; start += SEED_PIECE) {
        const piece = all.slice(start, start + SEED_PIECE);
        const body = { username: author, channelId: channel, count: piece.length, texts: Object.fromEntries(piece.map((t, i) => [String(i + 1), t])) };
        const res = await svc.api('POST', '/test/seed-messages', { body });
        if (res.status !== 200) throw new Error(`seeding answered ${res.status}: ${res.text}`);
      }
    }
    console.log(`search over ${MESSAGES} messages (seeded in ${Math.round(performance.now() - started)} ms), ${ROUNDS} rounds per query`);

    const queries = [
      ['a word said once', 'семнадцать', ''],
      ['part of a word', 'адрес', ''],
      ['a common word', 'встретимся', ''],
      ['two words', 'кофе торт', ''],
      ['no match', 'электростанция', ''],
      ['in one conversation', 'отпуск', `&channelId=${dm.text.id}`],
    ];
    const all = [];
    const rows = [];
    for (const [kind, q, extra] of queries) {
      const times = [];
      let found = 0;
      for (let i = 0; i < ROUNDS; i++) {
        const t0 = performance.now();
        const res = await svc.api('GET', `/api/search/messages?q=${encodeURIComponent(q)}${extra}`, { token: anna.token });
        times.push(performance.now() - t0);
        if (res.status !== 200) throw new Error(`${q} answered ${res.status}: ${res.text}`);
        found = res.body.length;
      }
      times.sort((a, b) => a - b);
      all.push(...times);
      rows.push({ query: `${kind} ("${q}")`, found, 'median ms': median(times).toFixed(2), 'p95 ms': percentile(times, 0.95).toFixed(2) });
    }
    console.table(rows);
    all.sort((a, b) => a - b);
    console.log(`all queries: median ${median(all).toFixed(2)} ms, p95 ${percentile(all, 0.95).toFixed(2)} ms (target: median under 50 ms)`);
  } finally {
    await svc.stop();
    fs.rmSync(dataDir, { recursive: true, force: true });
  }
}

main().catch((err) => { console.error(err); process.exit(1); });
