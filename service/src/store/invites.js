'use strict';
const { newInviteCode } = require('../ids');
const { now, nowIso } = require('../clock');
const { ApiError } = require('../errors');

function createInviteStore(db, spaces) {
  const byCode = (q, code) => q.get('SELECT * FROM invites WHERE code = ?', [code]);

  function create(spaceId, userId, { ttlSeconds, maxUses }) {
    return db.transaction(async (q) => {
      let code;
      do code = newInviteCode(); while (await byCode(q, code));
      const expiresAt = now() + ttlSeconds * 1000;
      await q.run('INSERT INTO invites (code, space_id, created_by, created_at, expires_at, max_uses) VALUES (?, ?, ?, ?, ?, ?)',
        [code, spaceId, userId, nowIso(), expiresAt, maxUses]);
      return { code, expiresAt: new Date(expiresAt).toISOString(), maxUses };
    });
  }

  // Joins the user to the invite's space. A member who uses an invite again spends no use.
  function accept(rawCode, userId) {
    return db.transaction(async (q) => {
      const invite = await byCode(q, rawCode.trim().toUpperCase());
      if (!invite) throw new ApiError(404, 'INVITE_NOT_FOUND');
      if (await spaces.isMemberWith(q, invite.space_id, userId)) return { spaceId: invite.space_id, joined: false };
      if (invite.expires_at <= now()) throw new ApiError(410, 'INVITE_EXPIRED');
      if (invite.uses >= invite.max_uses) throw new ApiError(410, 'INVITE_MAX_USES_REACHED');
      await q.run('UPDATE invites SET uses = uses + 1 WHERE code = ?', [invite.code]);
      await spaces.joinWith(q, invite.space_id, userId);
      return { spaceId: invite.space_id, joined: true };
    });
  }

  return { create, accept };
}

module.exports = { createInviteStore };
