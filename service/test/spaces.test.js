'use strict';
const { test, before, after, beforeEach } = require('node:test');
const assert = require('node:assert/strict');
const { TokenVerifier } = require('livekit-server-sdk');
const { startService } = require('./support/service');
const { registerUser, freshPair, befriend } = require('./support/people');
const { connect, nextEvent, receivedOf, closeAll } = require('./support/sockets');

const LIVEKIT = { url: 'ws://media.example.test:7880', key: 'test-key', secret: 'test-secret-of-enough-length-0123456789' };

let svc;
let anna;
let boris;
before(async () => {
  svc = await startService({
    args: ['--livekit-url', LIVEKIT.url, '--livekit-key', LIVEKIT.key],
    env: { TOVIK_LIVEKIT_SECRET: LIVEKIT.secret },
  });
});
after(async () => { closeAll(); await svc.stop(); });
beforeEach(async () => {
  closeAll();
  ({ anna, boris } = await freshPair(svc));
});

const post = (who, path, body) => svc.api('POST', path, { token: who.token, body });
const spacesOf = async (who) => (await svc.api('GET', '/api/spaces', { token: who.token })).body;

test('a new space has a text and a voice channel; members add channels in display order', async () => {
  const created = await post(anna, '/api/spaces', { name: '  Друзья  ' });
  assert.equal(created.status, 201);
  assert.equal(created.body.name, 'Друзья');
  assert.equal(created.body.isDm, false);
  assert.deepEqual(created.body.channels.map((c) => c.type), ['TEXT', 'VOICE']);

  const added = await post(anna, `/api/spaces/${created.body.id}/channels`, { name: ' игры ', type: 'VOICE' });
  assert.deepEqual([added.status, added.body.name, added.body.type], [201, 'игры', 'VOICE']);
  const [space] = await spacesOf(anna);
  assert.deepEqual(space.channels.map((c) => c.name).slice(-1), ['игры']);
  assert.deepEqual(space.members.map((m) => m.id), [anna.id]);

  const cases = [
    [anna, `/api/spaces/${created.body.id}/channels`, { name: 'x', type: 'VIDEO' }, 400, 'INVALID_CHANNEL_TYPE'],
    [anna, `/api/spaces/${created.body.id}/channels`, { name: ' ', type: 'TEXT' }, 400, 'INVALID_NAME'],
    [boris, `/api/spaces/${created.body.id}/channels`, { name: 'x', type: 'TEXT' }, 403, 'NOT_A_MEMBER'],
    [anna, '/api/spaces/nope/channels', { name: 'x', type: 'TEXT' }, 404, 'SPACE_NOT_FOUND'],
    [anna, '/api/spaces', { name: '' }, 400, 'INVALID_NAME'],
    [anna, '/api/spaces', { name: 'игры\u202E' }, 400, 'INVALID_NAME'],
    [anna, `/api/spaces/${created.body.id}/channels`, { name: '\u202Bобщий', type: 'TEXT' }, 400, 'INVALID_NAME'],
    [boris, `/api/spaces/${created.body.id}/invites`, {}, 403, 'NOT_A_MEMBER'],
  ];
  for (const [who, path, body, status, code] of cases) {
    const res = await post(who, path, body);
    assert.deepEqual([res.status, res.body.code], [status, code], `${path} ${JSON.stringify(body)}`);
  }
});

test('invites let people join until they expire or run out of uses', async () => {
  const space = (await post(anna, '/api/spaces', { name: 'Клуб' })).body;
  const invite = await post(anna, `/api/spaces/${space.id}/invites`, {});
  assert.equal(invite.status, 201);
  assert.match(invite.body.code, /^[A-Z0-9]{8}$/);

  const joined = await post(boris, `/api/invites/${invite.body.code.toLowerCase()}/accept`, {});
  assert.equal(joined.status, 200);
  assert.deepEqual((await spacesOf(boris)).map((s) => s.id), [space.id]);
  assert.deepEqual((await spacesOf(anna))[0].members.map((m) => m.id), [anna.id, boris.id]);

  const single = (await post(anna, `/api/spaces/${space.id}/invites`, { maxUses: 1 })).body.code;
  const soon = (await post(anna, `/api/spaces/${space.id}/invites`, { expiresInSeconds: 60 })).body.code;
  const vera = await registerUser(svc, 'vera');
  const gleb = await registerUser(svc, 'gleb');
  assert.equal((await post(vera, `/api/invites/${single}/accept`, {})).status, 200);
  assert.equal((await post(vera, `/api/invites/${single}/accept`, {})).status, 200, 'a member re-using an invite spends nothing');
  await svc.api('POST', '/test/clock', { body: { advanceMs: 61_000 } });
  gleb.token = (await svc.api('POST', '/api/auth/login', { body: { identifier: 'gleb', password: 'horse battery staple 9' } })).body.accessToken;
  const cases = [
    [single, 410, 'INVITE_MAX_USES_REACHED'],
    [soon, 410, 'INVITE_EXPIRED'],
    ['NOSUCH99', 404, 'INVITE_NOT_FOUND'],
  ];
  for (const [code, status, errorCode] of cases) {
    const res = await post(gleb, `/api/invites/${code}/accept`, {});
    assert.deepEqual([res.status, res.body.code], [status, errorCode], code);
  }
  assert.deepEqual(await spacesOf(gleb), []);
});

