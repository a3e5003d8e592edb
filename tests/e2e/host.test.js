'use strict';
// Runs the desktop-program suite (tests/host-e2e) in its own Xvfb display and private keyring
// session, against the program `make` built into build/native/host/tovik.

const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { test } = require('node:test');
const { ROOT } = require('./harness');

const PROGRAM = path.join(ROOT, 'build', 'native', 'host', 'tovik');

test('sign-in, friends, a conversation and the microphone inside the desktop program', () => {
  assert.ok(fs.existsSync(PROGRAM), `${PROGRAM} is missing: build the program first (make build)`);
  // The inner runner must not take itself for a child of this one: with the variable node's test
  // runner sets for its children, it reports success without running a single file.
  const env = { ...process.env };
  delete env.NODE_TEST_CONTEXT;
  const run = spawnSync(path.join(ROOT, 'tests', 'host-e2e', 'run.sh'), [PROGRAM],
    { cwd: ROOT, env, encoding: 'utf8', timeout: 420000 });
  assert.equal(run.status, 0, `the desktop suite failed:\n${run.stdout}\n${run.stderr}`);
  assert.match(run.stdout, /^# pass [1-9]/m, `the desktop suite ran no test:\n${run.stdout}`);
});
