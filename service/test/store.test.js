'use strict';
// The store's own guarantees, on the store this run names (SQLite by default, PostgreSQL in the
// cluster group, test/support/stores.js): its migrations, its transactions, and writes that race.
// On PostgreSQL the racing writes come through two stores open on one database, as two nodes
// have it; the embedded database belongs to one process, so there they are two requests of one.
const { test, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { openStore, openDatabase } = require('../src/store');
const { migrate } = require('../src/store/migrate');
const { MIGRATIONS } = require('../src/store/migrations');
const { storeConfig, storeName } = require('./support/stores');

const folders = [];
const open = [];
after(async () => {
  await Promise.all(open.map((s) => s.close()));
  for (const dir of folders) fs.rmSync(dir, { recursive: true, force: true });
});

// The configuration of a new database that several stores can open at once.
function sharedDatabase() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tovik-store-'));
  folders.push(dir);
  return storeConfig(dir);
}

// Two ways in to the same database.
async function twoNodes(config) {
  if (storeName !== 'PostgreSQL') {
    const store = await openStore(config);
    open.push(store);
    return [store, store];
  }
  const stores = await Promise.all([openStore(config), openStore(config)]);
  open.push(...stores);
  return stores;
}

const signUp = (store, username) => store.users.create({ username, email: `${username}@example.test`, passwordHash: 'x' });
const outcomes = (settled) => settled.map((s) => (s.status === 'fulfilled' ? 'OK' : s.reason.code ?? s.reason.message)).sort();

test(`${storeName}: the steps run once, also for nodes starting together, and a database from before they were counted keeps its rows`, async () => {
  const config = await sharedDatabase();
  const db = openDatabase(config);
  await db.exclusive(async (q) => {
    await q.exec(MIGRATIONS[0].sql(db.types));
    await q.run(`INSERT INTO users (id, username, email, display_name, password_hash, created_at)
      VALUES ('u-old', 'old', 'old@example.test', 'Старый', 'x', '2024-01-01T00:00:00.000Z')`);
  });

  const [first] = await twoNodes(config);
  assert.equal((await first.users.getByUsername('old')).display_name, 'Старый');
  const applied = await db.all('SELECT id FROM schema_migrations ORDER BY id');
  assert.deepEqual(applied.map((r) => r.id), MIGRATIONS.map((m) => m.id));
  await migrate(db);
  assert.equal((await db.all('SELECT id FROM schema_migrations')).length, MIGRATIONS.length);
  await db.close();
});

test(`${storeName}: a transaction is all or nothing, and nothing reads its rows before it commits`, async () => {
  const db = openDatabase(await storeConfig(null));
  await migrate(db);
  let entered;
  const inside = new Promise((resolve) => { entered = resolve; });
  let release;
  const held = new Promise((resolve) => { release = resolve; });
  const failing = db.transaction(async (q) => {
    await q.run(`INSERT INTO users (id, username, email, display_name, password_hash, created_at)
      VALUES ('u-ghost', 'ghost', 'ghost@example.test', 'ghost', 'x', '2024-01-01T00:00:00.000Z')`);
    entered();
    await held;
    throw new Error('changed its mind');
  });
  await inside;
  const readMeanwhile = db.get('SELECT COUNT(*) AS n FROM users');
  release();
  await assert.rejects(failing, /changed its mind/);
  assert.deepEqual(await readMeanwhile, { n: 0 });
  assert.deepEqual(await db.get('SELECT COUNT(*) AS n FROM users'), { n: 0 });
  await db.close();
});

// Each race runs a few rounds: a pair of writes that would interleave wrongly does so only when
// their statements happen to overlap.
const ROUNDS = 6;

test(`${storeName}: writes racing each other end as if one had come after the other`, async () => {
  const nodes = await twoNodes(await sharedDatabase());
  const [a] = nodes;
  const race = (op) => Promise.allSettled(nodes.map(op));

  async function friends(n) {
    const [anna, boris] = await Promise.all([signUp(a, `anna${n}`), signUp(a, `boris${n}`)]);
    await a.friends.sendRequest(anna.id, boris.username);
    const { dmSpaceId } = await a.friends.accept((await a.friends.requests(boris.id)).incoming[0].id, boris.id);
    return { anna, boris, channelId: (await a.spaces.getSpace(dmSpaceId)).channels[0].id };
  }

  for (let n = 0; n < ROUNDS; n++) {
    assert.deepEqual(outcomes(await race((s) => signUp(s, `same${n}`))), ['OK', 'USERNAME_TAKEN'], 'one name, two sign-ups');

    const { anna, boris, channelId } = await friends(n);
    const send = { channelId, authorId: anna.id, content: 'привет', stickerId: null, clientTempId: `retry-${n}` };
    const sends = (await race((s) => s.messages.add(send))).map((r) => r.value);
    assert.deepEqual(sends.map((r) => r.created).sort(), [false, true], 'a retry through the other node');
    assert.equal(sends[0].message.id, sends[1].message.id);
    assert.equal((await a.messages.history(channelId, 10)).length, 1);

    const [vera, gleb] = await Promise.all([signUp(a, `vera${n}`), signUp(a, `gleb${n}`)]);
    const asks = await Promise.all([a.friends.sendRequest(vera.id, gleb.username), nodes[1].friends.sendRequest(gleb.id, vera.username)]);
    assert.deepEqual(asks.map((r) => r.status).sort(), ['AUTO_ACCEPTED', 'PENDING'], 'requests crossing each other');
    assert.deepEqual(await a.friends.requests(vera.id), { incoming: [], outgoing: [] });
    assert.deepEqual((await a.friends.listFriends(vera.id)).map((u) => u.id), [gleb.id]);

    const space = await a.spaces.create(anna.id, 'Клуб');
    const { code } = await a.invites.create(space.id, anna.id, { ttlSeconds: 60, maxUses: 1 });
    const joins = await Promise.allSettled([a.invites.accept(code, boris.id), nodes[1].invites.accept(code, vera.id)]);
    assert.deepEqual(outcomes(joins), ['INVITE_MAX_USES_REACHED', 'OK'], 'the last use of an invite');
    assert.equal((await a.spaces.getSpace(space.id)).members.length, 2);

    const renames = await Promise.allSettled(nodes.map((s, i) => s.users.changeUsername(anna.id, `anna${n}.${i}`, { cooldownMs: 60_000 })));
    assert.deepEqual(outcomes(renames), ['OK', 'USERNAME_CHANGE_COOLDOWN'], 'two renames inside one cooldown');

    const token = await a.refreshTokens.issue(anna.id);
    const rotations = (await race((s) => s.refreshTokens.rotate(token))).map((r) => r.value);
    assert.equal(rotations.filter(Boolean).length, 1, 'one refresh token used twice at once');
  }
});
