'use strict';
const { newId } = require('../ids');
const { nowIso } = require('../clock');
const { ApiError } = require('../errors');
const { toPublicUser } = require('./records');

function pair(a, b) {
  return a < b ? [a, b] : [b, a];
}

function createFriendStore(db, spaces) {
  const friendsOf = db.prepare(`SELECT u.* FROM friendships f
    JOIN users u ON u.id = CASE WHEN f.user_a = @me THEN f.user_b ELSE f.user_a END
    WHERE f.user_a = @me OR f.user_b = @me ORDER BY u.display_name COLLATE NOCASE, u.seq`);
  const friendship = db.prepare('SELECT 1 FROM friendships WHERE user_a = ? AND user_b = ?');
  const insertFriendship = db.prepare(
    'INSERT OR IGNORE INTO friendships (user_a, user_b, created_at) VALUES (?, ?, ?)');
  const deleteFriendship = db.prepare('DELETE FROM friendships WHERE user_a = ? AND user_b = ?');
  const requestBetween = db.prepare('SELECT * FROM friend_requests WHERE from_id = ? AND to_id = ?');
  const requestById = db.prepare('SELECT * FROM friend_requests WHERE id = ?');
  const insertRequest = db.prepare(
    'INSERT INTO friend_requests (id, from_id, to_id, created_at) VALUES (?, ?, ?, ?)');
  const deleteRequest = db.prepare('DELETE FROM friend_requests WHERE id = ?');
  const incoming = db.prepare(`SELECT r.id AS request_id, r.created_at AS request_at, u.* FROM friend_requests r
    JOIN users u ON u.id = r.from_id WHERE r.to_id = ? ORDER BY r.seq`);
  const outgoing = db.prepare(`SELECT r.id AS request_id, r.created_at AS request_at, u.* FROM friend_requests r
    JOIN users u ON u.id = r.to_id WHERE r.from_id = ? ORDER BY r.seq`);
  const userByUsername = db.prepare('SELECT * FROM users WHERE username = ?');

  const areFriends = (a, b) => Boolean(friendship.get(...pair(a, b)));

  // Makes two users friends, drops any requests between them and returns their
  // direct-message space.
  function befriend(a, b) {
    insertFriendship.run(...pair(a, b), nowIso());
    for (const [from, to] of [[a, b], [b, a]]) {
      const r = requestBetween.get(from, to);
      if (r) deleteRequest.run(r.id);
    }
    return spaces.ensureDm(a, b);
  }

  const sendRequest = db.transaction((fromId, username) => {
    const target = userByUsername.get(username);
    if (!target) throw new ApiError(404, 'USER_NOT_FOUND');
    if (target.id === fromId) throw new ApiError(400, 'CANNOT_FRIEND_SELF');
    if (areFriends(fromId, target.id)) throw new ApiError(409, 'ALREADY_FRIENDS');
    if (requestBetween.get(fromId, target.id)) throw new ApiError(409, 'REQUEST_ALREADY_SENT');
    if (requestBetween.get(target.id, fromId)) {
      return { status: 'AUTO_ACCEPTED', otherId: target.id, dmSpaceId: befriend(fromId, target.id) };
    }
    const id = newId();
    insertRequest.run(id, fromId, target.id, nowIso());
    return { status: 'PENDING', requestId: id, otherId: target.id };
  });

  const accept = db.transaction((requestId, userId) => {
    const r = requestById.get(requestId);
    if (!r || r.to_id !== userId) throw new ApiError(404, 'REQUEST_NOT_FOUND');
    return { otherId: r.from_id, dmSpaceId: befriend(r.from_id, r.to_id) };
  });

  // Either side may drop a request: the addressee declines it, the sender withdraws it.
  const decline = db.transaction((requestId, userId) => {
    const r = requestById.get(requestId);
    if (!r || (r.to_id !== userId && r.from_id !== userId)) throw new ApiError(404, 'REQUEST_NOT_FOUND');
    deleteRequest.run(r.id);
    return { otherId: r.to_id === userId ? r.from_id : r.to_id };
  });

  function remove(userId, friendId) {
    const info = deleteFriendship.run(...pair(userId, friendId));
    if (info.changes === 0) throw new ApiError(404, 'NOT_FRIENDS');
  }

  const toRequest = (row) => ({ id: row.request_id, user: toPublicUser(row), createdAt: row.request_at });

  return {
    listFriends: (userId) => friendsOf.all({ me: userId }).map(toPublicUser),
    friendIds: (userId) => friendsOf.all({ me: userId }).map((u) => u.id),
    requests: (userId) => ({
      incoming: incoming.all(userId).map(toRequest),
      outgoing: outgoing.all(userId).map(toRequest),
    }),
    sendRequest,
    accept,
    decline,
    remove,
  };
}

module.exports = { createFriendStore };
