'use strict';
const fs = require('node:fs');
const path = require('node:path');
const Database = require('better-sqlite3');

const TYPES = { dialect: 'sqlite', serial: 'INTEGER PRIMARY KEY', bigint: 'INTEGER', bytewise: '' };

// The embedded database behind the store's asynchronous interface. better-sqlite3 answers at
// once, so a statement outside a transaction runs straight away. A transaction holds the one
// connection from BEGIN to COMMIT, across the awaits of its body, and every other statement
// waits for it to end: nobody reads its uncommitted rows or slips a write into it.
//
// On disk the database runs in WAL mode with full sync, so a write that has returned is on disk
// before the caller answers anyone: a killed process loses nothing that was acknowledged.
function openSqlite({ dataDir, memory }) {
  let db;
  if (memory) {
    db = new Database(':memory:');
  } else {
    fs.mkdirSync(dataDir, { recursive: true, mode: 0o700 });
    db = new Database(path.join(dataDir, 'tovik.db'));
    db.pragma('journal_mode = WAL');
    db.pragma('synchronous = FULL');
  }
  db.pragma('foreign_keys = ON');
  db.pragma('busy_timeout = 5000');

  const statements = new Map();
  function statement(sql) {
    let prepared = statements.get(sql);
    if (!prepared) statements.set(sql, (prepared = db.prepare(sql)));
    return prepared;
  }

  // Statements for the holder of the connection: the body of the open transaction.
  const holder = {
    get: async (sql, params = []) => statement(sql).get(params),
    all: async (sql, params = []) => statement(sql).all(params),
    run: async (sql, params = []) => ({ changes: statement(sql).run(params).changes }),
    exec: async (sql) => { db.exec(sql); },
  };

  let open = null; // settles when the open transaction ends

  async function transaction(body) {
    while (open) await open;
    let end;
    open = new Promise((resolve) => { end = resolve; });
    try {
      db.exec('BEGIN IMMEDIATE');
      const result = await body(holder);
      db.exec('COMMIT');
      return result;
    } catch (err) {
      if (db.inTransaction) db.exec('ROLLBACK');
      throw err;
    } finally {
      open = null;
      end();
    }
  }

  function waiting(method) {
    return async (sql, params) => {
      while (open) await open;
      return holder[method](sql, params);
    };
  }

  return {
    types: TYPES,
    get: waiting('get'),
    all: waiting('all'),
    run: waiting('run'),
    transaction,
    // BEGIN IMMEDIATE takes the write lock, which other processes on the same file wait for too.
    exclusive: transaction,
    async close() { db.close(); },
  };
}

module.exports = { openSqlite };
