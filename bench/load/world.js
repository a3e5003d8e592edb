'use strict';
// The bench's people, made through the service's own API: `count` users, each in a direct
// conversation with one other and a member of two group spaces of GROUP_SIZE (two partitions of
// the users, the second shifted by half a group), each with one socket.io-client link that has
// joined its three text channels.
const { io } = require('socket.io-client');
const { request } = require('../../service/test/support/service');

const GROUP_SIZE = 10;
const PASSWORD = 'horse battery staple 9';

function api(base) {
  return async (method, path, { token, body } = {}) => {
    const res = await request(base, method, path, { token, body });
    if (res.status >= 300) throw new Error(`${method} ${path}: ${res.status} ${res.text}`);
    return res.body;
  };
}

async function inBatches(items, size, work) {
  const results = [];
  for (let i = 0; i < items.length; i += size) results.push(...await Promise.all(items.slice(i, i + size).map(work)));
  return results;
}

async function buildWorld(base, count) {
  if (count % GROUP_SIZE !== 0 || count % 2 !== 0) throw new Error(`BENCH_LOAD_USERS must be a multiple of ${GROUP_SIZE}`);
  const call = api(base);
  const indices = [...Array(count).keys()];
  const users = await inBatches(indices, 10, async (i) => {
    const auth = await call('POST', '/api/auth/register', { body: { email: `load${i}@example.test`, username: `load${i}`, password: PASSWORD } });
    return { id: auth.user.id, username: auth.user.username, token: auth.accessToken, channels: [] };
  });

  await inBatches(indices.filter((i) => i % 2 === 0), 10, async (i) => {
    const [a, b] = [users[i], users[i + 1]];
    await call('POST', '/api/friends/requests', { token: a.token, body: { username: b.username } });
    await call('POST', '/api/friends/requests', { token: b.token, body: { username: a.username } });
    const spaces = await call('GET', '/api/spaces', { token: a.token });
    const dm = spaces.find((s) => s.isDm && s.members.some((m) => m.id === b.id));
    const text = dm.channels.find((c) => c.type === 'TEXT').id;
    a.channels.push({ id: text, audience: 1 });
    b.channels.push({ id: text, audience: 1 });
  });

  const partitions = [(i) => Math.floor(i / GROUP_SIZE), (i) => Math.floor(((i + GROUP_SIZE / 2) % count) / GROUP_SIZE)];
  for (const groupOf of partitions) {
    const groups = new Map();
    for (const i of indices) {
      if (!groups.has(groupOf(i))) groups.set(groupOf(i), []);
      groups.get(groupOf(i)).push(users[i]);
    }
    await inBatches([...groups.values()], 4, async ([owner, ...members]) => {
      const space = await call('POST', '/api/spaces', { token: owner.token, body: { name: `Группа ${owner.username}` } });
      const { code } = await call('POST', `/api/spaces/${space.id}/invites`, { token: owner.token, body: { maxUses: 1000 } });
      for (const member of members) await call('POST', `/api/invites/${code}/accept`, { token: member.token, body: {} });
      const text = space.channels.find((c) => c.type === 'TEXT').id;
      for (const member of [owner, ...members]) member.channels.push({ id: text, audience: GROUP_SIZE - 1 });
    });
  }
  return users;
}

// Links each user to a node (taking turns) and joins their channels. A link handles its events in
// order, so once its first message is acknowledged its joins are in place.
async function connectWorld(users, bases) {
  await Promise.all(users.map(async (user, i) => {
    const socket = io(bases[i % bases.length], { transports: ['websocket'], auth: { token: user.token }, reconnection: false, forceNew: true });
    await new Promise((resolve, reject) => { socket.once('connect', resolve); socket.once('connect_error', reject); });
    for (const channel of user.channels) socket.emit('channel:join', { channelId: channel.id });
    await socket.timeout(30000).emitWithAck('message:send', { channelId: user.channels[0].id, content: 'warm-up' });
    user.socket = socket;
  }));
}

module.exports = { buildWorld, connectWorld, GROUP_SIZE };
