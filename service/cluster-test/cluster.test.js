'use strict';
// Two service nodes on one PostgreSQL database and one Redis, behind nginx with the service's own
// configuration, all started here on free ports; clients are real socket.io-client links through
// nginx, placed on the node each case needs.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { startPostgres } = require('../test/support/postgres');
const { startRedis } = require('../test/support/redis');
const { startNginx } = require('../test/support/nginx');
const { startService, request } = require('../test/support/service');
const { registerUser, befriend, dmSpaceOf, PASSWORD } = require('../test/support/people');
const { connect, nextEvent, closeAll } = require('../test/support/sockets');

// A node that misses two beats is taken for dead: 2 s here, 10 s by default.
const HEARTBEAT_MS = 1000;
const SWEPT_WITHIN_MS = 20 * HEARTBEAT_MS;

let postgres;
let redis;
let nginx;
let nodes;
let front; // the API through the balancer, as people reach it

before(async () => {
  [postgres, redis] = await Promise.all([startPostgres(), startRedis()]);
  const store = { env: { TOVIK_DATABASE: await postgres.createDatabase(), TOVIK_REDIS: redis.url } };
  const args = ['--node-heartbeat', String(HEARTBEAT_MS), '--trust-proxy', '127.0.0.1', '--login-max-failures', '3'];
  nodes = await Promise.all([startService({ store, args }), startService({ store, args })]);
  nginx = await startNginx(nodes.map((node) => new URL(node.base).host));
  front = { base: nginx.base, api: (method, p, options) => request(nginx.base, method, p, options) };
});

after(async () => {
  closeAll();
  await nginx?.stop();
  await Promise.all((nodes || []).map((node) => node.stop()));
  await Promise.all([redis?.stop(), postgres?.stop()]);
});

// The next `event` of `emitter`, or a failure once `ms` have passed without it.
function once(emitter, event, ms = SWEPT_WITHIN_MS) {
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`no ${event} within ${ms} ms`)), ms);
    emitter.once(event, (value) => { clearTimeout(timer); resolve(value); });
  });
}

const localSockets = async (node, user) => (await node.api('POST', '/test/node-sockets', { body: { userId: user.id } })).body.count;

// A link through nginx that landed on `node`: nginx takes turns between the nodes, so a few
// tries reach either one.
async function connectOn(node, user, options) {
  for (let attempt = 0; attempt < 10; attempt++) {
    const before = await localSockets(node, user);
    const socket = await connect(front.base, user.token, options);
    if (await localSockets(node, user) > before) return socket;
    socket.close();
  }
  throw new Error(`no link of ${user.user.username} reached ${node.base}`);
}

test('friends on different nodes hear the request, the acceptance and each other, online while any link is', async () => {
  const anna = await registerUser(front, 'anna');
  const boris = await registerUser(front, 'boris');
  const a = await connectOn(nodes[0], anna);
  const b = await connectOn(nodes[1], boris);

  await front.api('POST', '/api/friends/requests', { token: anna.token, body: { username: 'boris' } });
  assert.equal((await nextEvent(b, 'friend:request:new')).from, anna.id);
  const [request] = (await front.api('GET', '/api/friends/requests', { token: boris.token })).body.incoming;
  assert.equal((await front.api('POST', `/api/friends/requests/${request.id}/accept`, { token: boris.token })).status, 200);
  await Promise.all([nextEvent(a, 'friend:accepted'), nextEvent(b, 'friend:accepted')]);
  assert.deepEqual(await nextEvent(a, 'presence:update'), { userId: boris.id, status: 'ONLINE' });
  assert.deepEqual(await nextEvent(b, 'presence:update'), { userId: anna.id, status: 'ONLINE' });

  // boris sits in their call room on node 1 and has a second link on node 0. Closing the first
  // ends his seat there; that node handles the presence of a closed link before its seat, so by
  // the time anna hears the seat go she would have heard boris go offline, had he.
  const dm = await dmSpaceOf(front, anna, boris);
  b.emit('voice:join', { channelId: dm.voice.id });
  await nextEvent(a, 'voice:participants', (p) => p.participants.includes(boris.id));
  const bHere = await connectOn(nodes[0], boris);
  b.close();
  await nextEvent(a, 'voice:participants', (p) => p.channelId === dm.voice.id && p.participants.length === 0);
  assert.equal(a.received.some((r) => r.event === 'presence:update'), false, 'online while the other link is up');
  bHere.close();
  assert.deepEqual(await nextEvent(a, 'presence:update'), { userId: boris.id, status: 'OFFLINE' });
});

