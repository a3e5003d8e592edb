// Desktop notifications of the real program under Xvfb, against the reference service, on the
// private session bus of run.sh, where a notification service of the test's own
// (notification_server.cpp) records every call and clicks as the test tells it.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawn, execFileSync } = require('node:child_process');
const { io } = require('socket.io-client');
const { RunningProgram, waitFor } = require('./program.js');
const { fill, press, signOutFromSettings } = require('../../../tests/host-e2e/programPage');
const { startService, freshUser, apiAs, SERVICE_ORIGIN } = require('../../../tests/e2e/harness');

let service;
let server;
let program;
let records;
let boris;

// Every call the notification service got so far.
function calls() {
  return fs.existsSync(records) ? fs.readFileSync(records, 'utf8').trim().split('\n').filter(Boolean).map(JSON.parse) : [];
}
const notified = () => calls().filter((c) => c.call === 'Notify');

// Clicks the notification (its default action), as the person would on the desktop.
function click(id) {
  execFileSync('dbus-send', ['--session', '--type=method_call', '--dest=org.freedesktop.Notifications', '/control',
    'com.tovik.test.NotificationServer.Invoke', `uint32:${id}`, 'string:default']);
}

// The program's window gives up the keyboard focus (another program takes it), or takes it back.
function focusElsewhere() {
  const root = /Window id: (0x[0-9a-f]+)/.exec(execFileSync('xwininfo', ['-root'], { encoding: 'utf8' }))[1];
  execFileSync('xdotool', ['windowfocus', root]);
}
const windowFocused = () => program.page.evaluate(() => document.hasFocus());

async function account(prefix, displayName) {
  const user = freshUser(prefix);
  const auth = await apiAs(null, 'POST', '/auth/register', user);
  await apiAs(auth.accessToken, 'PATCH', '/users/me', { displayName });
  return { ...user, id: auth.user.id, token: auth.accessToken, displayName };
}

// Борис, writing from a program of his own.
async function writer(user) {
  const socket = io(SERVICE_ORIGIN, { path: '/socket.io/', transports: ['websocket'], auth: { token: user.token }, reconnection: false });
  await new Promise((resolve, reject) => { socket.once('connect', resolve); socket.once('connect_error', reject); });
  return {
    socket,
    async say(channelId, content) {
      const ack = await socket.emitWithAck('message:send', { channelId, content });
      assert.ok(ack.message, JSON.stringify(ack));
    },
  };
}

const openRow = (selector, text) => waitFor(`the row "${text}"`, () => program.page.evaluate(({ selector, text }) => {
  const row = [...document.querySelectorAll(selector)].find((r) => r.textContent.includes(text) && !r.disabled);
  if (!row) return false;
  row.click();
  return true;
}, { selector, text }));
const header = () => program.page.evaluate(() => document.querySelector('.header-name')?.textContent);
const windowTitle = () => execFileSync('xwininfo', ['-root', '-tree'], { encoding: 'utf8' })
  .split('\n').filter((l) => /1180x760\+/.test(l)).map((l) => /"([^"]*)"/.exec(l)?.[1]);

test.before(async () => {
  service = await startService();
  records = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'tovik-notify-')), 'calls.jsonl');
  server = spawn(process.env.TOVIK_NOTIFICATION_SERVER, [records, 'actions,body,body-markup'], { stdio: ['ignore', 'pipe', 'inherit'] });
  await new Promise((resolve, reject) => {
    server.stdout.once('data', resolve);
    server.once('exit', (code) => reject(new Error(`the notification service ended with ${code}`)));
  });
});
test.after(async () => {
  boris?.socket.close();
  if (program) await program.stop();
  server?.kill();
  if (service) await service.stop();
});

