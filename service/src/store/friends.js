'use strict';
const { newId } = require('../ids');
const { nowIso } = require('../clock');
const { ApiError } = require('../errors');
const { toPublicUser } = require('./records');

function pair(a, b) {
  return a < b ? [a, b] : [b, a];
}

// Friends are listed by name, case folded for every alphabet (Cyrillic included), then in the
// order they signed up.
const byName = new Intl.Collator('ru', { sensitivity: 'base' });

const OTHER_SIDE = 'CASE WHEN f.user_a = ? THEN f.user_b ELSE f.user_a END';

function createFriendStore(db, spaces) {
  const requestBetween = (q, from, to) => q.get('SELECT * FROM friend_requests WHERE from_id = ? AND to_id = ?', [from, to]);
  const requestById = (q, id) => q.get('SELECT * FROM friend_requests WHERE id = ?', [id]);
  const deleteRequest = (q, id) => q.run('DELETE FROM friend_requests WHERE id = ?', [id]);
  const areFriends = async (q, a, b) =>
    Boolean(await q.get('SELECT 1 AS yes FROM friendships WHERE user_a = ? AND user_b = ?', pair(a, b)));

  // Makes two users friends, drops any requests between them and returns their
  // direct-message space.
  async function befriend(q, a, b) {
    await q.run('INSERT INTO friendships (user_a, user_b, created_at) VALUES (?, ?, ?) ON CONFLICT (user_a, user_b) DO NOTHING',
      [...pair(a, b), nowIso()]);
    for (const [from, to] of [[a, b], [b, a]]) {
      const r = await requestBetween(q, from, to);
      if (r) await deleteRequest(q, r.id);
    }
    return spaces.ensureDmWith(q, a, b);
  }

  function sendRequest(fromId, username) {
    return db.transaction(async (q) => {
      const target = await q.get('SELECT * FROM users WHERE username = ?', [username]);
      if (!target) throw new ApiError(404, 'USER_NOT_FOUND');
      if (target.id === fromId) throw new ApiError(400, 'CANNOT_FRIEND_SELF');
      if (await areFriends(q, fromId, target.id)) throw new ApiError(409, 'ALREADY_FRIENDS');
      if (await requestBetween(q, fromId, target.id)) throw new ApiError(409, 'REQUEST_ALREADY_SENT');
      if (await requestBetween(q, target.id, fromId)) {
        return { status: 'AUTO_ACCEPTED', otherId: target.id, dmSpaceId: await befriend(q, fromId, target.id) };
      }
      const id = newId();
      await q.run('INSERT INTO friend_requests (id, from_id, to_id, created_at) VALUES (?, ?, ?, ?)', [id, fromId, target.id, nowIso()]);
      return { status: 'PENDING', requestId: id, otherId: target.id };
    });
  }

  function accept(requestId, userId) {
    return db.transaction(async (q) => {
      const r = await requestById(q, requestId);
      if (!r || r.to_id !== userId) throw new ApiError(404, 'REQUEST_NOT_FOUND');
      return { otherId: r.from_id, dmSpaceId: await befriend(q, r.from_id, r.to_id) };
    });
  }

  // Either side may drop a request: the addressee declines it, the sender withdraws it.
  function decline(requestId, userId) {
    return db.transaction(async (q) => {
      const r = await requestById(q, requestId);
      if (!r || (r.to_id !== userId && r.from_id !== userId)) throw new ApiError(404, 'REQUEST_NOT_FOUND');
      await deleteRequest(q, r.id);
      return { otherId: r.to_id === userId ? r.from_id : r.to_id };
    });
  }

  async function remove(userId, friendId) {
    const { changes } = await db.run('DELETE FROM friendships WHERE user_a = ? AND user_b = ?', pair(userId, friendId));
    if (changes === 0) throw new ApiError(404, 'NOT_FRIENDS');
  }

  async function listFriends(userId) {
    const rows = await db.all(`SELECT u.* FROM friendships f JOIN users u ON u.id = ${OTHER_SIDE}
      WHERE f.user_a = ? OR f.user_b = ? ORDER BY u.seq`, [userId, userId, userId]);
    return rows.sort((x, y) => byName.compare(x.display_name, y.display_name)).map(toPublicUser);
  }

  const requestsTo = (direction, userId) => db.all(`SELECT r.id AS request_id, r.created_at AS request_at, u.*
    FROM friend_requests r JOIN users u ON u.id = r.${direction === 'incoming' ? 'from_id' : 'to_id'}
    WHERE r.${direction === 'incoming' ? 'to_id' : 'from_id'} = ? ORDER BY r.seq`, [userId]);
  const toRequest = (row) => ({ id: row.request_id, user: toPublicUser(row), createdAt: row.request_at });

  return {
    listFriends,
    friendIds: async (userId) => (await db.all(`SELECT ${OTHER_SIDE} AS id FROM friendships f
      WHERE f.user_a = ? OR f.user_b = ?`, [userId, userId, userId])).map((r) => r.id),
    requests: async (userId) => {
      const [incoming, outgoing] = await Promise.all([requestsTo('incoming', userId), requestsTo('outgoing', userId)]);
      return { incoming: incoming.map(toRequest), outgoing: outgoing.map(toRequest) };
    },
    sendRequest,
    accept,
    decline,
    remove,
  };
}

module.exports = { createFriendStore };
