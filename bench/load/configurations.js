'use strict';
// The service set-ups the load bench compares, each started privately on free loopback ports:
// one node on the embedded SQLite database (on disk, WAL with full sync, as `make run` has it),
// one node on PostgreSQL, and two nodes on one PostgreSQL and one Redis. PostgreSQL runs durable
// (fsync on), as SQLite does.
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { startService } = require('../../service/test/support/service');
const { startPostgres } = require('../../service/test/support/postgres');
const { startRedis } = require('../../service/test/support/redis');

const CONFIGURATIONS = [
  { name: 'one node, SQLite', nodes: 1, postgres: false, redis: false },
  { name: 'one node, PostgreSQL', nodes: 1, postgres: true, redis: false },
  { name: 'two nodes, PostgreSQL + Redis', nodes: 2, postgres: true, redis: true },
];

// Starts the configuration; `nodeArgs` go to every node (a profiler's flags, say). Resolves with
// the nodes (each with its process) and the servers behind them, and `stop()`.
async function startConfiguration(config, { nodeArgs = [] } = {}) {
  const stops = [];
  const servers = {};
  const store = { args: [], env: {} };
  if (config.postgres) {
    servers.postgres = await startPostgres({ durable: true });
    stops.push(() => servers.postgres.stop());
    store.env.TOVIK_DATABASE = await servers.postgres.createDatabase();
    if (config.redis) {
      servers.redis = await startRedis();
      stops.push(() => servers.redis.stop());
      store.env.TOVIK_REDIS = servers.redis.url;
    }
  } else {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tovik-load-'));
    stops.push(async () => fs.rmSync(dir, { recursive: true, force: true }));
    store.args.push('--data', dir);
  }
  const nodes = [];
  for (let i = 0; i < config.nodes; i++) {
    nodes.push(await startService({ store, testMode: false, nodeArgs }));
  }
  return {
    nodes,
    servers,
    async stop() {
      for (const node of nodes) await node.stop();
      for (const stop of stops.reverse()) await stop();
    },
  };
}

module.exports = { CONFIGURATIONS, startConfiguration };
