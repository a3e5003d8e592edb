'use strict';
const { Pool, types: pgTypes } = require('pg');

const TYPES = {
  dialect: 'postgres',
  serial: 'BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY',
  bigint: 'BIGINT',
  // Identifiers are compared as JavaScript compares them (code units), whatever the database's
  // collation says about hyphens.
  bytewise: ' COLLATE "C"',
};

const BIGINT_OID = 20;
// Millisecond times come back as numbers, as SQLite gives them; they are far below 2^53.
const typeParsers = {
  getTypeParser: (oid, format) => (oid === BIGINT_OID ? Number : pgTypes.getTypeParser(oid, format)),
};

// Serialization failures and deadlocks mean "run it again", and so does a unique violation: every
// transaction here reads first whether the row it inserts exists, so on a retry it finds the
// winner's row and answers as SQLite would have, where the two would have run one after the other.
const RETRYABLE = new Set(['40001', '40P01', '23505']);
const MAX_ATTEMPTS = 8;

// Arbitrary, fixed: the advisory lock nodes take while they migrate.
const MIGRATION_LOCK = 7_307_361;

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The store's SQL is written with "?" placeholders (SQLite's); PostgreSQL numbers them. No
// statement has a literal question mark.
function numbered(sql) {
  let n = 0;
  return sql.replace(/\?/g, () => `$${++n}`);
}

// A PostgreSQL server behind the store's interface. Transactions run SERIALIZABLE, so that one
// reads as if it ran alone, as on the embedded database, and are retried when the server says two
// collided. Statements are prepared once per connection.
function openPostgres({ url, poolSize = 10 }) {
  const pool = new Pool({ connectionString: url, max: poolSize, types: typeParsers, application_name: 'tovik' });
  // An idle connection that breaks is dropped from the pool; the next query opens another.
  pool.on('error', (err) => console.error('database connection lost:', err.message));

  const prepared = new Map();
  function statement(sql) {
    let named = prepared.get(sql);
    if (!named) prepared.set(sql, (named = { name: `tovik_${prepared.size + 1}`, text: numbered(sql) }));
    return named;
  }

  function over(target) {
    const query = (sql, params = []) => target.query({ ...statement(sql), values: params });
    return {
      get: async (sql, params) => (await query(sql, params)).rows[0],
      all: async (sql, params) => (await query(sql, params)).rows,
      run: async (sql, params) => ({ changes: (await query(sql, params)).rowCount }),
      exec: async (sql) => { await target.query(sql); },
    };
  }

  async function withClient(work) {
    const client = await pool.connect();
    let broken;
    try {
      return await work(client, (err) => { broken = err; });
    } finally {
      client.release(broken);
    }
  }

  function transaction(body) {
    return withClient(async (client, markBroken) => {
      for (let attempt = 1; ; attempt++) {
        await client.query('BEGIN ISOLATION LEVEL SERIALIZABLE');
        try {
          const result = await body(over(client));
          await client.query('COMMIT');
          return result;
        } catch (err) {
          await client.query('ROLLBACK').catch((lost) => markBroken(lost));
          if (!RETRYABLE.has(err.code) || attempt === MAX_ATTEMPTS) throw err;
        }
        await pause(Math.random() * 5 * attempt);
      }
    });
  }

  // Read committed, so that each statement sees what the lock's previous holder committed.
  function exclusive(body) {
    return withClient(async (client, markBroken) => {
      await client.query('BEGIN');
      try {
        await client.query('SELECT pg_advisory_xact_lock($1)', [MIGRATION_LOCK]);
        const result = await body(over(client));
        await client.query('COMMIT');
        return result;
      } catch (err) {
        await client.query('ROLLBACK').catch((lost) => markBroken(lost));
        throw err;
      }
    });
  }

  return {
    types: TYPES,
    ...over(pool),
    transaction,
    exclusive,
    close: () => pool.end(),
  };
}

module.exports = { openPostgres };