test('direct-message spaces take no invites or extra channels', async () => {
  const dm = await befriend(svc, anna, boris);
  assert.equal((await post(anna, `/api/spaces/${dm.id}/invites`, {})).body.code, 'CANNOT_INVITE_TO_DM');
  assert.equal((await post(anna, `/api/spaces/${dm.id}/channels`, { name: 'x', type: 'TEXT' })).body.code, 'CANNOT_MODIFY_DM');
});

test('channel history is the stored messages in display order, for members only', async () => {
  const dm = await befriend(svc, anna, boris);
  const socket = await connect(svc.base, anna.token);
  const sent = [];
  for (const content of ['раз', 'два', 'три']) {
    sent.push((await socket.emitWithAck('message:send', { channelId: dm.text.id, content, clientTempId: `t-${content}` })).message);
  }
  const history = await svc.api('GET', `/api/channels/${dm.text.id}/messages`, { token: boris.token });
  assert.deepEqual(history.body, sent);
  assert.deepEqual(history.body.map((m) => m.content), ['раз', 'два', 'три']);
  const last2 = await svc.api('GET', `/api/channels/${dm.text.id}/messages?limit=2`, { token: boris.token });
  assert.deepEqual(last2.body.map((m) => m.content), ['два', 'три']);

  const vera = await registerUser(svc, 'vera');
  const cases = [
    [vera, `/api/channels/${dm.text.id}/messages`, 403, 'NOT_A_MEMBER'],
    [anna, '/api/channels/nope/messages', 404, 'CHANNEL_NOT_FOUND'],
    [anna, `/api/channels/${dm.text.id}/messages?limit=0`, 400, 'VALIDATION_FAILED'],
  ];
  for (const [who, path, status, code] of cases) {
    const res = await svc.api('GET', path, { token: who.token });
    assert.deepEqual([res.status, res.body.code], [status, code], path);
  }
});

test('the voice token is a LiveKit grant for the channel room, signed with the configured key', async () => {
  const dm = await befriend(svc, anna, boris);
  const res = await post(anna, '/api/voice/token', { channelId: dm.voice.id });
  assert.equal(res.status, 200);
  assert.equal(res.body.url, LIVEKIT.url);
  const claims = await new TokenVerifier(LIVEKIT.key, LIVEKIT.secret).verify(res.body.token);
  assert.equal(claims.sub, anna.id);
  assert.equal(claims.name, 'anna');
  assert.equal(claims.video.room, dm.voice.id);
  assert.equal(claims.video.roomJoin, true);
  await assert.rejects(new TokenVerifier(LIVEKIT.key, 'another-secret-of-enough-length-01234').verify(res.body.token));

  const vera = await registerUser(svc, 'vera');
  const cases = [
    [vera, dm.voice.id, 403, 'NOT_A_MEMBER'],
    [anna, 'nope', 404, 'CHANNEL_NOT_FOUND'],
    [anna, dm.text.id, 400, 'NOT_A_VOICE_CHANNEL'],
  ];
  for (const [who, channelId, status, code] of cases) {
    const refused = await post(who, '/api/voice/token', { channelId });
    assert.deepEqual([refused.status, refused.body.code], [status, code], channelId);
  }
});

test('members hear space:updated when a space gains a channel or a member; others hear nothing', async () => {
  const vera = await registerUser(svc, 'vera');
  const a = await connect(svc.base, anna.token);
  const aSecond = await connect(svc.base, anna.token);
  const b = await connect(svc.base, boris.token);
  const v = await connect(svc.base, vera.token);

  const space = (await post(anna, '/api/spaces', { name: 'Клуб' })).body;
  assert.deepEqual(await nextEvent(aSecond, 'space:updated'), { spaceId: space.id }, 'the creator\'s other devices');
  await nextEvent(a, 'space:updated');
  const { code } = (await post(anna, `/api/spaces/${space.id}/invites`, {})).body;
  await post(boris, `/api/invites/${code}/accept`, {});
  assert.deepEqual(await nextEvent(a, 'space:updated', (p) => p.spaceId === space.id), { spaceId: space.id });
  await nextEvent(b, 'space:updated');

  await post(boris, `/api/spaces/${space.id}/channels`, { name: 'игры', type: 'VOICE' });
  assert.deepEqual(await nextEvent(a, 'space:updated'), { spaceId: space.id });
  await nextEvent(b, 'space:updated');

  // Using the invite again as a member changes nothing, so nobody is told.
  await post(boris, `/api/invites/${code}/accept`, {});
  assert.deepEqual(await receivedOf(a, 'space:updated'), []);
  assert.deepEqual(await receivedOf(v, 'space:updated'), [], 'outsiders hear nothing');
});
