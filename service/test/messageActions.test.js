'use strict';
// Edits, deletions, replies and reactions: who may do which, what the records say afterwards,
// and who hears of it.
const { test, before, after, beforeEach } = require('node:test');
const assert = require('node:assert/strict');
const { startService } = require('./support/service');
const { registerUser, freshPair, befriend } = require('./support/people');
const { connect, nextEvent, receivedOf, closeAll } = require('./support/sockets');

let svc;
// anna owns the group space "Друзья", boris and vera are its members, gleb is not; anna and boris
// are friends with a direct-message channel.
let anna;
let boris;
let vera;
let gleb;
let dm;
let group;
before(async () => { svc = await startService(); });
after(async () => { closeAll(); await svc.stop(); });
beforeEach(async () => {
  closeAll();
  ({ anna, boris } = await freshPair(svc));
  vera = await registerUser(svc, 'vera');
  gleb = await registerUser(svc, 'gleb');
  dm = await befriend(svc, anna, boris);
  const space = (await svc.api('POST', '/api/spaces', { token: anna.token, body: { name: 'Друзья' } })).body;
  const { code } = (await svc.api('POST', `/api/spaces/${space.id}/invites`, { token: anna.token, body: {} })).body;
  for (const who of [boris, vera]) await svc.api('POST', `/api/invites/${code}/accept`, { token: who.token, body: {} });
  group = { ...space, text: space.channels.find((c) => c.type === 'TEXT') };
});

const call = (who, method, path, body) => svc.api(method, `/api${path}`, { token: who.token, body });
const refusal = (res) => [res.status, res.body?.code];
const historyOf = async (channelId, who = anna) => (await call(who, 'GET', `/channels/${channelId}/messages`)).body;
const reaction = (messageId, emoji) => `/messages/${messageId}/reactions/${encodeURIComponent(emoji)}`;

async function send(who, channelId, content, extra = {}) {
  const socket = await connect(svc.base, who.token);
  const ack = await socket.emitWithAck('message:send', { channelId, content, ...extra });
  socket.close();
  return ack.message ?? ack;
}

