'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { loadConfig, ConfigError } = require('../src/config');

test('a node of a cluster needs the shared database; refusals never repeat a URL, which may hold a password', () => {
  const db = 'postgres://tovik:s3cret@db.example.test/tovik';
  const refused = [
    [['--redis', 'redis://:s3cret@redis.example.test'], /--redis needs --database/],
    [['--database', db, '--data', '/tmp/tovik'], /excludes --data and --memory/],
    [['--database', db, '--memory'], /excludes --data and --memory/],
    [['--database', 'mysql://tovik:s3cret@db.example.test/tovik'], /postgres:\/\//],
    [['--database', db, '--redis', 'http://:s3cret@redis.example.test'], /redis:\/\//],
    [['--node-heartbeat', '500'], /needs --redis/],
    [['--database', db, '--redis', 'redis://r', '--redis-prefix', 'a b'], /--redis-prefix/],
    [['--trust-proxy', 'balancer.example.test'], /not an IP address/],
  ];
  for (const [args, message] of refused) {
    assert.throws(() => loadConfig(args, {}),
      (err) => err instanceof ConfigError && message.test(err.message) && !err.message.includes('s3cret'), args.join(' '));
  }

  const node = loadConfig([], { TOVIK_DATABASE: db, TOVIK_REDIS: 'redis://redis.example.test', TOVIK_TRUST_PROXIES: '10.0.0.5, 10.0.0.6' });
  assert.deepEqual(
    { database: node.database, dataDir: node.dataDir, updatesDir: node.updatesDir, cluster: node.cluster, trustedProxies: node.trustedProxies },
    {
      database: db,
      dataDir: null,
      updatesDir: null,
      cluster: { redisUrl: 'redis://redis.example.test', prefix: 'tovik', heartbeatMs: 5000 },
      trustedProxies: ['10.0.0.5', '10.0.0.6'],
    });
  assert.equal(loadConfig(['--memory'], {}).cluster, null, 'one node keeps its live state in itself');
});
