'use strict';
// Starts the real service as a child process on a free port and talks to it over HTTP.
const { spawn } = require('node:child_process');
const path = require('node:path');
const readline = require('node:readline');
const { storeOptions } = require('./stores');

const MAIN = path.join(__dirname, '..', '..', 'src', 'main.js');

// `dataDir`: the service keeps its data there and finds it again on the next start with the same
// folder; without it, it starts empty. Which store holds the data is the run's choice (stores.js),
// unless `store` ({args, env}) says. `nodeArgs` go to Node.js itself (a profiler's, say).
async function startService({ args = [], dataDir = null, store = null, testMode = true, env = {}, nodeArgs = [] } = {}) {
  const storage = store ?? await storeOptions(dataDir);
  const argv = [...nodeArgs, MAIN, '--port', '0', ...(storage.args ?? [])];
  if (testMode) argv.push('--test-mode');
  argv.push(...args);
  const proc = spawn(process.execPath, argv, {
    cwd: path.join(__dirname, '..', '..', '..'),
    // Passwords hashed at a low cost keep the suites fast; the default is for real use.
    env: { ...process.env, TOVIK_SCRYPT_COST: '12', ...storage.env, ...env },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let stderr = '';
  proc.stderr.on('data', (d) => { stderr += d; });
  const exited = new Promise((resolve) => proc.on('exit', (code, signal) => resolve({ code, signal })));
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`service did not start: ${stderr}`)), 60000);
    proc.on('exit', () => reject(new Error(`service exited: ${stderr}`)));
    readline.createInterface({ input: proc.stdout }).once('line', (line) => {
      clearTimeout(timer);
      const match = /^listening on (http:\/\/\S+)$/.exec(line);
      if (!match) return reject(new Error(`unexpected first line: ${line}`));
      const base = match[1];
      resolve({
        base,
        proc,
        exited,
        stderr: () => stderr,
        api: (method, p, options) => request(base, method, p, options),
        async stop() {
          if (proc.exitCode === null && proc.signalCode === null) proc.kill('SIGTERM');
          return exited;
        },
      });
    });
  });
}

// One HTTP exchange; `body` is sent as JSON unless `raw` text is given.
async function request(base, method, p, { token, body, raw, headers = {} } = {}) {
  const init = { method, headers: { ...headers } };
  if (token) init.headers.Authorization = `Bearer ${token}`;
  if (raw !== undefined) init.body = raw;
  else if (body !== undefined) {
    init.body = JSON.stringify(body);
    init.headers['Content-Type'] = 'application/json';
  }
  const res = await fetch(base + p, init);
  const text = await res.text();
  let json;
  try {
    json = text ? JSON.parse(text) : undefined;
  } catch {
    json = undefined;
  }
  return { status: res.status, body: json, text, headers: res.headers };
}

module.exports = { startService, request };
