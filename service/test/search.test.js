'use strict';
// Finding what was said: full-text search over the conversations a user belongs to, the pages
// a jump to a found message reads, and the index kept in step with the messages whatever
// changes them.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { registerUser } = require('./support/people');
const { connect } = require('./support/sockets');
const { storeConfig, storeName } = require('./support/stores');
const { friendsInEachTest } = require('./support/eachTest');
const { openDatabase } = require('../src/store');
const { migrate } = require('../src/store/migrate');
const { MIGRATIONS } = require('../src/store/migrations');
const { createSearchStore } = require('../src/store/search');

let svc;
let anna;
let boris;
let dm;
friendsInEachTest((world) => ({ svc, anna, boris, dm } = world));

const get = (who, path) => svc.api('GET', path, { token: who.token });
const search = (who, q, extra = '') => get(who, `/api/search/messages?q=${encodeURIComponent(q)}${extra}`);
const contents = (res) => res.body.map((m) => m.message.content);

async function sendAll(who, channelId, texts) {
  const socket = await connect(svc.base, who.token);
  const sent = [];
  for (const content of texts) sent.push((await socket.emitWithAck('message:send', { channelId, content })).message);
  return sent;
}

// The marked parts of a result's snippet, as text.
const marked = (result) => result.snippet.matches.map(({ start, length }) => Array.from(result.snippet.text).slice(start, start + length).join(''));

test('parts of words match whatever their case, every word is needed, and the newest come first', async () => {
  await sendAll(boris, dm.text.id, [
    'Мой новый АДРЕС: Лесная, 8',
    'Запиши адреса всех гостей',
    'Адресат выбыл',
    'Встречаемся у Лесного озера в субботу',
    'sticker time',
  ]);
  const found = await search(anna, 'адрес');
  assert.equal(found.status, 200);
  assert.deepEqual(contents(found), ['Адресат выбыл', 'Запиши адреса всех гостей', 'Мой новый АДРЕС: Лесная, 8']);
  assert.deepEqual(found.body.map(marked), [['Адрес'], ['адрес'], ['АДРЕС']]);
  const [first] = found.body;
  assert.equal(first.message.author.id, boris.id);
  assert.deepEqual(first.channel, { id: dm.text.id, name: dm.text.name, type: 'TEXT' });
  assert.deepEqual(first.space, { id: dm.id, name: dm.name, isDm: true });

  // Words in any order, each a part of a word; words shorter than three letters are left out.
  assert.deepEqual(contents(await search(anna, 'лесн  адрес')), ['Мой новый АДРЕС: Лесная, 8']);
  assert.deepEqual(contents(await search(anna, 'у лесно')), ['Встречаемся у Лесного озера в субботу']);
  assert.deepEqual((await search(anna, 'лесн адрес')).body.map(marked), [['АДРЕС', 'Лесн']]);
  assert.deepEqual(contents(await search(anna, 'адрес озер')), []);
  assert.deepEqual(contents(await search(boris, 'TIME')), ['sticker time'], 'the author finds their own messages too');
});

test('what is typed is looked for as text: the query language and wildcards mean nothing', async () => {
  await sendAll(boris, dm.text.id, ['скидка 50% на всё', 'a_b_c', 'он сказал "да" и ушёл', 'NEAR OR NOT']);
  for (const [q, expected] of [
    ['50%', ['скидка 50% на всё']],
    ['0%_', []],
    ['a_b', ['a_b_c']],
    ['"да"', ['он сказал "да" и ушёл']],
    ['OR NOT', ['NEAR OR NOT']],
    ['NOT*', []],
    ['сказал)', []],
    ['%%%', []],
  ]) {
    const res = await search(anna, q);
    assert.equal(res.status, 200, `${q}: ${JSON.stringify(res.body)}`);
    assert.deepEqual(contents(res), expected, q);
  }
});

test('a query under three characters, or an unknown place to read on from, is refused', async () => {
  for (const q of ['', 'ад', '  ад  ', '😀😀']) {
    const res = await search(anna, q);
    assert.equal(res.status, 400, q);
    assert.deepEqual(res.body, { code: 'QUERY_TOO_SHORT', minLength: 3 });
  }
  assert.equal((await get(anna, '/api/search/messages')).body.code, 'QUERY_TOO_SHORT');
  assert.equal((await search(anna, 'а'.repeat(201))).body.code, 'QUERY_TOO_LONG');
  assert.equal((await search(anna, 'адрес', '&before=nope')).body.code, 'MESSAGE_NOT_FOUND');
  assert.equal((await svc.api('GET', '/api/search/messages?q=abc')).status, 401);
});

