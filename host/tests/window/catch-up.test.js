// The desktop program catches up what was written while its link was away: the real program as
// Борис, signed in against the reference service, with his conversation with Анна open; Анна
// writes from a socket of the test's own while his link is cut (the service restarted, and
// separately his socket closed without a restart).
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { RunningProgram, APP_ORIGIN, waitFor } = require('./program.js');
const { startService, serviceControl, apiAs, freshUser } = require('../../../tests/e2e/harness');
const { connect, closeAll } = require('../../../service/test/support/sockets');

const DOWN = 'Нет соединения. Переподключаемся...';
const RESTORED = 'Соединение восстановлено';

let dataDir;
let service;
let program;
let anna;
let boris;
let channelId;

async function account(prefix, displayName) {
  const user = freshUser(prefix);
  const auth = await apiAs(null, 'POST', '/auth/register', user);
  await apiAs(auth.accessToken, 'PATCH', '/users/me', { displayName });
  return { ...user, id: auth.user.id, token: auth.accessToken, displayName };
}

// What the program's page shows: the listed texts and the connection strip's text (null: none).
function shown() {
  return program.page.evaluate(() => ({
    texts: [...document.querySelectorAll('.message-text')].map((e) => e.textContent),
    strip: document.querySelector('.connection-strip[role="status"]')?.textContent ?? null,
    header: document.querySelector('.header-name')?.textContent ?? null,
  }));
}

test.before(async () => {
  dataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'tovik-window-data-'));
  service = await startService(['--data', dataDir]);
  anna = await account('anna', 'Анна');
  boris = await account('boris', 'Борис');
  await apiAs(anna.token, 'POST', '/friends/requests', { username: boris.username });
  await apiAs(boris.token, 'POST', '/friends/requests', { username: anna.username });
  channelId = (await apiAs(anna.token, 'GET', '/spaces')).find((s) => s.isDm).channels.find((c) => c.type === 'TEXT').id;
  const { refreshToken } = await apiAs(null, 'POST', '/auth/login', { identifier: boris.username, password: boris.password });

  // Signed in as after an earlier session: the token in the keyring, the interface started afresh.
  // The first document has to be done looking for a token first: one it found would be renewed
  // (and the stored one spent) under the next.
  program = await RunningProgram.start();
  await program.page.waitForText('Регистрация');
  assert.deepEqual(await program.invoke('save_refresh_token', { token: refreshToken }), { ok: true, value: 'null' });
  await program.page.send('Page.navigate', { url: `${APP_ORIGIN}/` });
  await waitFor('Анна in the sidebar', () => program.page.evaluate(
    () => [...document.querySelectorAll('.friend-row')].some((r) => r.textContent.includes('Анна'))));
  await program.clickOn('.friend-row');
  await waitFor('the conversation with Анна', async () => (await shown()).header === 'Анна');
});

test.after(async () => {
  closeAll();
  if (program) {
    // The next suite's program starts signed out.
    await program.invoke('clear_refresh_token', {});
    await program.stop();
  }
  if (service) await service.stop();
  if (dataDir) fs.rmSync(dataDir, { recursive: true, force: true });
});

test('what was written while the link was away is listed in order without reopening the conversation', async () => {
  for (const cut of ['restart', 'socket']) {
    const texts = Array.from({ length: 5 }, (_, i) => `${cut === 'restart' ? 'После перезапуска' : 'Пока сокета не было'} №${i + 1}`);
    if (cut === 'restart') {
      await service.stop();
      service = await startService(['--data', dataDir]);
      await serviceControl('/hold-connect', { userId: boris.id, hold: true });
    } else {
      await serviceControl('/hold-connect', { userId: boris.id, hold: true });
      assert.ok((await serviceControl('/drop-sockets', { userId: boris.id, transportOnly: true })).dropped >= 1);
    }
    // Анна writes five while Борис is away; each is stored.
    const a = await connect(service.origin, anna.token);
    a.emit('channel:join', { channelId });
    for (const [i, content] of texts.entries()) {
      const ack = await a.emitWithAck('message:send', { channelId, content, clientTempId: `${cut}-${i}` });
      assert.equal(ack.message?.content, content);
    }
    await waitFor('the strip in the program', async () => (await shown()).strip === DOWN);
    assert.equal((await shown()).texts.filter((t) => texts.includes(t)).length, 0, 'nothing heard while away');

    await serviceControl('/hold-connect', { userId: boris.id, hold: false });
    await waitFor('all five listed', async () => {
      const now = (await shown()).texts;
      return texts.every((t) => now.includes(t));
    });
    const { texts: listed, header } = await shown();
    assert.deepEqual(listed.filter((t) => texts.includes(t)), texts, 'in order, each once');
    assert.equal(header, 'Анна', 'still the same conversation');
    await waitFor('the strip saying the link is back', async () => (await shown()).strip === RESTORED);
    await waitFor('the strip to go', async () => (await shown()).strip === null);
    closeAll();
  }
});
