'use strict';
const { test, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { startService } = require('./support/service');
const { registerUser, befriend } = require('./support/people');
const { connect, nextEvent, receivedOf, closeAll } = require('./support/sockets');

const dataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'tovik-data-'));
const resendDir = fs.mkdtempSync(path.join(os.tmpdir(), 'tovik-data-'));
after(() => {
  closeAll();
  fs.rmSync(dataDir, { recursive: true, force: true });
  fs.rmSync(resendDir, { recursive: true, force: true });
});

test('killing the process during a burst of sends loses no acknowledged message', async () => {
  const first = await startService({ dataDir });
  const anna = await registerUser(first, 'anna');
  const boris = await registerUser(first, 'boris');
  const dm = await befriend(first, anna, boris);
  const senders = await Promise.all([connect(first.base, anna.token), connect(first.base, anna.token), connect(first.base, boris.token)]);

  const acked = new Map(); // id -> content
  let killed = false;
  const burst = senders.map((socket, s) => (async () => {
    for (let i = 0; !killed && i < 2000; i++) {
      const content = `сокет ${s} сообщение ${i}`;
      try {
        const ack = await socket.timeout(5000).emitWithAck('message:send', { channelId: dm.text.id, content, clientTempId: `${s}-${i}` });
        if (ack.message) acked.set(ack.message.id, content);
      } catch {
        return; // the service is gone
      }
      if (acked.size >= 150 && !killed) {
        killed = true;
        first.proc.kill('SIGKILL');
      }
    }
  })());
  await Promise.all(burst);
  if (!killed) first.proc.kill('SIGKILL');
  assert.equal((await first.exited).signal, 'SIGKILL');
  closeAll();

  const second = await startService({ dataDir });
  try {
    const history = await second.api('GET', `/api/channels/${dm.text.id}/messages?limit=500`, { token: anna.token });
    assert.equal(history.status, 200, 'access tokens outlive a restart');
    const stored = new Map(history.body.map((m) => [m.id, m.content]));
    for (const [id, content] of acked) assert.equal(stored.get(id), content, `acknowledged message ${id} survived`);
    assert.ok(acked.size >= 150, `${acked.size} messages were acknowledged before the kill`);
    const login = await second.api('POST', '/api/auth/login', { body: { identifier: 'boris', password: 'horse battery staple 9' } });
    assert.equal(login.status, 200);
  } finally {
    await second.stop();
  }
});

test('a resend with the same clientTempId after a restart answers the stored copy and is not delivered again', async () => {
  const first = await startService({ dataDir: resendDir });
  const anna = await registerUser(first, 'anna');
  const boris = await registerUser(first, 'boris');
  const dm = await befriend(first, anna, boris);
  const payload = { channelId: dm.text.id, content: 'до перезапуска', clientTempId: '0b6f5f0e-8f1c-4d0e-9a55-3d2f7c1a9b42' };
  const a = await connect(first.base, anna.token);
  const stored = (await a.emitWithAck('message:send', payload)).message;
  closeAll();
  // Killed, as a crash would end it: only what is on disk counts.
  first.proc.kill('SIGKILL');
  await first.exited;

  const second = await startService({ dataDir: resendDir });
  try {
    const b = await connect(second.base, boris.token);
    b.emit('channel:join', { channelId: dm.text.id });
    const again = await connect(second.base, anna.token);
    again.emit('channel:join', { channelId: dm.text.id });
    await receivedOf(b, 'message:new', 100);
    assert.deepEqual((await again.emitWithAck('message:send', payload)).message, stored);
    // A new message after it is delivered, so the resend would have been too.
    const next = (await again.emitWithAck('message:send', { ...payload, content: 'после', clientTempId: 'next-1' })).message;
    assert.deepEqual(await nextEvent(b, 'message:new'), next);
    assert.deepEqual(await receivedOf(b, 'message:new'), []);
    // The other author's same clientTempId is their own message.
    const borisOwn = (await b.emitWithAck('message:send', { ...payload, content: 'моё' })).message;
    assert.notEqual(borisOwn.id, stored.id);
    const history = (await second.api('GET', `/api/channels/${dm.text.id}/messages`, { token: anna.token })).body;
    assert.deepEqual(history.map((m) => m.content), ['до перезапуска', 'после', 'моё']);
  } finally {
    closeAll();
    await second.stop();
  }
});

test('an orderly stop ends the links as a network failure would, so that the clients reconnect by themselves', async () => {
  const svc = await startService();
  try {
    const anna = await registerUser(svc, 'anna');
    const socket = await connect(svc.base, anna.token);
    const reason = new Promise((resolve) => socket.once('disconnect', resolve));
    await svc.stop();
    assert.equal(await reason, 'transport close', 'not the DISCONNECT packet, after which a client stays away');
  } finally {
    await svc.stop();
  }
});
