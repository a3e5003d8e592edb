'use strict';
// Which store the suites run the service against. By default the embedded SQLite database; with
// TOVIK_TEST_POSTGRES (the URL of a PostgreSQL server's "postgres" database, which may create
// databases) every service started gets a database of its own on that server, and with
// TOVIK_TEST_REDIS also the cluster's live state in Redis under a prefix of its own, as one node
// of a cluster (scripts/test-cluster.sh runs the suites so). URLs hold passwords, so they reach a
// service through its environment, never its command line, which other users can read.
const { createDatabase } = require('./postgres');

const POSTGRES = process.env.TOVIK_TEST_POSTGRES;
const REDIS = process.env.TOVIK_TEST_REDIS;

const databaseOf = new Map(); // data folder -> database name, so a restart finds its data again
let databases = 0;

// The PostgreSQL database that stands for the data folder (a new one without a folder).
async function databaseFor(dataDir) {
  let name = dataDir && databaseOf.get(dataDir);
  if (!name) {
    name = `suite_${process.pid}_${++databases}`;
    await createDatabase(POSTGRES, name);
    if (dataDir) databaseOf.set(dataDir, name);
  }
  const url = new URL(POSTGRES);
  url.pathname = `/${name}`;
  return { name, url: url.href };
}

// The command-line options and environment that give a new service its store.
async function storeOptions(dataDir) {
  if (!POSTGRES) return { args: dataDir ? ['--data', dataDir] : ['--memory'], env: {} };
  const { name, url } = await databaseFor(dataDir);
  if (!REDIS) return { args: [], env: { TOVIK_DATABASE: url } };
  return { args: ['--redis-prefix', name], env: { TOVIK_DATABASE: url, TOVIK_REDIS: REDIS } };
}

// The store settings of the service's configuration, for tests that open the store themselves.
async function storeConfig(dataDir) {
  const base = { refreshTtlSeconds: 3600 };
  if (!POSTGRES) return { ...base, memory: !dataDir, dataDir };
  return { ...base, database: (await databaseFor(dataDir)).url };
}

module.exports = { storeOptions, storeConfig, storeName: POSTGRES ? 'PostgreSQL' : 'SQLite' };