test('only the author edits, and only text; the edit is trimmed, marked and kept', async () => {
  const message = await send(boris, group.text.id, 'опечатка');
  const sticker = await send(boris, group.text.id, '', { stickerId: 'privet' });
  const cases = [
    [anna, message.id, { content: 'x' }, [403, 'NOT_MESSAGE_AUTHOR'], 'the space owner'],
    [vera, message.id, { content: 'x' }, [403, 'NOT_MESSAGE_AUTHOR'], 'another member'],
    [gleb, message.id, { content: 'x' }, [403, 'NOT_A_MEMBER'], 'a stranger, as for the history'],
    [gleb, 'no-such-message', { content: 'x' }, [404, 'MESSAGE_NOT_FOUND'], 'an unknown id'],
    [boris, sticker.id, { content: 'x' }, [400, 'NOT_A_TEXT_MESSAGE'], 'a sticker'],
    [boris, message.id, { content: '   ' }, [400, 'EMPTY_MESSAGE'], 'empty'],
    [boris, message.id, { content: 'я'.repeat(4001) }, [400, 'CONTENT_TOO_LONG'], 'too long'],
    [boris, message.id, { content: 7 }, [400, 'VALIDATION_FAILED'], 'not text'],
  ];
  for (const [who, id, body, expected, what] of cases) {
    assert.deepEqual(refusal(await call(who, 'PATCH', `/messages/${id}`, body)), expected, what);
  }
  assert.equal((await historyOf(group.text.id))[0].editedAt, null, 'refusals change nothing');

  const edited = await call(boris, 'PATCH', `/messages/${message.id}`, { content: '  исправлено  ' });
  assert.equal(edited.status, 200);
  assert.equal(edited.body.content, 'исправлено');
  assert.match(edited.body.editedAt, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
  assert.deepEqual({ ...edited.body, content: message.content, editedAt: null }, message, 'nothing else changes');
  assert.deepEqual((await historyOf(group.text.id, vera))[0], edited.body);

  const again = await call(boris, 'PATCH', `/messages/${message.id}`, { content: 'исправлено' });
  assert.equal(again.body.editedAt, edited.body.editedAt, 'the same text again is no new edit');
});

test('the author deletes their message, the owner of a group space any there, nobody else', async () => {
  const byBoris = await send(boris, group.text.id, 'раз');
  const another = await send(boris, group.text.id, 'два');
  const inDm = await send(anna, dm.text.id, 'личное');
  const cases = [
    [vera, byBoris.id, [403, 'NOT_MESSAGE_AUTHOR'], 'another member'],
    [gleb, byBoris.id, [403, 'NOT_A_MEMBER'], 'a stranger'],
    [boris, inDm.id, [403, 'NOT_MESSAGE_AUTHOR'], 'the other side of a direct conversation'],
    [anna, 'no-such-message', [404, 'MESSAGE_NOT_FOUND'], 'an unknown id'],
  ];
  for (const [who, id, expected, what] of cases) {
    assert.deepEqual(refusal(await call(who, 'DELETE', `/messages/${id}`)), expected, what);
  }
  assert.equal((await historyOf(group.text.id)).length, 2, 'refusals delete nothing');

  assert.equal((await call(anna, 'DELETE', `/messages/${byBoris.id}`)).status, 200, 'the owner');
  assert.equal((await call(boris, 'DELETE', `/messages/${another.id}`)).status, 200, 'the author');
  assert.equal((await call(anna, 'DELETE', `/messages/${inDm.id}`)).status, 200, 'the author, in a direct conversation');
  assert.deepEqual(await historyOf(group.text.id), []);
  assert.deepEqual(await historyOf(dm.text.id), []);
  assert.deepEqual(refusal(await call(boris, 'DELETE', `/messages/${another.id}`)), [404, 'MESSAGE_NOT_FOUND'], 'gone is gone');
});

test('every program of every member hears of edits, deletions and reactions; strangers hear nothing', async () => {
  const message = await send(anna, group.text.id, 'было');
  const veraShowing = await connect(svc.base, vera.token);
  veraShowing.emit('channel:join', { channelId: group.text.id });
  const veraElsewhere = await connect(svc.base, vera.token);
  const author = await connect(svc.base, anna.token);
  const stranger = await connect(svc.base, gleb.token);
  await receivedOf(veraShowing, 'message:updated', 100);

  const edited = (await call(anna, 'PATCH', `/messages/${message.id}`, { content: 'стало' })).body;
  for (const socket of [veraShowing, veraElsewhere, author]) assert.deepEqual(await nextEvent(socket, 'message:updated'), edited);

  const reacted = (await call(boris, 'PUT', reaction(message.id, '🔥'))).body;
  assert.deepEqual(await nextEvent(veraElsewhere, 'message:updated'), reacted);
  await call(boris, 'PUT', reaction(message.id, '🔥'));
  assert.deepEqual(await receivedOf(veraElsewhere, 'message:updated'), [], 'a reaction given twice is news once');

  await call(anna, 'DELETE', `/messages/${message.id}`);
  for (const socket of [veraShowing, veraElsewhere, author]) {
    assert.deepEqual(await nextEvent(socket, 'message:deleted'), { id: message.id, channelId: group.text.id });
  }
  assert.deepEqual(stranger.received.filter((r) => r.event.startsWith('message:')), []);
});

test('a reply quotes the start of the message it answers, in the same channel only, and nothing once that is gone', async () => {
  const long = `${'ё'.repeat(199)}😀 и дальше`;
  const original = await send(anna, dm.text.id, long);
  const sticker = await send(anna, dm.text.id, '', { stickerId: 'wow' });
  const elsewhere = await send(boris, group.text.id, 'в группе');

  const reply = await send(boris, dm.text.id, 'ответ', { replyToId: original.id, clientTempId: 'r-1' });
  assert.deepEqual(reply.replyTo, {
    id: original.id,
    authorId: anna.id,
    author: original.author,
    content: `${'ё'.repeat(199)}😀`,
    stickerId: null,
  }, 'two hundred characters, the last one whole');
  assert.deepEqual((await send(boris, dm.text.id, 'на стикер', { replyToId: sticker.id })).replyTo,
    { id: sticker.id, authorId: anna.id, author: sticker.author, content: '', stickerId: 'wow' });
  assert.equal((await send(boris, dm.text.id, 'просто')).replyTo, null);

  for (const replyToId of [elsewhere.id, 'no-such-message', 5]) {
    assert.deepEqual(await send(boris, dm.text.id, 'мимо', { replyToId }), { error: 'INVALID_REPLY' }, String(replyToId));
  }

  await call(anna, 'PATCH', `/messages/${original.id}`, { content: 'короче' });
  assert.equal((await historyOf(dm.text.id)).find((m) => m.id === reply.id).replyTo.content, 'короче', 'the quote follows an edit');

  await call(anna, 'DELETE', `/messages/${original.id}`);
  const kept = (await historyOf(dm.text.id)).find((m) => m.id === reply.id);
  assert.deepEqual([kept.content, kept.replyTo], ['ответ', null]);
  const retried = await send(boris, dm.text.id, 'ответ', { replyToId: original.id, clientTempId: 'r-1' });
  assert.equal(retried.id, reply.id, 'a retry still finds its first copy');
});

test('reactions: eight emoji, one of each per user, counted in the order given', async () => {
  const message = await send(anna, group.text.id, 'ура');
  for (const emoji of ['💩', 'like', '❤', '👍👍']) {
    assert.deepEqual(refusal(await call(boris, 'PUT', reaction(message.id, emoji))), [400, 'INVALID_REACTION'], emoji);
  }
  assert.deepEqual(refusal(await call(gleb, 'PUT', reaction(message.id, '👍'))), [403, 'NOT_A_MEMBER']);
  assert.deepEqual(refusal(await call(boris, 'PUT', reaction('no-such-message', '👍'))), [404, 'MESSAGE_NOT_FOUND']);

  await call(boris, 'PUT', reaction(message.id, '❤️'));
  await call(vera, 'PUT', reaction(message.id, '👍'));
  await call(boris, 'PUT', reaction(message.id, '👍'));
  const twice = await call(boris, 'PUT', reaction(message.id, '👍'));
  assert.equal(twice.status, 200);
  assert.deepEqual(twice.body.reactions, [
    { emoji: '❤️', count: 1, userIds: [boris.id] },
    { emoji: '👍', count: 2, userIds: [vera.id, boris.id] },
  ]);
  assert.deepEqual((await historyOf(group.text.id))[0].reactions, twice.body.reactions);

  const taken = await call(vera, 'DELETE', reaction(message.id, '👍'));
  assert.deepEqual(taken.body.reactions.map((r) => [r.emoji, r.count]), [['❤️', 1], ['👍', 1]]);
  assert.equal((await call(vera, 'DELETE', reaction(message.id, '👍'))).status, 200, 'taking back what is not there is no error');
  await call(boris, 'DELETE', reaction(message.id, '❤️'));
  assert.deepEqual((await historyOf(group.text.id))[0].reactions, [{ emoji: '👍', count: 1, userIds: [boris.id] }]);

  await call(anna, 'DELETE', `/messages/${message.id}`);
  assert.deepEqual(refusal(await call(boris, 'PUT', reaction(message.id, '👍'))), [404, 'MESSAGE_NOT_FOUND']);
});

test('history before a message pages back in order, and says when that message is not the channel\'s', async () => {
  const sent = [];
  for (let i = 1; i <= 5; i++) sent.push(await send(anna, dm.text.id, `№${i}`));
  const page = async (query, who = anna) => call(who, 'GET', `/channels/${dm.text.id}/messages?${query}`);
  assert.deepEqual((await page(`before=${sent[4].id}&limit=2`)).body.map((m) => m.content), ['№3', '№4']);
  assert.deepEqual((await page(`before=${sent[1].id}`)).body, [sent[0]]);
  assert.deepEqual((await page(`before=${sent[0].id}`)).body, []);
  const elsewhere = await send(boris, group.text.id, 'там');
  assert.deepEqual(refusal(await page(`before=${elsewhere.id}`)), [404, 'MESSAGE_NOT_FOUND']);
  assert.equal((await page('before=')).status, 400);
  assert.equal((await page(`before=${sent[1].id}`, gleb)).status, 403);
});
