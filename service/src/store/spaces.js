'use strict';
const { newId } = require('../ids');
const { nowIso } = require('../clock');
const { ApiError } = require('../errors');
const { toPublicUser, toChannel } = require('./records');

const DEFAULT_GROUP_CHANNELS = [['общий', 'TEXT'], ['Голосовой', 'VOICE']];
const DM_NAME = 'Личные сообщения';
const DM_CHANNELS = [['сообщения', 'TEXT'], ['Звонок', 'VOICE']];

function dmKey(a, b) {
  return a < b ? `${a}:${b}` : `${b}:${a}`;
}

function createSpaceStore(db) {
  const spaceById = db.prepare('SELECT * FROM spaces WHERE id = ?');
  const spacesOfUser = db.prepare(`SELECT s.* FROM space_members m JOIN spaces s ON s.id = m.space_id
    WHERE m.user_id = ? ORDER BY m.seq`);
  const membersOf = db.prepare(`SELECT u.* FROM space_members m JOIN users u ON u.id = m.user_id
    WHERE m.space_id = ? ORDER BY m.seq`);
  const channelsOf = db.prepare('SELECT * FROM channels WHERE space_id = ? ORDER BY seq');
  const channelById = db.prepare(`SELECT c.*, s.is_dm FROM channels c JOIN spaces s ON s.id = c.space_id
    WHERE c.id = ?`);
  const membership = db.prepare('SELECT 1 FROM space_members WHERE space_id = ? AND user_id = ?');
  const insertSpace = db.prepare(`INSERT INTO spaces (id, name, is_dm, dm_key, owner_id, created_at)
    VALUES (?, ?, ?, ?, ?, ?)`);
  const insertMember = db.prepare(`INSERT OR IGNORE INTO space_members (space_id, user_id, joined_at)
    VALUES (?, ?, ?)`);
  const insertChannel = db.prepare(`INSERT INTO channels (id, space_id, name, type, created_at)
    VALUES (?, ?, ?, ?, ?)`);
  const spaceByDmKey = db.prepare('SELECT * FROM spaces WHERE dm_key = ?');
  const channelIdsOfUser = db.prepare(`SELECT c.id FROM space_members m JOIN channels c ON c.space_id = m.space_id
    WHERE m.user_id = ?`);
  const coMembersOf = db.prepare(`SELECT DISTINCT o.user_id FROM space_members m
    JOIN space_members o ON o.space_id = m.space_id WHERE m.user_id = ?`);

  function toSpace(row) {
    return {
      id: row.id,
      name: row.name,
      isDm: row.is_dm === 1,
      members: membersOf.all(row.id).map(toPublicUser),
      channels: channelsOf.all(row.id).map(toChannel),
    };
  }

  function addChannelRow(spaceId, name, type) {
    const id = newId();
    insertChannel.run(id, spaceId, name, type, nowIso());
    return id;
  }

  const create = db.transaction((ownerId, name) => {
    const id = newId();
    insertSpace.run(id, name, 0, null, ownerId, nowIso());
    insertMember.run(id, ownerId, nowIso());
    for (const [channelName, type] of DEFAULT_GROUP_CHANNELS) addChannelRow(id, channelName, type);
    return toSpace(spaceById.get(id));
  });

  // The direct-message space of two users outlives their friendship, so becoming friends
  // again finds the old conversation.
  const ensureDm = db.transaction((a, b) => {
    const key = dmKey(a, b);
    let row = spaceByDmKey.get(key);
    if (!row) {
      const id = newId();
      insertSpace.run(id, DM_NAME, 1, key, null, nowIso());
      for (const [channelName, type] of DM_CHANNELS) addChannelRow(id, channelName, type);
      row = spaceByDmKey.get(key);
    }
    insertMember.run(row.id, a, nowIso());
    insertMember.run(row.id, b, nowIso());
    return row.id;
  });

  function requireMemberSpace(spaceId, userId) {
    const row = spaceById.get(spaceId);
    if (!row) throw new ApiError(404, 'SPACE_NOT_FOUND');
    if (!membership.get(spaceId, userId)) throw new ApiError(403, 'NOT_A_MEMBER');
    return row;
  }

  // The channel, provided the user belongs to its space.
  function requireChannelAccess(channelId, userId) {
    const row = typeof channelId === 'string' ? channelById.get(channelId) : undefined;
    if (!row) throw new ApiError(404, 'CHANNEL_NOT_FOUND');
    if (!membership.get(row.space_id, userId)) throw new ApiError(403, 'NOT_A_MEMBER');
    return row;
  }

  function addChannel(spaceId, name, type) {
    return toChannel(channelById.get(addChannelRow(spaceId, name, type)));
  }

  function join(spaceId, userId) {
    insertMember.run(spaceId, userId, nowIso());
  }

  return {
    listForUser: (userId) => spacesOfUser.all(userId).map(toSpace),
    getSpace: (id) => toSpace(spaceById.get(id)),
    memberIds: (spaceId) => membersOf.all(spaceId).map((u) => u.id),
    isMember: (spaceId, userId) => Boolean(membership.get(spaceId, userId)),
    channelIdsOfUser: (userId) => channelIdsOfUser.all(userId).map((r) => r.id),
    // Everyone who shares a space with the user, direct-message spaces included (and the user).
    coMemberIds: (userId) => coMembersOf.all(userId).map((r) => r.user_id),
    getChannel: (id) => channelById.get(id),
    create,
    ensureDm,
    requireMemberSpace,
    requireChannelAccess,
    addChannel,
    join,
  };
}

module.exports = { createSpaceStore };
