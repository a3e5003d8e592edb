'use strict';
// Runs a command with a private PostgreSQL and Redis server for it, named to it by
// TOVIK_TEST_POSTGRES and TOVIK_TEST_REDIS (test/support/stores.js), and stops them afterwards.
//   node service/cluster-test/withBackends.js <command> [args...]
const { spawn } = require('node:child_process');
const { startPostgres } = require('../test/support/postgres');
const { startRedis } = require('../test/support/redis');

(async () => {
  const [command, ...args] = process.argv.slice(2);
  const [postgres, redis] = await Promise.all([startPostgres(), startRedis()]);
  const child = spawn(command, args, {
    stdio: 'inherit',
    env: { ...process.env, TOVIK_TEST_POSTGRES: postgres.urlOf('postgres'), TOVIK_TEST_REDIS: redis.url },
  });
  const code = await new Promise((resolve) => child.on('exit', (status, signal) => resolve(status ?? (signal ? 1 : 0))));
  await Promise.all([postgres.stop(), redis.stop()]);
  process.exit(code);
})().catch((err) => {
  console.error(err);
  process.exit(1);
});
