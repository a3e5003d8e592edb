'use strict';
// The matches' rows: the message's id with its channel and space, from the spaces the user
// belongs to only.
const SELECT = `SELECT m.id, m.channel_id, c.name AS c_name, c.type AS c_type, s.id AS s_id, s.name AS s_name, s.is_dm AS s_is_dm`;
const JOINS = `JOIN channels c ON c.id = m.channel_id
  JOIN space_members sm ON sm.space_id = c.space_id AND sm.user_id = ?
  JOIN spaces s ON s.id = c.space_id`;

// The terms as one FTS5 query: each a quoted phrase (so that nothing typed is read as the query
// language), all of them required.
const ftsQuery = (terms) => terms.map((t) => `"${t.replace(/"/g, '""')}"`).join(' ');

// A term as a LIKE pattern matching it anywhere, its own wildcards taken literally.
const containing = (term) => `%${term.replace(/[\\%_]/g, (c) => `\\${c}`)}%`;

// SQLite: the trigram FTS5 table beside the messages (migration 6), by rowid = seq.
function sqliteStatement(terms, filters) {
  return {
    sql: `${SELECT} FROM messages_search f JOIN messages m ON m.seq = f.rowid ${JOINS}
      WHERE messages_search MATCH ?${filters.sql} ORDER BY f.rowid DESC LIMIT ?`,
    params: (userId) => [userId, ftsQuery(terms), ...filters.params],
  };
}

// PostgreSQL: every term a case-blind LIKE over the lower-cased text, which pg_trgm's GIN index
// (migration 6) answers; lower-cased with one Unicode collation whatever the database's locale.
function postgresStatement(terms, filters) {
  const folded = 'lower(m.content COLLATE "und-x-icu")';
  const conditions = terms.map(() => `${folded} LIKE lower(CAST(? AS text) COLLATE "und-x-icu")`).join(' AND ');
  return {
    sql: `${SELECT} FROM messages m ${JOINS} WHERE ${conditions}${filters.sql} ORDER BY m.seq DESC LIMIT ?`,
    params: (userId) => [userId, ...terms.map(containing), ...filters.params],
  };
}

function createSearchStore(db) {
  const statementFor = db.types.dialect === 'postgres' ? postgresStatement : sqliteStatement;

  // The ids of the newest `limit` messages holding every term, in the channels of the user's spaces, newest
  // first; only in `channelId` when given, only older than the message of seq `beforeSeq` when given.
  async function find(userId, terms, { channelId, beforeSeq, limit }) {
    const filters = { sql: '', params: [] };
    if (channelId !== undefined) {
      filters.sql += ' AND m.channel_id = ?';
      filters.params.push(channelId);
    }
    if (beforeSeq !== undefined) {
      filters.sql += ' AND m.seq < ?';
      filters.params.push(beforeSeq);
    }
    const { sql, params } = statementFor(terms, filters);
    const rows = await db.all(sql, [...params(userId), limit]);
    return rows.map((row) => ({
      messageId: row.id,
      channel: { id: row.channel_id, name: row.c_name, type: row.c_type },
      space: { id: row.s_id, name: row.s_name, isDm: Boolean(row.s_is_dm) },
    }));
  }

  return { find };
}

module.exports = { createSearchStore };
