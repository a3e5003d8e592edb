'use strict';
// A private PostgreSQL server from Debian's packages for the suites and benchmarks: initdb in a
// temporary folder, the server on a free loopback port with its sockets in that folder, password
// authentication with a random password; the machine's own clusters and services are not
// touched. PostgreSQL refuses to run as root, so as root the folder and the server belong to
// Debian's "postgres" account (made by the postgresql-common package). The server is the test's
// child (tiedProcess.js) rather than pg_ctl's daemon, so a test that is killed leaves none behind.
const { execFile } = require('node:child_process');
const crypto = require('node:crypto');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { promisify } = require('node:util');
const { Client } = require('pg');
const { freePort } = require('./freePort');
const { account, spawnTied, readyLine, stopTied } = require('./tiedProcess');

const BIN = '/usr/lib/postgresql/15/bin';
const USER = 'tovik';

function chownAll(dir, as) {
  if (!as) return;
  for (const file of [dir, ...fs.readdirSync(dir).map((f) => path.join(dir, f))]) fs.chownSync(file, as.uid, as.gid);
}

// Creates the database `name` (letters, digits and underscores) through the server's "postgres"
// database at `adminUrl`.
async function createDatabase(adminUrl, name) {
  const admin = new Client({ connectionString: adminUrl });
  await admin.connect();
  try {
    await admin.query(`CREATE DATABASE ${name}`);
  } finally {
    await admin.end();
  }
}

// `durable`: fsync as a real server does (the benchmarks); the suites run without it, since a
// killed service node is what they test, never a lost machine.
async function startPostgres({ durable = false } = {}) {
  const as = process.getuid() === 0 ? account('postgres') : null;
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tovik-pg-'));
  const data = path.join(dir, 'data');
  const password = crypto.randomBytes(18).toString('base64url');
  fs.writeFileSync(path.join(dir, 'password'), password, { mode: 0o600 });
  chownAll(dir, as);
  const env = { ...process.env, LC_ALL: 'C.UTF-8' };
  await promisify(execFile)(path.join(BIN, 'initdb'), ['-D', data, '-U', USER, `--pwfile=${path.join(dir, 'password')}`,
    '--auth=scram-sha-256', '--encoding=UTF8', '--locale=C.UTF-8', '--no-sync'], { cwd: dir, env, uid: as?.uid, gid: as?.gid });

  const settings = ['-c', 'listen_addresses=127.0.0.1', '-k', dir, '-c', 'max_connections=200',
    ...(durable ? [] : ['-c', 'fsync=off', '-c', 'synchronous_commit=off', '-c', 'full_page_writes=off'])];
  let server;
  let port;
  for (let attempt = 1; !server; attempt++) {
    port = await freePort();
    const proc = spawnTied(path.join(BIN, 'postgres'), ['-D', data, '-p', String(port), ...settings], { as, cwd: dir, env });
    try {
      await readyLine(proc, /database system is ready to accept connections/);
      server = proc;
    } catch (err) {
      if (attempt === 5) throw new Error(`PostgreSQL did not start: ${err.message}`);
    }
  }
  const removeFolder = () => fs.rmSync(dir, { recursive: true, force: true });
  process.on('exit', removeFolder);

  const urlOf = (database) => `postgres://${USER}:${encodeURIComponent(password)}@127.0.0.1:${port}/${database}`;
  let databases = 0;
  return {
    pid: server.pid,
    urlOf,
    // A new, empty database; its URL.
    async createDatabase(name = `tovik_${process.pid}_${++databases}`) {
      await createDatabase(urlOf('postgres'), name);
      return urlOf(name);
    },
    async stop() {
      // SIGQUIT: immediate shutdown; nothing here needs to survive.
      await stopTied(server, 'SIGQUIT');
      process.off('exit', removeFolder);
      removeFolder();
    },
  };
}

module.exports = { startPostgres, createDatabase };
