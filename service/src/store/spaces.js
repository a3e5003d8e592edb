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

// Members and channels are read for all the listed spaces at once (three statements for any
// number of spaces), by the same condition that picked the spaces.
const SPACES_OF_USER = 'SELECT space_id FROM space_members WHERE user_id = ?';
const membersOf = (spaces) => `SELECT m.space_id AS member_of, u.* FROM space_members m
  JOIN users u ON u.id = m.user_id WHERE m.space_id IN (${spaces}) ORDER BY m.seq`;
const channelsOf = (spaces) => `SELECT * FROM channels WHERE space_id IN (${spaces}) ORDER BY seq`;

// A column that says whether the user (the statement's first parameter) belongs to the space.
const membership = (space) => `EXISTS (SELECT 1 FROM space_members
  WHERE space_id = ${space} AND user_id = ?) AS is_member`;

function groupBy(rows, key) {
  const groups = new Map();
  for (const row of rows) {
    if (!groups.has(row[key])) groups.set(row[key], []);
    groups.get(row[key]).push(row);
  }
  return groups;
}

function assemble(spaceRows, memberRows, channelRows) {
  const members = groupBy(memberRows, 'member_of');
  const channels = groupBy(channelRows, 'space_id');
  return spaceRows.map((row) => ({
    id: row.id,
    name: row.name,
    isDm: row.is_dm === 1,
    members: (members.get(row.id) || []).map(toPublicUser),
    channels: (channels.get(row.id) || []).map(toChannel),
  }));
}

function createSpaceStore(db) {
  async function spaceWith(q, id) {
    const [[space], members, channels] = await Promise.all([
      q.all('SELECT * FROM spaces WHERE id = ?', [id]),
      q.all(membersOf('?'), [id]),
      q.all(channelsOf('?'), [id]),
    ]);
    return space ? assemble([space], members, channels)[0] : undefined;
  }

  async function listForUser(userId) {
    const [spaces, members, channels] = await Promise.all([
      db.all(`SELECT s.* FROM space_members m JOIN spaces s ON s.id = m.space_id WHERE m.user_id = ? ORDER BY m.seq`, [userId]),
      db.all(membersOf(SPACES_OF_USER), [userId]),
      db.all(channelsOf(SPACES_OF_USER), [userId]),
    ]);
    return assemble(spaces, members, channels);
  }

  async function addChannelWith(q, spaceId, name, type) {
    const id = newId();
    await q.run('INSERT INTO channels (id, space_id, name, type, created_at) VALUES (?, ?, ?, ?, ?)',
      [id, spaceId, name, type, nowIso()]);
    return id;
  }

  const insertSpace = (q, id, name, isDm, key, ownerId) => q.run(
    'INSERT INTO spaces (id, name, is_dm, dm_key, owner_id, created_at) VALUES (?, ?, ?, ?, ?, ?)',
    [id, name, isDm ? 1 : 0, key, ownerId, nowIso()]);

  // Adds a member; a member already there stays as they were.
  const joinWith = (q, spaceId, userId) => q.run(
    'INSERT INTO space_members (space_id, user_id, joined_at) VALUES (?, ?, ?) ON CONFLICT (space_id, user_id) DO NOTHING',
    [spaceId, userId, nowIso()]);

  const isMemberWith = async (q, spaceId, userId) =>
    Boolean(await q.get('SELECT 1 AS yes FROM space_members WHERE space_id = ? AND user_id = ?', [spaceId, userId]));

  function create(ownerId, name) {
    return db.transaction(async (q) => {
      const id = newId();
      await insertSpace(q, id, name, false, null, ownerId);
      await joinWith(q, id, ownerId);
      for (const [channelName, type] of DEFAULT_GROUP_CHANNELS) await addChannelWith(q, id, channelName, type);
      return spaceWith(q, id);
    });
  }

  // The direct-message space of two users outlives their friendship, so becoming friends
  // again finds the old conversation. Runs inside the caller's transaction.
  async function ensureDmWith(q, a, b) {
    const key = dmKey(a, b);
    let row = await q.get('SELECT id FROM spaces WHERE dm_key = ?', [key]);
    if (!row) {
      row = { id: newId() };
      await insertSpace(q, row.id, DM_NAME, true, key, null);
      for (const [channelName, type] of DM_CHANNELS) await addChannelWith(q, row.id, channelName, type);
    }
    await joinWith(q, row.id, a);
    await joinWith(q, row.id, b);
    return row.id;
  }

  async function requireMemberSpace(spaceId, userId) {
    const row = await db.get(`SELECT s.*, ${membership('s.id')} FROM spaces s WHERE s.id = ?`,
      [userId, spaceId]);
    if (!row) throw new ApiError(404, 'SPACE_NOT_FOUND');
    if (!row.is_member) throw new ApiError(403, 'NOT_A_MEMBER');
    return row;
  }

  const CHANNEL = 'SELECT c.*, s.is_dm FROM channels c JOIN spaces s ON s.id = c.space_id WHERE c.id = ?';

  // The channel, provided the user belongs to its space.
  async function requireChannelAccess(channelId, userId) {
    const row = typeof channelId === 'string'
      ? await db.get(`SELECT c.*, s.is_dm, s.owner_id, ${membership('c.space_id')}
          FROM channels c JOIN spaces s ON s.id = c.space_id WHERE c.id = ?`, [userId, channelId])
      : undefined;
    if (!row) throw new ApiError(404, 'CHANNEL_NOT_FOUND');
    if (!row.is_member) throw new ApiError(403, 'NOT_A_MEMBER');
    return row;
  }

  async function addChannel(spaceId, name, type) {
    const id = await addChannelWith(db, spaceId, name, type);
    return toChannel(await db.get(CHANNEL, [id]));
  }

  return {
    listForUser,
    getSpace: (id) => spaceWith(db, id),
    memberIds: async (spaceId) =>
      (await db.all('SELECT user_id FROM space_members WHERE space_id = ? ORDER BY seq', [spaceId])).map((r) => r.user_id),
    isMember: (spaceId, userId) => isMemberWith(db, spaceId, userId),
    channelIdsOfUser: async (userId) => (await db.all(
      'SELECT c.id FROM space_members m JOIN channels c ON c.space_id = m.space_id WHERE m.user_id = ?', [userId])).map((r) => r.id),
    // Everyone who shares a space with the user, direct-message spaces included (and the user).
    coMemberIds: async (userId) => (await db.all(`SELECT DISTINCT o.user_id FROM space_members m
      JOIN space_members o ON o.space_id = m.space_id WHERE m.user_id = ?`, [userId])).map((r) => r.user_id),
    getChannel: (id) => db.get(CHANNEL, [id]),
    create,
    ensureDmWith,
    requireMemberSpace,
    requireChannelAccess,
    addChannel,
    isMemberWith,
    joinWith,
  };
}

module.exports = { createSpaceStore };
