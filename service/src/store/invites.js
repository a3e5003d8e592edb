'use strict';
const { newInviteCode } = require('../ids');
const { now, nowIso } = require('../clock');
const { ApiError } = require('../errors');

function createInviteStore(db, spaces) {
  const insert = db.prepare(`INSERT INTO invites (code, space_id, created_by, created_at, expires_at, max_uses)
    VALUES (?, ?, ?, ?, ?, ?)`);
  const byCode = db.prepare('SELECT * FROM invites WHERE code = ?');
  const use = db.prepare('UPDATE invites SET uses = uses + 1 WHERE code = ?');

  function create(spaceId, userId, { ttlSeconds, maxUses }) {
    for (;;) {
      const code = newInviteCode();
      if (byCode.get(code)) continue;
      insert.run(code, spaceId, userId, nowIso(), now() + ttlSeconds * 1000, maxUses);
      return { code, expiresAt: new Date(now() + ttlSeconds * 1000).toISOString(), maxUses };
    }
  }

  // Joins the user to the invite's space. A member who uses an invite again spends no use.
  const accept = db.transaction((rawCode, userId) => {
    const invite = byCode.get(rawCode.trim().toUpperCase());
    if (!invite) throw new ApiError(404, 'INVITE_NOT_FOUND');
    if (spaces.isMember(invite.space_id, userId)) return { spaceId: invite.space_id, joined: false };
    if (invite.expires_at <= now()) throw new ApiError(410, 'INVITE_EXPIRED');
    if (invite.uses >= invite.max_uses) throw new ApiError(410, 'INVITE_MAX_USES_REACHED');
    use.run(invite.code);
    spaces.join(invite.space_id, userId);
    return { spaceId: invite.space_id, joined: true };
  });

  return { create, accept };
}

module.exports = { createInviteStore };
