'use strict';
const fs = require('node:fs');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');
const { parseArgs } = require('node:util');
const { DEFAULT_COST, MIN_COST, MAX_COST } = require('./auth/passwords');

const APP_ORIGIN = 'http://tovik.localhost';
const LIVEKIT_DEV_DEFAULTS = path.join(__dirname, '..', 'config', 'livekit.dev.json');

const OPTIONS = {
  host: { type: 'string', env: 'TOVIK_HOST' },
  port: { type: 'string', env: 'TOVIK_PORT' },
  data: { type: 'string', env: 'TOVIK_DATA' },
  memory: { type: 'boolean', env: 'TOVIK_MEMORY' },
  'test-mode': { type: 'boolean', env: 'TOVIK_TEST_MODE' },
  'signup-code': { type: 'string', env: 'TOVIK_SIGNUP_CODE' },
  'access-ttl': { type: 'string', env: 'TOVIK_ACCESS_TTL' },
  'refresh-ttl': { type: 'string', env: 'TOVIK_REFRESH_TTL' },
  'livekit-url': { type: 'string', env: 'TOVIK_LIVEKIT_URL' },
  'livekit-key': { type: 'string', env: 'TOVIK_LIVEKIT_KEY' },
  'livekit-secret': { type: 'string', env: 'TOVIK_LIVEKIT_SECRET' },
  updates: { type: 'string', env: 'TOVIK_UPDATES' },
  'cors-origin': { type: 'string', multiple: true, env: 'TOVIK_CORS_ORIGINS' },
  'login-max-failures': { type: 'string', env: 'TOVIK_LOGIN_MAX_FAILURES' },
  'login-max-address-failures': { type: 'string', env: 'TOVIK_LOGIN_MAX_ADDRESS_FAILURES' },
  'login-window': { type: 'string', env: 'TOVIK_LOGIN_WINDOW' },
  'scrypt-cost': { type: 'string', env: 'TOVIK_SCRYPT_COST' },
  database: { type: 'string', env: 'TOVIK_DATABASE' },
  redis: { type: 'string', env: 'TOVIK_REDIS' },
  'redis-prefix': { type: 'string', env: 'TOVIK_REDIS_PREFIX' },
  'node-heartbeat': { type: 'string', env: 'TOVIK_NODE_HEARTBEAT' },
  'trust-proxy': { type: 'string', multiple: true, env: 'TOVIK_TRUST_PROXIES' },
  attachments: { type: 'string', env: 'TOVIK_ATTACHMENTS' },
  'attachment-max-mb': { type: 'string', env: 'TOVIK_ATTACHMENT_MAX_MB' },
  help: { type: 'boolean' },
};

class ConfigError extends Error {}

function defaultDataDir() {
  const base = process.platform === 'win32'
    ? (process.env.LOCALAPPDATA || path.join(os.homedir(), 'AppData', 'Local'))
    : (process.env.XDG_DATA_HOME || path.join(os.homedir(), '.local', 'share'));
  return path.join(base, 'tovik-service');
}

function envFlag(value) {
  return value !== undefined && !['', '0', 'false', 'no'].includes(value.toLowerCase());
}

// Option given on the command line, else the environment variable, else undefined.
function rawSettings(argv, env) {
  const { values } = parseArgs({
    args: argv,
    options: Object.fromEntries(Object.entries(OPTIONS).map(([k, o]) => [k, { type: o.type, multiple: Boolean(o.multiple) }])),
    strict: true,
  });
  const settings = {};
  for (const [name, option] of Object.entries(OPTIONS)) {
    if (values[name] !== undefined) settings[name] = values[name];
    else if (option.env && env[option.env] !== undefined) {
      const value = env[option.env];
      if (option.type === 'boolean') settings[name] = envFlag(value);
      else if (option.multiple) settings[name] = value.split(',').map((s) => s.trim()).filter(Boolean);
      else settings[name] = value;
    }
  }
  return settings;
}