test('a conversation across nodes: typing, messages and a call', async () => {
  const vera = await registerUser(front, 'vera');
  const gleb = await registerUser(front, 'gleb');
  await front.api('PATCH', '/api/users/me', { token: gleb.token, body: { displayName: 'Глеб' } });
  const dm = await befriend(front, vera, gleb);
  const v = await connectOn(nodes[0], vera);
  const g = await connectOn(nodes[1], gleb);
  // A link handles its events in order, so once its first message is acknowledged it has joined.
  for (const s of [v, g]) s.emit('channel:join', { channelId: dm.text.id });
  await Promise.all([v, g].map((s, n) => s.emitWithAck('message:send', { channelId: dm.text.id, content: `${n}` })));

  v.emit('typing:start', { channelId: dm.text.id });
  g.emit('typing:start', { channelId: dm.text.id });
  assert.deepEqual(await nextEvent(g, 'typing:update'), { userId: vera.id, channelId: dm.text.id, typing: true });
  assert.deepEqual(await nextEvent(v, 'typing:update'), { userId: gleb.id, channelId: dm.text.id, typing: true });
  const { message } = await v.emitWithAck('message:send', { channelId: dm.text.id, content: 'привет с другого узла', clientTempId: 'c-1' });
  assert.deepEqual(await nextEvent(g, 'message:new', (m) => m.id === message.id), message);

  v.emit('voice:join', { channelId: dm.voice.id });
  assert.equal((await nextEvent(g, 'call:incoming')).from.id, vera.id);
  g.emit('voice:join', { channelId: dm.voice.id });
  const both = (p) => p.channelId === dm.voice.id && p.participants.length === 2;
  assert.deepEqual((await nextEvent(v, 'voice:participants', both)).participants, [vera.id, gleb.id]);
  const late = await connectOn(nodes[0], gleb);
  assert.deepEqual(await nextEvent(late, 'voice:snapshot'), { [dm.voice.id]: [vera.id, gleb.id] });

  g.emit('voice:leave', { channelId: dm.voice.id });
  assert.deepEqual((await nextEvent(v, 'voice:participants', (p) => p.participants.length === 1)).participants, [vera.id]);
  v.emit('voice:leave', { channelId: dm.voice.id });
  await nextEvent(g, 'voice:participants', (p) => p.participants.length === 0);
  g.emit('voice:join', { channelId: dm.voice.id });
  assert.equal((await nextEvent(v, 'call:incoming')).from.id, gleb.id);
  v.emit('call:decline', { channelId: dm.voice.id });
  assert.deepEqual(await nextEvent(g, 'call:declined'), { by: 'vera' });
});

test('failed sign-ins count on every node alike', async () => {
  await registerUser(front, 'dina');
  const login = (node, password) => node.api('POST', '/api/auth/login', { body: { identifier: 'dina', password } });
  for (const node of [nodes[0], nodes[1], nodes[0]]) assert.equal((await login(node, 'wrong')).status, 401);
  for (const node of [...nodes, front]) assert.equal((await login(node, PASSWORD)).status, 429, node.base);
});

