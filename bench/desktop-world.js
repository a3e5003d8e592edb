// What the desktop benches share: two friends on the reference service with their direct-message
// channel, the real program started with DevTools on a free port, and the sign-in and opening of
// the conversation through the program's own controls.
'use strict';
const { spawn } = require('node:child_process');
const { PageSession, waitFor } = require('../host/tests/window/devtools.js');
const { apiAs, serviceControl } = require('../tests/e2e/harness');
const { freePort } = require('./process-tree.js');

// Анна and Борис, friends, and Борис's first `seeded` messages in their channel.
async function registerFriends(seeded) {
  const people = {};
  for (const [username, displayName] of [['anna', 'Анна'], ['boris', 'Борис']]) {
    const user = { email: `${username}@example.com`, username, password: `Long-Secret-42-${displayName.length}-quiet` };
    const auth = await apiAs(null, 'POST', '/auth/register', user);
    await apiAs(auth.accessToken, 'PATCH', '/users/me', { displayName });
    people[username] = { ...user, displayName, id: auth.user.id, token: auth.accessToken };
  }
  await apiAs(people.anna.token, 'POST', '/friends/requests', { username: 'boris' });
  await apiAs(people.boris.token, 'POST', '/friends/requests', { username: 'anna' });
  const spaces = await apiAs(people.anna.token, 'GET', '/spaces');
  const channelId = spaces.find((s) => s.isDm).channels.find((c) => c.type === 'TEXT').id;
  await serviceControl('/seed-messages', { username: 'boris', channelId, count: seeded });
  return { people, channelId };
}

// Starts a program with DevTools on a free port and attaches to its page; `stop` ends it.
// `extraEnv` adds to the environment (a second program needs a profile folder of its own).
async function startProgram(program, args, wantedUrl, extraEnv = {}) {
  const port = await freePort();
  const env = { ...process.env, ...extraEnv, QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}` };
  if (process.getuid() === 0) env.QTWEBENGINE_DISABLE_SANDBOX = '1';
  const child = spawn(program, args, { env, stdio: 'ignore' });
  const exited = new Promise((resolve) => child.once('exit', resolve));
  const stop = async () => {
    child.kill('SIGTERM');
    await exited;
  };
  try {
    const page = await PageSession.attach(port, wantedUrl, 60000);
    return { child, port, page, stop };
  } catch (error) {
    await stop();
    throw error;
  }
}

const isTovikPage = (url) => url.startsWith('http://tovik.localhost');

// Fills in the program's own sign-in form and sends it.
async function signIn(page, who) {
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
}

// Signs in through the program's own form and opens the conversation with `friend`.
async function signInAndOpen(page, who, friend) {
  await signIn(page, who);
  await waitFor('the friend list', () => page.evaluate((name) => [...document.querySelectorAll('.friend-row')]
    .some((row) => row.textContent.includes(name)), friend.displayName), 60000);
  await page.evaluate((name) => [...document.querySelectorAll('.friend-row')].find((row) => row.textContent.includes(name)).click(), friend.displayName);
  await waitFor('the conversation', () => page.evaluate(() => document.querySelectorAll('.message-row').length > 0), 60000);
}

module.exports = { registerFriends, startProgram, isTovikPage, signIn, signInAndOpen };