function integer(settings, name, fallback, min, max) {
  if (settings[name] === undefined) return fallback;
  const n = Number(settings[name]);
  if (!Number.isInteger(n) || n < min || n > max) {
    throw new ConfigError(`--${name} must be a whole number from ${min} to ${max}`);
  }
  return n;
}

function origin(value) {
  let url;
  try {
    url = new URL(value);
  } catch {
    throw new ConfigError(`--cors-origin ${value} is not an origin`);
  }
  if (url.origin === 'null' || url.origin !== value.replace(/\/$/, '')) {
    throw new ConfigError(`--cors-origin ${value} is not an origin (scheme://host[:port])`);
  }
  return url.origin;
}

// A server address given as a URL of one of `protocols`. The value is never repeated in the
// message: it may hold a password.
function serverUrl(value, name, protocols) {
  const shown = protocols.map((p) => `${p}//...`).join(' or ');
  let url;
  try {
    url = new URL(value);
  } catch {
    throw new ConfigError(`--${name} is not a URL (${shown})`);
  }
  if (!protocols.includes(url.protocol)) throw new ConfigError(`--${name} must be a ${shown} URL`);
  return value;
}

const REDIS_PREFIX = /^[A-Za-z0-9_.-]{1,64}$/;

function cluster(settings) {
  if (settings.redis === undefined) {
    for (const name of ['redis-prefix', 'node-heartbeat']) {
      if (settings[name] !== undefined) throw new ConfigError(`--${name} needs --redis`);
    }
    return null;
  }
  // Nodes that each kept their own embedded database would each hold different accounts.
  if (!settings.database) throw new ConfigError('--redis needs --database: the nodes of a cluster share one database');
  const prefix = settings['redis-prefix'] ?? 'tovik';
  if (!REDIS_PREFIX.test(prefix)) throw new ConfigError('--redis-prefix must be 1 to 64 of A-Z a-z 0-9 _ . -');
  return {
    redisUrl: serverUrl(settings.redis, 'redis', ['redis:', 'rediss:']),
    prefix,
    heartbeatMs: integer(settings, 'node-heartbeat', 5000, 100, 60000),
  };
}

function proxyAddress(value) {
  if (!net.isIP(value)) throw new ConfigError(`--trust-proxy ${value} is not an IP address`);
  return value;
}

function loadConfig(argv = process.argv.slice(2), env = process.env) {
  let settings;
  try {
    settings = rawSettings(argv, env);
  } catch (err) {
    throw new ConfigError(err.message);
  }
  if (settings.memory && settings.data) throw new ConfigError('--data and --memory exclude each other');
  if (settings.database && (settings.memory || settings.data)) {
    throw new ConfigError('--database excludes --data and --memory: everything is kept in that database');
  }
  const livekitDev = JSON.parse(fs.readFileSync(LIVEKIT_DEV_DEFAULTS, 'utf8'));
  const memory = Boolean(settings.memory);
  const database = settings.database ? serverUrl(settings.database, 'database', ['postgres:', 'postgresql:']) : null;
  const dataDir = memory || database ? null : path.resolve(settings.data || defaultDataDir());
  const loginMaxFailures = integer(settings, 'login-max-failures', 10, 1, 1e6);
  return {
    help: Boolean(settings.help),
    host: settings.host || '127.0.0.1',
    port: integer(settings, 'port', 8787, 0, 65535),
    memory,
    dataDir,
    database,
    cluster: cluster(settings),
    trustedProxies: (settings['trust-proxy'] || []).map(proxyAddress),
    testMode: Boolean(settings['test-mode']),
    signupCode: settings['signup-code'] || null,
    accessTtlSeconds: integer(settings, 'access-ttl', 900, 1, 7 * 24 * 3600),
    refreshTtlSeconds: integer(settings, 'refresh-ttl', 30 * 24 * 3600, 60, 365 * 24 * 3600),
    livekit: {
      url: settings['livekit-url'] || livekitDev.url,
      key: settings['livekit-key'] || livekitDev.key,
      secret: settings['livekit-secret'] || livekitDev.secret,
    },
    // Uploaded files: under the data folder; on PostgreSQL a folder every node shares; in memory
    // a temporary folder of the run (attachments/files.js).
    attachmentsDir: settings.attachments ? path.resolve(settings.attachments)
      : dataDir ? path.join(dataDir, 'attachments')
        : database ? path.join(defaultDataDir(), 'attachments') : null,
    attachmentMaxBytes: integer(settings, 'attachment-max-mb', 25, 1, 4096) * 1024 * 1024,
    updatesDir: settings.updates ? path.resolve(settings.updates) : (dataDir && path.join(dataDir, 'updates')),
    corsOrigins: [APP_ORIGIN, ...(settings['cors-origin'] || []).map(origin)],
    scryptCost: integer(settings, 'scrypt-cost', DEFAULT_COST, MIN_COST, MAX_COST),
    login: {
      maxFailures: loginMaxFailures,
      // Several people may share an address, each with their own mistakes to make.
      maxAddressFailures: integer(settings, 'login-max-address-failures', 5 * loginMaxFailures, 1, 5e6),
      windowSeconds: integer(settings, 'login-window', 900, 1, 7 * 24 * 3600),
    },
  };
}

