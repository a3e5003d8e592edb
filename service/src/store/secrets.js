'use strict';

// Values that every node of one service must agree on, kept in the database they share.
function createSecretStore(db) {
  // The stored value of `name`; the first caller's `make()` when there was none.
  async function getOrCreate(name, make) {
    await db.run('INSERT INTO service_secrets (name, value) VALUES (?, ?) ON CONFLICT (name) DO NOTHING', [name, make()]);
    return (await db.get('SELECT value FROM service_secrets WHERE name = ?', [name])).value;
  }

  return { getOrCreate };
}

module.exports = { createSecretStore };