test('nobody finds a message of a conversation they are not in, and one conversation can be searched alone', async () => {
  const carl = await registerUser(svc, 'carl');
  const space = (await svc.api('POST', '/api/spaces', { token: carl.token, body: { name: 'Тайный клуб' } })).body;
  const secret = space.channels.find((c) => c.type === 'TEXT');
  await sendAll(carl, secret.id, ['пароль от сейфа: 1234']);
  const club = (await svc.api('POST', '/api/spaces', { token: anna.token, body: { name: 'Клуб' } })).body;
  const general = club.channels.find((c) => c.type === 'TEXT');
  await sendAll(anna, general.id, ['пароль от вайфая в клубе']);
  await sendAll(boris, dm.text.id, ['пароль от почты']);

  assert.deepEqual(contents(await search(anna, 'пароль')), ['пароль от почты', 'пароль от вайфая в клубе']);
  assert.deepEqual(contents(await search(boris, 'пароль')), ['пароль от почты'], 'not a member of the club');
  assert.deepEqual(contents(await search(carl, 'пароль')), ['пароль от сейфа: 1234']);
  const inClub = await search(anna, 'пароль', `&channelId=${general.id}`);
  assert.deepEqual(contents(inClub), ['пароль от вайфая в клубе']);
  assert.deepEqual(inClub.body[0].space, { id: club.id, name: 'Клуб', isDm: false });
  assert.equal((await search(anna, 'пароль', `&channelId=${secret.id}`)).status, 403);
  assert.equal((await search(anna, 'пароль', '&channelId=nope')).status, 404);
});

test('at most 25 matches come at a time, and the next ones are read on from the last', async () => {
  const texts = Array.from({ length: 30 }, (_, i) => `заметка номер ${i + 1}`);
  await svc.api('POST', '/test/seed-messages', { body: { username: 'boris', channelId: dm.text.id, count: 30, texts: Object.fromEntries(texts.map((t, i) => [String(i + 1), t])) } });
  const first = await search(anna, 'заметка');
  assert.deepEqual(contents(first), texts.slice(5).reverse());
  const next = await search(anna, 'заметка', `&before=${first.body[24].message.id}`);
  assert.deepEqual(contents(next), texts.slice(0, 5).reverse());
});

test('a long text shows a part around the first match, cut where it was cut', async () => {
  const long = `${'начало '.repeat(30)}вот искомое слово${' и конец'.repeat(30)}`;
  await sendAll(boris, dm.text.id, [long]);
  const [result] = (await search(anna, 'искомое')).body;
  assert.equal(result.message.content, long);
  const chars = Array.from(result.snippet.text);
  assert.equal(chars.length, 122, 'the part and an ellipsis at each end');
  assert.equal(chars[0], '…');
  assert.equal(chars[chars.length - 1], '…');
  assert.deepEqual(marked(result), ['искомое']);
  assert.ok(result.snippet.matches[0].start > 30 && result.snippet.matches[0].start < 50);
  // Offsets count characters, not UTF-16 units.
  await sendAll(boris, dm.text.id, ['😀 смайлик и ещё 😀 смайлик']);
  assert.deepEqual((await search(anna, 'смайл')).body[0].snippet.matches, [{ start: 2, length: 5 }, { start: 18, length: 5 }]);
});

test('a page around a message, at the start, in the middle and at the end of a history', async () => {
  await svc.api('POST', '/test/seed-messages', { body: { username: 'boris', channelId: dm.text.id, count: 20 } });
  const all = (await get(anna, `/api/channels/${dm.text.id}/messages`)).body;
  const page = async (id, limit) => (await get(anna, `/api/channels/${dm.text.id}/messages?around=${id}&limit=${limit}`)).body.map((m) => m.content);
  const numbered = (from, to) => Array.from({ length: to - from + 1 }, (_, i) => `Сообщение ${from + i}`);

  assert.deepEqual(await page(all[9].id, 5), numbered(8, 12), 'two before, the message, two after');
  assert.deepEqual(await page(all[9].id, 6), numbered(8, 13), 'an even page has one more after');
  assert.deepEqual(await page(all[0].id, 5), numbered(1, 3), 'the first message: nothing before');
  assert.deepEqual(await page(all[19].id, 5), numbered(18, 20), 'the last message: nothing after');
  assert.deepEqual(await page(all[5].id, 100), numbered(1, 20));

  const before = await get(anna, `/api/channels/${dm.text.id}/messages?before=${all[5].id}&limit=3`);
  assert.deepEqual(before.body.map((m) => m.content), numbered(3, 5));
  assert.deepEqual((await get(anna, `/api/channels/${dm.text.id}/messages?before=${all[0].id}`)).body, []);

  assert.equal((await get(anna, `/api/channels/${dm.text.id}/messages?around=nope`)).body.code, 'MESSAGE_NOT_FOUND');
  assert.equal((await get(anna, `/api/channels/${dm.text.id}/messages?around=`)).status, 400);
  const both = await get(anna, `/api/channels/${dm.text.id}/messages?around=${all[3].id}&after=${all[3].id}`);
  assert.equal(both.status, 400);
  const carl = await registerUser(svc, 'carl');
  assert.equal((await get(carl, `/api/channels/${dm.text.id}/messages?around=${all[3].id}`)).status, 403);
});