const USAGE = `Usage: node service/src/main.js [options]
  --host HOST                 address to listen on (127.0.0.1)            TOVIK_HOST
  --port N                    port, 0 picks a free one (8787)            TOVIK_PORT
  --data DIR                  database folder                             TOVIK_DATA
                              (default ${defaultDataDir()})
  --memory                    keep everything in memory instead           TOVIK_MEMORY=1
  --test-mode                 add the /test/... control endpoints         TOVIK_TEST_MODE=1
  --signup-code CODE          require this code to register               TOVIK_SIGNUP_CODE
  --access-ttl SECONDS        access-token lifetime (900)                 TOVIK_ACCESS_TTL
  --refresh-ttl SECONDS       refresh-token lifetime (2592000)            TOVIK_REFRESH_TTL
  --livekit-url URL           media server address                        TOVIK_LIVEKIT_URL
  --livekit-key KEY           media server API key                        TOVIK_LIVEKIT_KEY
  --livekit-secret SECRET     media server API secret                     TOVIK_LIVEKIT_SECRET
  --updates DIR               folder with latest.json and installers      TOVIK_UPDATES
  --cors-origin ORIGIN        extra allowed origin (repeatable)           TOVIK_CORS_ORIGINS=a,b
  --login-max-failures N      failed sign-ins per name and address (10)   TOVIK_LOGIN_MAX_FAILURES
  --login-max-address-failures N                                          TOVIK_LOGIN_MAX_ADDRESS_FAILURES
                              failed sign-ins per address, all names
                              (5 x --login-max-failures)
  --login-window SECONDS      the window they count in (900)              TOVIK_LOGIN_WINDOW
  --scrypt-cost N             password hashing: scrypt N = 2^N (17)       TOVIK_SCRYPT_COST
  --database URL              PostgreSQL (postgres://...) instead of the  TOVIK_DATABASE
                              embedded database; excludes --data, --memory
  --redis URL                 one node of a cluster: Socket.IO's adapter  TOVIK_REDIS
                              and the shared live state in Redis
                              (redis://...); needs --database
  --redis-prefix PREFIX       the cluster's keys and channels (tovik)     TOVIK_REDIS_PREFIX
  --node-heartbeat MS         cluster heartbeat; a node silent for two    TOVIK_NODE_HEARTBEAT
                              is taken for dead (5000)
  --trust-proxy ADDRESS       a load balancer whose X-Forwarded-For names TOVIK_TRUST_PROXIES=a,b
                              the client (repeatable)
  --attachments DIR           uploaded files (<data>/attachments; the      TOVIK_ATTACHMENTS
                              nodes of a cluster share one folder)
  --attachment-max-mb N       largest upload, in MiB (25)                 TOVIK_ATTACHMENT_MAX_MB
LiveKit settings left unset come from service/config/livekit.dev.json (the dev server's pair).
URLs with passwords are better given in the environment: command lines are visible to other users.
`;

module.exports = { loadConfig, ConfigError, USAGE, APP_ORIGIN };
