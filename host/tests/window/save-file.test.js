// Saving a file from a conversation in the real program: a press on a file card opens the
// system's save dialog on the X display; the path typed there, as a person types it, is where the
// file lands, byte for byte, and nothing is written anywhere else.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { io } = require('socket.io-client');
const { RunningProgram, waitFor } = require('./program.js');
const { startService, registeredUser, apiAs, SERVICE_ORIGIN } = require('../../../tests/e2e/harness');

const PDF = path.join(__dirname, '..', '..', '..', 'tests', 'e2e', 'fixtures', 'trip-plan.pdf');

let service;
let program;
let folder;
test.before(async () => {
  folder = fs.mkdtempSync(path.join(os.tmpdir(), 'tovik-saved-'));
  service = await startService();
  const user = await registeredUser('saver');
  const space = await apiAs(user.token, 'POST', '/spaces', { name: 'Поход' });
  const channel = space.channels.find((c) => c.type === 'TEXT');
  const uploaded = await fetch(`${SERVICE_ORIGIN}/api/channels/${channel.id}/attachments`, {
    method: 'POST',
    headers: { Authorization: `Bearer ${user.token}`, 'Content-Type': 'application/pdf', 'X-File-Name': 'trip-plan.pdf' },
    body: fs.readFileSync(PDF),
  }).then((res) => res.json());
  const socket = io(SERVICE_ORIGIN, { transports: ['websocket'], auth: { token: user.token }, reconnection: false });
  const ack = await socket.timeout(10000).emitWithAck('message:send', { channelId: channel.id, content: 'план', attachmentIds: [uploaded.id], clientTempId: 'plan-1' });
  socket.close();
  assert.ok(ack.message, JSON.stringify(ack));
  const { refreshToken } = await apiAs(null, 'POST', '/auth/login', { identifier: user.username, password: user.password });

  program = await RunningProgram.start();
  await program.signInWith(refreshToken);
  await waitFor('the space in the sidebar', () => program.page.evaluate(
    () => [...document.querySelectorAll('.space-block')].some((b) => b.textContent.includes('Поход'))));
});
test.after(async () => {
  if (program) {
    await program.invoke('clear_refresh_token', {});
    await program.stop();
  }
  if (service) await service.stop();
  if (folder) fs.rmSync(folder, { recursive: true, force: true });
});

test('a file card saves through the save dialog to the path chosen there', async () => {
  await program.clickOn('.space-block .channel-row');
  await waitFor('the file card', () => program.page.evaluate(() => Boolean(document.querySelector('.attachment-file'))));
  await program.clickOn('.attachment-file');

  // The dialog of the program, on the display: its name field holds the offered name.
  const dialog = await waitFor('the save dialog', () => {
    try {
      return execFileSync('xdotool', ['search', '--onlyvisible', '--name', 'Сохранить файл'], { encoding: 'utf8' }).trim().split('\n')[0];
    } catch {
      return null;
    }
  });
  const target = path.join(folder, 'saved-plan.pdf');
  execFileSync('xdotool', ['windowfocus', '--sync', dialog, 'key', '--clearmodifiers', 'ctrl+a']);
  execFileSync('xdotool', ['type', '--delay', '20', target]);
  execFileSync('xdotool', ['key', '--clearmodifiers', 'Return']);

  await waitFor('the saved file', () => fs.existsSync(target) && fs.statSync(target).size === fs.statSync(PDF).size);
  assert.ok(fs.readFileSync(target).equals(fs.readFileSync(PDF)), 'the saved bytes are the sent ones');
  assert.deepEqual(fs.readdirSync(folder), ['saved-plan.pdf'], 'nothing else written there');
});