test('an edited message is found by its new text at once, a deleted one no more', async () => {
  const [kept, edited, deleted] = await sendAll(boris, dm.text.id, ['велосипед продаю', 'велосипед куплю', 'велосипед сломан']);
  assert.deepEqual(contents(await search(anna, 'велосипед')), ['велосипед сломан', 'велосипед куплю', 'велосипед продаю']);
  const patch = await svc.api('PATCH', `/api/messages/${edited.id}`, { token: boris.token, body: { content: 'самокат куплю' } });
  assert.equal(patch.status, 200, JSON.stringify(patch.body));
  assert.equal((await svc.api('DELETE', `/api/messages/${deleted.id}`, { token: boris.token })).status, 200);
  assert.deepEqual(contents(await search(anna, 'велосипед')), ['велосипед продаю']);
  const [found] = (await search(anna, 'самокат')).body;
  assert.equal(found.message.id, edited.id);
  assert.ok(found.message.editedAt, 'the result is the message as it stands now');
  assert.equal(kept.content, 'велосипед продаю');
});

// The index follows the messages table itself, so every way a text changes or goes is found at
// once: a changed text, a deleted message, a deleted channel's messages, and messages stored
// before the index existed.
test(`${storeName}: the index follows every insert, change and deletion, and is built for messages already there`, async () => {
  const config = await storeConfig(null);
  const db = openDatabase(config);
  try {
    await migrate(db, MIGRATIONS.filter((m) => m.id < 6));
    const at = '2026-01-01T00:00:00.000Z';
    await db.run(`INSERT INTO users (id, username, email, display_name, password_hash, created_at)
      VALUES ('u1', 'anna', 'anna@example.test', 'Анна', 'x', ?)`, [at]);
    await db.run('INSERT INTO spaces (id, name, is_dm, created_at) VALUES (\'s1\', \'Клуб\', 0, ?)', [at]);
    await db.run('INSERT INTO space_members (space_id, user_id, joined_at) VALUES (\'s1\', \'u1\', ?)', [at]);
    await db.run('INSERT INTO channels (id, space_id, name, type, created_at) VALUES (\'c1\', \'s1\', \'общий\', \'TEXT\', ?)', [at]);
    await db.run('INSERT INTO channels (id, space_id, name, type, created_at) VALUES (\'c2\', \'s1\', \'флуд\', \'TEXT\', ?)', [at]);
    const add = (id, channel, content) => db.run(`INSERT INTO messages (id, channel_id, author_id, content, created_at)
      VALUES (?, ?, 'u1', ?, ?)`, [id, channel, content, at]);
    await add('m-old', 'c1', 'старое сообщение про велосипед');

    await migrate(db);
    const searchStore = createSearchStore(db);
    const found = async (word) => (await searchStore.find('u1', [word], { limit: 25 })).map((r) => r.messageId);
    assert.deepEqual(await found('велосипед'), ['m-old'], 'indexed by the migration');

    await add('m1', 'c1', 'купил самокат');
    await add('m2', 'c2', 'самокат сломался');
    assert.deepEqual(await found('самокат'), ['m2', 'm1']);
    await db.run('UPDATE messages SET content = ?, edited_at = ? WHERE id = ?', ['купил ролики', at, 'm1']);
    assert.deepEqual(await found('самокат'), ['m2'], 'the old text is gone');
    assert.deepEqual(await found('ролик'), ['m1'], 'the new text is found');
    await db.run('UPDATE messages SET edited_at = ? WHERE id = ?', [at, 'm1']);
    assert.deepEqual(await found('ролик'), ['m1'], 'a change beside the text keeps it');
    await db.run('DELETE FROM messages WHERE id = ?', ['m-old']);
    assert.deepEqual(await found('велосипед'), []);
    await db.run('DELETE FROM channels WHERE id = ?', ['c2']);
    assert.deepEqual(await found('самокат'), [], 'a deleted channel takes its messages along');
    assert.deepEqual(await found('ролик'), ['m1']);
  } finally {
    await db.close();
  }
});