test('a node that stalls past two beats is swept, and when it wakes its clients reconnect and are online again', async () => {
  const [stalled, watcher] = nodes;
  const [lev, mira] = await Promise.all(['lev', 'mira'].map((name) => registerUser(front, name)));
  await befriend(front, lev, mira);
  const l = await connectOn(stalled, lev, { reconnection: true, reconnectionDelay: 50, reconnectionDelayMax: 200 });
  const m = await connectOn(watcher, mira);
  await nextEvent(m, 'presence:update', (p) => p.userId === lev.id && p.status === 'ONLINE');

  stalled.proc.kill('SIGSTOP');
  try {
    assert.deepEqual(await nextEvent(m, 'presence:update', () => true, SWEPT_WITHIN_MS), { userId: lev.id, status: 'OFFLINE' });
  } finally {
    stalled.proc.kill('SIGCONT');
  }
  await once(l.io, 'reconnect');
  assert.deepEqual(await nextEvent(m, 'presence:update'), { userId: lev.id, status: 'ONLINE' });
});

test('a killed node: its users go offline on the other, its voice seats end, and a message sent into the kill is stored once', async () => {
  const [doomed, survivor] = nodes;
  const names = ['egor', 'zoya', 'ivan'];
  const [egor, zoya, ivan] = await Promise.all(names.map((name) => registerUser(front, name)));
  const egorDm = await befriend(front, egor, ivan);
  const zoyaDm = await befriend(front, zoya, ivan);
  // egor reconnects at once, as the program does; zoya's link stays down.
  const e = await connectOn(doomed, egor, { reconnection: true, reconnectionDelay: 50, reconnectionDelayMax: 200 });
  const z = await connectOn(doomed, zoya);
  const i = await connectOn(survivor, ivan);
  for (const s of [e, i]) s.emit('channel:join', { channelId: egorDm.text.id });
  z.emit('voice:join', { channelId: zoyaDm.voice.id });
  await nextEvent(i, 'call:incoming', (p) => p.channelId === zoyaDm.voice.id);

  // The doomed node stores egor's message and tells the channel, but its acknowledgement never
  // leaves: the node dies first.
  await doomed.api('POST', '/test/next-ack', { body: { mode: 'withhold', userId: egor.id } });
  const send = { channelId: egorDm.text.id, content: 'отправлено в момент падения', clientTempId: 'kill-1' };
  let acknowledged = false;
  e.emit('message:send', send, () => { acknowledged = true; });
  const delivered = await nextEvent(i, 'message:new');
  const reconnected = once(e.io, 'reconnect');
  doomed.proc.kill('SIGKILL');
  await doomed.exited;

  assert.deepEqual(await nextEvent(i, 'presence:update', (p) => p.userId === zoya.id && p.status === 'OFFLINE', SWEPT_WITHIN_MS), { userId: zoya.id, status: 'OFFLINE' });
  assert.deepEqual(await nextEvent(i, 'call:cancelled', () => true, SWEPT_WITHIN_MS), { channelId: zoyaDm.voice.id });
  assert.deepEqual(await nextEvent(i, 'voice:participants', (p) => p.channelId === zoyaDm.voice.id && !p.participants.length, SWEPT_WITHIN_MS),
    { channelId: zoyaDm.voice.id, participants: [] });

  // egor's link came back through nginx to the survivor; the program re-joins and retries.
  await reconnected;
  assert.equal(await localSockets(survivor, egor), 1);
  e.emit('channel:join', { channelId: egorDm.text.id });
  const retried = await e.timeout(5000).emitWithAck('message:send', send);
  assert.equal(retried.message.id, delivered.id);
  const history = (await front.api('GET', `/api/channels/${egorDm.text.id}/messages`, { token: ivan.token })).body;
  assert.deepEqual(history.map((m) => m.id), [delivered.id], 'stored once');
  assert.equal(acknowledged, false, 'the first acknowledgement died with its node');

  // A new link of ivan's hears who is online now: egor (back on the survivor), not zoya.
  const fresh = await connect(survivor.base, ivan.token);
  assert.deepEqual(await nextEvent(fresh, 'presence:update'), { userId: egor.id, status: 'ONLINE' });
  assert.deepEqual(await nextEvent(fresh, 'voice:snapshot'), {});
  assert.equal(fresh.received.some((r) => r.event === 'presence:update'), false, 'zoya is offline');
  assert.equal(i.received.filter((r) => r.event === 'message:new').length, 0, 'the retry was not delivered again');
});