test('messages the user is not looking at raise one notification per conversation, and a click opens it', async () => {
  const anna = await account('anna', 'Анна');
  const b = await account('boris', 'Борис');
  await apiAs(anna.token, 'POST', '/friends/requests', { username: b.username });
  await apiAs(b.token, 'POST', '/friends/requests', { username: anna.username });
  const club = await apiAs(anna.token, 'POST', '/spaces', { name: 'Клуб' });
  await apiAs(b.token, 'POST', `/invites/${(await apiAs(anna.token, 'POST', `/spaces/${club.id}/invites`, {})).code}/accept`, {});
  const spaces = await apiAs(anna.token, 'GET', '/spaces');
  const direct = spaces.find((s) => s.isDm).channels.find((c) => c.type === 'TEXT').id;
  const general = club.channels.find((c) => c.type === 'TEXT').id;
  boris = await writer(b);

  program = await RunningProgram.start();
  await program.page.waitForText('Регистрация');
  await fill(program.page, 'Email или имя пользователя', anna.username);
  await fill(program.page, 'Пароль', anna.password);
  await press(program.page, 'Войти');
  await openRow('.friend-row', 'Борис');
  await waitFor('the conversation with Борис', async () => (await header()) === 'Борис');
  await waitFor('the window focused', windowFocused);

  // The open conversation in the focused window raises nothing; another conversation does.
  await boris.say(direct, 'Ты тут?');
  await boris.say(general, 'Всем привет');
  const [first] = await waitFor('a notification', () => notified().length && notified());
  assert.equal(notified().length, 1, JSON.stringify(notified()));
  assert.deepEqual(
    [first.appName, first.appIcon, first.summary, first.body, first.actions, first.replacesId, first.hints['desktop-entry']],
    ['Tovik', 'com.tovik.app', 'Борис', 'Всем привет', ['default', 'Открыть'], 0, 'com.tovik.app']);
  assert.deepEqual(first.hints['image-data'], { width: 64, height: 64, channels: 4, bytes: 64 * 64 * 4 }, 'the program\'s icon');

  // Read: its notification goes.
  await openRow('.channel-row', 'общий');
  await waitFor('the notification closed', () => calls().some((c) => c.call === 'CloseNotification' && c.id === first.id));

  // While the window is in the background even the open conversation notifies; the body is text,
  // never markup, and the window's title counts the unread conversation.
  focusElsewhere();
  await waitFor('the window in the background', async () => !(await windowFocused()));
  await boris.say(general, '<b>жирный</b> & ещё');
  const second = await waitFor('a second notification', () => notified()[1]);
  assert.equal(second.body, '&lt;b&gt;жирный&lt;/b&gt; &amp; ещё');
  await waitFor('the count in the window title', () => windowTitle().includes('(1) Tovik'));

  // Without the text: "Новое сообщение"; the conversation's notification is replaced, not stacked.
  await program.page.evaluate(() => document.querySelector('[title="Профиль"]').click());
  await press(program.page, 'Уведомления');
  await program.page.evaluate(() => document.querySelector('[role="switch"][aria-label="Показывать текст сообщения"]').click());
  await press(program.page, 'Закрыть');
  await boris.say(general, 'секрет');
  const third = await waitFor('a third notification', () => notified()[2]);
  assert.deepEqual([third.summary, third.body, third.replacesId], ['Борис', 'Новое сообщение', second.id]);
  await boris.say(direct, 'А тут?');
  const fourth = await waitFor('the direct conversation\'s own notification', () => notified()[3]);
  assert.deepEqual([fourth.body, fourth.replacesId], ['Новое сообщение', 0]);

  // A click brings the window forward and opens that conversation.
  click(fourth.id);
  await waitFor('the window focused again', windowFocused);
  await waitFor('the conversation with Борис open', async () => (await header()) === 'Борис');

  // Signing out takes every notification of hers away.
  const open = second.id;
  await signOutFromSettings(program.page);
  await waitFor('her notifications closed', () => calls().some((c) => c.call === 'CloseNotification' && c.id === open));
  await waitFor('the plain title', () => windowTitle().includes('Tovik'));
});
