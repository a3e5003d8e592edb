'use strict';
// Which store the suites run the service against. By default the embedded SQLite database; with
// TOVIK_TEST_POSTGRES (the URL of a PostgreSQL server's "postgres" database, which may create
// databases) every service started gets a database of its own on that server, and with
// TOVIK_TEST_REDIS also the cluster's live state in Redis under a prefix of its own, as one node
// of a cluster (scripts/test-cluster.sh runs the suites so).
const { Client } = require('pg');

const POSTGRES = process.env.TOVIK_TEST_POSTGRES;
const REDIS = process.env.TOVIK_TEST_REDIS;

const databaseOf = new Map(); // data folder -> database name, so a restart finds its data again
let databases = 0;

async function createDatabase(name) {
  const admin = new Client({ connectionString: POSTGRES });
  await admin.connect();
  try {
    await admin.query(`CREATE DATABASE ${name}`);
  } finally {
    await admin.end();
  }
}

// The PostgreSQL database that stands for the data folder (a new one without a folder).
async function databaseFor(dataDir) {
  let name = dataDir && databaseOf.get(dataDir);
  if (!name) {
    name = `suite_${process.pid}_${++databases}`;
    await createDatabase(name);
    if (dataDir) databaseOf.set(dataDir, name);
  }
  const url = new URL(POSTGRES);
  url.pathname = `/${name}`;
  return { name, url: url.href };
}

// The command-line options that give a new service its store.
async function storeArgs(dataDir) {
  if (!POSTGRES) return dataDir ? ['--data', dataDir] : ['--memory'];
  const { name, url } = await databaseFor(dataDir);
  return ['--database', url, ...(REDIS ? ['--redis', REDIS, '--redis-prefix', name] : [])];
}

// The store settings of the service's configuration, for tests that open the store themselves.
async function storeConfig(dataDir) {
  const base = { refreshTtlSeconds: 3600 };
  if (!POSTGRES) return { ...base, memory: !dataDir, dataDir };
  return { ...base, database: (await databaseFor(dataDir)).url };
}

module.exports = { storeArgs, storeConfig, storeName: POSTGRES ? 'PostgreSQL' : 'SQLite' };
