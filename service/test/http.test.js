'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { startService } = require('./support/service');
const { connect, closeAll } = require('./support/sockets');
const { registerUser } = require('./support/people');

const EXTRA_ORIGIN = 'http://127.0.0.1:5173';
let svc;
let updatesDir;
const manifest = {
  version: '0.2.0',
  notes: 'Исправления',
  pub_date: '2025-01-01T00:00:00Z',
  platforms: { 'windows-x86_64': { url: 'http://127.0.0.1/updates/Tovik_0.2.0_x64-setup.exe', signature: 'c2ln' } },
};
const installer = Buffer.from([0x4d, 0x5a, 0x90, 0x00, 0xff, 0x00, 0x10]);

before(async () => {
  updatesDir = fs.mkdtempSync(path.join(os.tmpdir(), 'tovik-updates-'));
  fs.writeFileSync(path.join(updatesDir, 'latest.json'), JSON.stringify(manifest));
  fs.writeFileSync(path.join(updatesDir, 'Tovik_0.2.0_x64-setup.exe'), installer);
  fs.writeFileSync(path.join(os.tmpdir(), 'tovik-outside.txt'), 'secret');
  svc = await startService({ args: ['--updates', updatesDir, '--cors-origin', EXTRA_ORIGIN] });
});
after(async () => {
  closeAll();
  await svc.stop();
  fs.rmSync(updatesDir, { recursive: true, force: true });
});

test('the update manifest and the installers it names are served from the updates folder', async () => {
  const latest = await svc.api('GET', '/updates/latest.json');
  assert.equal(latest.status, 200);
  assert.match(latest.headers.get('content-type'), /^application\/json/);
  assert.deepEqual(latest.body, manifest);
  const file = await fetch(`${svc.base}/updates/Tovik_0.2.0_x64-setup.exe`);
  assert.equal(file.status, 200);
  assert.deepEqual(Buffer.from(await file.arrayBuffer()), installer);

  for (const p of ['/updates/missing.exe', '/updates/..%2Ftovik-outside.txt', '/updates/.hidden', '/updates/%2e%2e%2f%2e%2e%2fetc%2fpasswd']) {
    const res = await svc.api('GET', p);
    assert.deepEqual([res.status, res.body?.code], [404, 'NOT_FOUND'], p);
  }
  assert.equal((await svc.api('POST', '/updates/latest.json')).status, 405);
});

test('cross-origin access is granted to the app origin and configured origins only', async () => {
  for (const origin of ['http://tovik.localhost', EXTRA_ORIGIN]) {
    const pre = await fetch(`${svc.base}/api/auth/login`, {
      method: 'OPTIONS',
      headers: { Origin: origin, 'Access-Control-Request-Method': 'POST', 'Access-Control-Request-Headers': 'content-type' },
    });
    assert.equal(pre.status, 204, origin);
    assert.equal(pre.headers.get('access-control-allow-origin'), origin);
    assert.match(pre.headers.get('access-control-allow-headers'), /Authorization/);
    const res = await svc.api('POST', '/api/auth/login', { headers: { Origin: origin }, body: { identifier: 'x', password: 'y' } });
    assert.equal(res.headers.get('access-control-allow-origin'), origin);
  }

  const evil = await svc.api('POST', '/api/auth/login', { headers: { Origin: 'http://evil.example' }, body: { identifier: 'x', password: 'y' } });
  assert.deepEqual([evil.status, evil.body.code], [403, 'ORIGIN_NOT_ALLOWED']);
  assert.equal(evil.headers.get('access-control-allow-origin'), null);

  const anna = await registerUser(svc, 'anna');
  await assert.rejects(connect(svc.base, anna.token, { extraHeaders: { Origin: 'http://evil.example' } }));
  const ok = await connect(svc.base, anna.token, { extraHeaders: { Origin: 'http://tovik.localhost' } });
  assert.equal(ok.connected, true);
});

test('bad configuration is reported at start-up instead of running half-configured', async () => {
  for (const args of [['--port', 'eighty'], ['--memory', '--data', '/tmp/x'], ['--cors-origin', 'not a url'], ['--bogus']]) {
    await assert.rejects(startService({ args }), /exited/, args.join(' '));
  }
});
