'use strict';
// Servers the suites start (PostgreSQL, Redis, nginx) run as children that die with the test
// process, however it ends: util-linux's setpriv sets the parent-death signal (after switching to
// `account`, when one is given, since a change of user clears it), then runs the server in the
// foreground.
const { execFileSync, spawn } = require('node:child_process');
const readline = require('node:readline');

// uid and gid of a local account.
function account(name) {
  const [uid, gid] = ['-u', '-g'].map((flag) => Number(execFileSync('id', [flag, name], { encoding: 'utf8' })));
  return { name, uid, gid };
}

function spawnTied(command, args, { as, cwd, env } = {}) {
  const user = as ? ['--reuid', String(as.uid), '--regid', String(as.gid), '--clear-groups'] : [];
  return spawn('setpriv', [...user, '--pdeathsig', 'KILL', command, ...args], {
    cwd, env: env ?? process.env, stdio: ['ignore', 'pipe', 'pipe'],
  });
}

// Resolves when the process prints a line matching `ready` (on either stream); rejects with what
// it printed when it exits first.
function readyLine(proc, ready) {
  let output = '';
  return new Promise((resolve, reject) => {
    proc.once('error', reject);
    proc.once('exit', (code, signal) => reject(new Error(`exited (${code ?? signal}): ${output}`)));
    for (const stream of [proc.stdout, proc.stderr]) {
      readline.createInterface({ input: stream }).on('line', (line) => {
        output += `${line}\n`;
        if (ready.test(line)) resolve();
      });
    }
  });
}

// Ends the process and waits for it.
function stopTied(proc, signal = 'SIGTERM') {
  if (proc.exitCode !== null || proc.signalCode !== null) return Promise.resolve();
  const exited = new Promise((resolve) => proc.once('exit', resolve));
  proc.kill(signal);
  return exited;
}

module.exports = { account, spawnTied, readyLine, stopTied };
