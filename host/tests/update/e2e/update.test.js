// The update flow in the real program (see run.sh for the set-up it expects).
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { spawn, execFileSync } = require('node:child_process');
const { PageSession, waitFor } = require('../../window/devtools.js');

const APP_ORIGIN = 'http://tovik.localhost';
const env = process.env;
const installRoot = env.TOVIK_INSTALL_ROOT;
const updates = env.TOVIK_UPDATES;
const program = path.join(installRoot, 'usr/bin/tovik');
const screenshots = env.TOVIK_SCREENSHOTS;

function installedVersion() {
  const status = execFileSync('/usr/bin/dpkg', [`--root=${installRoot}`, '-s', 'tovik'], { encoding: 'utf8' });
  return status.match(/^Version: (.*)$/m)[1];
}

// Processes running the installed program, by the executable they were started from.
function programProcesses() {
  return fs.readdirSync('/proc').filter((name) => /^\d+$/.test(name)).filter((pid) => {
    try {
      return fs.readlinkSync(`/proc/${pid}/exe`).replace(/ \(deleted\)$/, '') === program;
    } catch {
      return false;
    }
  }).map(Number);
}

async function attach(port) {
  const page = await PageSession.attach(port, (url) => url.startsWith(APP_ORIGIN), 60000);
  await waitFor('the document', () => page.evaluate(
    (origin) => location.origin === origin && document.readyState === 'complete', APP_ORIGIN), 60000);
  return page;
}

async function screenshot(page, name) {
  fs.mkdirSync(screenshots, { recursive: true });
  const { data } = await page.send('Page.captureScreenshot', { format: 'png' });
  fs.writeFileSync(path.join(screenshots, name), Buffer.from(data, 'base64'));
}

function clickButton(page, text) {
  return page.evaluate((wanted) => {
    const button = [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === wanted);
    if (!button) throw new Error(`no button "${wanted}"`);
    button.click();
  }, text);
}

// Records, from now on, whether the banner's progress bar was ever drawn and how far it went.
function watchProgress(page) {
  return page.evaluate(() => {
    window.__progressSeen = [];
    const look = () => {
      const fill = document.querySelector('.update-banner-fill');
      if (fill) window.__progressSeen.push(fill.style.width);
    };
    new MutationObserver(look).observe(document.body, { subtree: true, childList: true, attributes: true });
  });
}

function bannerTitle(page) {
  return page.evaluate(() => document.querySelector('.update-banner-title')?.textContent ?? null);
}

let service;
let servicePort;

test.before(async () => {
  const root = env.TOVIK_ROOT;
  servicePort = env.TOVIK_SERVICE_PORT;
  service = spawn(process.execPath, [path.join(root, 'service/src/main.js'), '--port', servicePort, '--memory',
    '--updates', updates], { stdio: ['ignore', 'pipe', 'inherit'] });
  await new Promise((resolve, reject) => {
    service.once('exit', (code) => reject(new Error(`service ended with ${code}`)));
    service.stdout.on('data', (chunk) => { if (String(chunk).includes('listening on')) resolve(); });
  });
});

test.after(() => {
  for (const pid of programProcesses()) process.kill(pid, 'SIGTERM');
  service?.kill('SIGTERM');
});

test('a tampered package is refused; the genuine one installs and the program starts again as 0.2.0', async () => {
  assert.equal(installedVersion(), '0.1.0');
  const manifest = JSON.parse(fs.readFileSync(path.join(updates, 'latest.json'), 'utf8'));
  const entry = manifest.platforms['linux-x86_64-deb'];
  const genuineName = decodeURIComponent(entry.url.split('/').pop());

  // The same signature over a package with one byte changed.
  const tampered = fs.readFileSync(path.join(updates, genuineName));
  tampered[tampered.length - 100] ^= 0x01;
  fs.writeFileSync(path.join(updates, 'tampered.deb'), tampered);
  const tamperedManifest = structuredClone(manifest);
  tamperedManifest.platforms['linux-x86_64-deb'].url = entry.url.replace(/[^/]*$/, 'tampered.deb');
  fs.writeFileSync(path.join(updates, 'latest.json'), JSON.stringify(tamperedManifest));

  const devtoolsPort = 9300 + Math.floor(Math.random() * 500);
  const childEnv = { ...env, QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${devtoolsPort}` };
  if (process.getuid() === 0) childEnv.QTWEBENGINE_DISABLE_SANDBOX = '1';
  const first = spawn(program, [], { env: childEnv, stdio: ['ignore', 'ignore', 'pipe'] });
  let stderr = '';
  first.stderr.on('data', (chunk) => { stderr += chunk; });
  const firstExit = new Promise((resolve) => first.once('exit', (code, signal) => resolve({ code, signal })));

  try {
    await updateThenRestart(first, firstExit, devtoolsPort, manifest);
  } catch (err) {
    err.message += `\nthe program said:\n${stderr}`;
    throw err;
  }
});

async function updateThenRestart(first, firstExit, devtoolsPort, manifest) {
  let page = await attach(devtoolsPort);
  // Over the sign-in screen: nobody is signed in.
  await page.waitForText('Доступно обновление 0.2.0', 60000);
  await page.waitForText('Запомнить меня');
  await screenshot(page, 'update-banner-offer.png');
  // Each of the offer's sentences stands on one line.
  assert.deepEqual(await page.evaluate(() => ['.update-banner-title', '.update-banner-note'].map((selector) => {
    const text = document.querySelector(selector);
    return text.getClientRects().length === 1 && text.getBoundingClientRect().height <= parseFloat(getComputedStyle(text).lineHeight) + 1;
  })), [true, true]);

  await watchProgress(page);
  await clickButton(page, 'Обновить');
  await waitFor('the failure', async () => (await bannerTitle(page)) === 'Не удалось обновиться', 60000);
  await page.waitForText('Повторить');
  await screenshot(page, 'update-banner-failed.png');
  const seenOnTampered = await page.evaluate(() => window.__progressSeen);
  assert.ok(seenOnTampered.length > 0, 'the progress bar was drawn');
  assert.equal(seenOnTampered.at(-1), '100%', 'the download finished before the signature was checked');
  assert.equal(installedVersion(), '0.1.0', 'nothing was installed');
  assert.equal(first.exitCode, null, 'the program runs on');

  // The genuine package: "Повторить" installs it and the program starts again.
  fs.writeFileSync(path.join(updates, 'latest.json'), JSON.stringify(manifest));
  await watchProgress(page);
  await clickButton(page, 'Повторить');
  const ended = await Promise.race([firstExit, new Promise((r) => setTimeout(() => r(null), 120000).unref())]);
  assert.ok(ended, 'the program ended for its restart');
  assert.deepEqual(ended, { code: 0, signal: null });
  assert.equal(installedVersion(), '0.2.0');

  // The new program: the installed file at the same path, with its own page.
  page.close();
  page = await attach(devtoolsPort);
  await page.waitForText('Запомнить меня', 60000);
  const processes = programProcesses();
  assert.equal(processes.length, 1);
  assert.ok(!fs.readlinkSync(`/proc/${processes[0]}/exe`).endsWith('(deleted)'), 'runs the new file, not the replaced image');
  await screenshot(page, 'update-restarted.png');
  page.close();
}
