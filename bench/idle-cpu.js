// CPU used over a quiet minute (BENCH_IDLE_SECONDS, default 60) by the real program signed in with
// a conversation open, beside the bare web-engine window with a focused text field, each summed
// over its whole process tree. Needs the reference service on the port the build has compiled in.
// Usage (under a display and a keyring): node --experimental-websocket idle-cpu.js <tovik> <floor>
'use strict';
const { spawn } = require('node:child_process');
const { PageSession, waitFor, sleep } = require('../host/tests/window/devtools.js');
const { startService, SERVICE_ORIGIN } = require('../tests/e2e/harness');
const { freePort, processTree, treeTicks, TICKS_PER_SECOND } = require('./process-tree.js');

const [tovik, floor] = process.argv.slice(2);
const seconds = Number(process.env.BENCH_IDLE_SECONDS || 60);
async function api(method, apiPath, body, token) {
  const res = await fetch(`${SERVICE_ORIGIN}/api${apiPath}`, {
    method, headers: { 'content-type': 'application/json', ...(token ? { authorization: `Bearer ${token}` } : {}) },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  if (!res.ok) throw new Error(`${method} ${apiPath} answered ${res.status}`);
  return res.json();
}

async function launch(program, args, wantedUrl, prepare) {
  const port = await freePort();
  const env = { ...process.env, QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}` };
  if (process.getuid() === 0) env.QTWEBENGINE_DISABLE_SANDBOX = '1';
  const child = spawn(program, args, { env, stdio: 'ignore' });
  try {
    const page = await PageSession.attach(port, wantedUrl, 60000);
    await prepare(page);
    // DevTools is let go before the quiet minute, so that it wakes nothing up.
    page.close();
    await sleep(3000);
    const before = treeTicks(processTree(child.pid));
    await sleep(seconds * 1000);
    return ((treeTicks(processTree(child.pid)) - before) / TICKS_PER_SECOND / seconds) * 100;
  } finally {
    child.kill('SIGTERM');
    await new Promise((resolve) => child.once('exit', resolve));
  }
}

// Signs in as Анна through the program's own form and opens the conversation with Борис.
async function signInAndOpen(page, who, friend) {
  await waitFor('the sign-in form', () => page.evaluate(() => !!document.querySelector('input[type=password]')), 60000);
  await page.evaluate(({ username, password }) => {
    const set = (input, value) => {
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, value);
      input.dispatchEvent(new Event('input', { bubbles: true }));
    };
    set(document.querySelector('input[placeholder="Email или имя пользователя"]'), username);
    set(document.querySelector('input[type=password]'), password);
    [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Войти').click();
  }, who);
  await waitFor('the friend list', () => page.evaluate((name) => [...document.querySelectorAll('.friend-row')]
    .some((row) => row.textContent.includes(name)), friend.displayName), 60000);
  await page.evaluate((name) => [...document.querySelectorAll('.friend-row')].find((row) => row.textContent.includes(name)).click(), friend.displayName);
  await waitFor('the conversation', () => page.evaluate(() => document.querySelectorAll('.message-row').length > 0), 60000);
}

(async () => {
  const service = await startService();
  try {
    const people = {};
    for (const [username, displayName] of [['anna', 'Анна'], ['boris', 'Борис']]) {
      const user = { email: `${username}@example.com`, username, password: `Long-Secret-42-${displayName.length}-quiet` };
      const auth = await api('POST', '/auth/register', user);
      await api('PATCH', '/users/me', { displayName }, auth.accessToken);
      people[username] = { ...user, displayName, token: auth.accessToken };
    }
    await api('POST', '/friends/requests', { username: 'boris' }, people.anna.token);
    await api('POST', '/friends/requests', { username: 'anna' }, people.boris.token);
    const spaces = await api('GET', '/spaces', undefined, people.anna.token);
    const channelId = spaces.find((s) => s.isDm).channels.find((c) => c.type === 'TEXT').id;
    await fetch(`${SERVICE_ORIGIN}/test/seed-messages`, { method: 'POST', headers: { 'content-type': 'application/json' },
      body: JSON.stringify({ username: 'boris', channelId, count: 50 }) });

    const floorCpu = await launch(floor, ['--text-field'], () => true, async (page) => {
      await waitFor('the focused field', () => page.evaluate(() => document.activeElement?.tagName === 'INPUT'), 60000);
    });
    const tovikCpu = await launch(tovik, [], (url) => url.startsWith('http://tovik.localhost'), (page) => signInAndOpen(page, people.anna, people.boris));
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
