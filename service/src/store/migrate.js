'use strict';
const { MIGRATIONS } = require('./migrations');
const { nowIso } = require('../clock');

// Brings the database up to the last step of the list. The whole run holds the database's
// exclusive lock, so nodes starting together apply each step once; a database made before steps
// were counted (tables but no schema_migrations) takes step 1 as a no-op, its tables already there.
async function migrate(db, migrations = MIGRATIONS) {
  await db.exclusive(async (q) => {
    await q.exec(`CREATE TABLE IF NOT EXISTS schema_migrations (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL,
  applied_at TEXT NOT NULL
)`);
    const applied = new Set((await q.all('SELECT id FROM schema_migrations')).map((r) => r.id));
    for (const step of migrations) {
      if (applied.has(step.id)) continue;
      await q.exec(step.sql(db.types));
      await q.run('INSERT INTO schema_migrations (id, name, applied_at) VALUES (?, ?, ?)', [step.id, step.name, nowIso()]);
    }
  });
}

module.exports = { migrate };
