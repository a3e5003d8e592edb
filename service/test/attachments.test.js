'use strict';
const { test, before, after, beforeEach } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');
const sharp = require('sharp');
const { startService } = require('./support/service');
const { registerUser, freshPair, befriend } = require('./support/people');
const { connect, nextEvent, closeAll } = require('./support/sockets');

const PHOTO = path.join(__dirname, '..', '..', 'tests', 'e2e', 'fixtures', 'rotated-photo.jpg');

let svc;
let folder;
let anna;
let boris;
let dm;
before(async () => {
  folder = fs.mkdtempSync(path.join(os.tmpdir(), 'tovik-attachments-test-'));
  svc = await startService({ args: ['--attachments', folder, '--attachment-max-mb', '1'] });
});
after(async () => {
  closeAll();
  await svc.stop();
  fs.rmSync(folder, { recursive: true, force: true });
});
beforeEach(async () => {
  closeAll();
  ({ anna, boris } = await freshPair(svc));
  dm = await befriend(svc, anna, boris);
});

function upload(person, channelId, bytes, { name = 'file.bin', type = 'application/octet-stream' } = {}) {
  return fetch(`${svc.base}/api/channels/${channelId}/attachments`, {
    method: 'POST',
    headers: { Authorization: `Bearer ${person.token}`, 'Content-Type': type, 'X-File-Name': encodeURIComponent(name) },
    body: bytes,
  }).then(async (res) => ({ status: res.status, body: await res.json() }));
}

async function read(person, id, suffix = '') {
  const res = await fetch(`${svc.base}/api/attachments/${id}${suffix}`, { headers: { Authorization: `Bearer ${person.token}` } });
  return { status: res.status, headers: res.headers, bytes: Buffer.from(await res.arrayBuffer()) };
}

async function sendWith(person, attachmentIds, content = '') {
  const socket = await connect(svc.base, person.token);
  return socket.emitWithAck('message:send', { channelId: dm.text.id, content, attachmentIds, clientTempId: `t-${Math.random()}` });
}

// A PNG that declares `width` × `height` and holds one row of pixels: a decompression bomb's header.
function pngDeclaring(width, height) {
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (buf) => { let c = 0xffffffff; for (const b of buf) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8); return (c ^ 0xffffffff) >>> 0; };
  const chunk = (type, data) => {
    const body = Buffer.concat([Buffer.from(type, 'ascii'), data]);
    const out = Buffer.alloc(8 + data.length + 4);
    out.writeUInt32BE(data.length, 0);
    body.copy(out, 4);
    out.writeUInt32BE(crc(body), 8 + data.length);
    return out;
  };
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(width, 0);
  ihdr.writeUInt32BE(height, 4);
  ihdr.set([8, 2, 0, 0, 0], 8);
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk('IHDR', ihdr),
    chunk('IDAT', zlib.deflateSync(Buffer.alloc(1 + width * 3))), chunk('IEND', Buffer.alloc(0))]);
}

// A GIF whose screen and single image declare 65535 × 65535.
function gifDeclaringHuge() {
  const screen = Buffer.from([0xff, 0xff, 0xff, 0xff, 0x80, 0, 0, 0, 0, 0, 255, 255, 255]);
  const image = Buffer.from([0x2c, 0, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 0, 2, 2, 0x4c, 0x01, 0, 0x3b]);
  return Buffer.concat([Buffer.from('GIF89a', 'ascii'), screen, image]);
}

test('a photo is stored as sent, listed with its upright size, and its thumbnail is turned upright without EXIF', async () => {
  const photo = fs.readFileSync(PHOTO);
  const up = await upload(anna, dm.text.id, photo, { name: 'море.jpg', type: 'image/jpeg' });
  assert.equal(up.status, 201, JSON.stringify(up.body));
  assert.deepEqual({ ...up.body, id: undefined }, { id: undefined, name: 'море.jpg', type: 'image/jpeg', size: photo.length, width: 160, height: 240 });

  const ack = await sendWith(anna, [up.body.id], 'смотри');
  assert.deepEqual(ack.message.attachments, [up.body]);
  const history = (await svc.api('GET', `/api/channels/${dm.text.id}/messages`, { token: boris.token })).body;
  assert.deepEqual(history.at(-1).attachments, [up.body]);

  const original = await read(boris, up.body.id);
  assert.equal(original.status, 200);
  assert.ok(original.bytes.equals(photo), 'the original comes back byte for byte');
  assert.equal(original.headers.get('content-type'), 'image/jpeg');
  assert.equal(original.headers.get('x-content-type-options'), 'nosniff');
  assert.match(original.headers.get('content-disposition'), /^inline; .*filename\*=UTF-8''%D0%BC%D0%BE%D1%80%D0%B5\.jpg$/);
  assert.match((await read(boris, up.body.id, '?download=1')).headers.get('content-disposition'), /^attachment; /);

  const thumbnail = await read(boris, up.body.id, '/thumbnail');
  assert.equal(thumbnail.headers.get('content-type'), 'image/webp');
  const meta = await sharp(thumbnail.bytes).metadata();
  assert.deepEqual([meta.width, meta.height, meta.exif, meta.orientation], [160, 240, undefined, undefined]);
  const { data, info } = await sharp(thumbnail.bytes).raw().toBuffer({ resolveWithObject: true });
  const pixel = (x, y) => Array.from(data.subarray((y * info.width + x) * info.channels, (y * info.width + x) * info.channels + 3));
  const [left, right] = [pixel(10, 120), pixel(150, 120)];
  assert.ok(left[2] > 150 && left[0] < 100, `blue on the left after turning: ${left}`);
  assert.ok(right[0] > 150 && right[2] < 100, `red on the right after turning: ${right}`);
});

test('a big picture gets a thumbnail of at most 400 px on its long side', async () => {
  const big = await sharp({ create: { width: 1600, height: 900, channels: 3, background: '#3080c0' } }).png().toBuffer();
  const up = await upload(anna, dm.text.id, big, { name: 'wide.png', type: 'image/png' });
  assert.deepEqual([up.body.width, up.body.height], [1600, 900]);
  await sendWith(anna, [up.body.id]);
  const meta = await sharp((await read(boris, up.body.id, '/thumbnail')).bytes).metadata();
  assert.deepEqual([meta.width, meta.height], [400, 225]);
});

test('only members of the channel upload to it and read its files; an unsent upload is its uploader\'s alone', async () => {
  const stranger = await registerUser(svc, 'chuzhoy');
  assert.deepEqual((await upload(stranger, dm.text.id, Buffer.from('x'))).body, { code: 'NOT_A_MEMBER' });
  assert.equal((await upload(anna, dm.voice.id, Buffer.from('x'))).body.code, 'NOT_A_TEXT_CHANNEL');
  const noToken = await fetch(`${svc.base}/api/channels/${dm.text.id}/attachments`, { method: 'POST', body: 'x' });
  assert.equal(noToken.status, 401);

  const up = await upload(anna, dm.text.id, Buffer.from('план'), { name: 'plan.txt', type: 'text/plain' });
  assert.equal((await read(boris, up.body.id)).status, 404, 'not sent yet');
  assert.equal((await read(anna, up.body.id)).status, 200);
  await sendWith(anna, [up.body.id]);
  assert.equal((await read(boris, up.body.id)).status, 200);
  assert.equal((await read(stranger, up.body.id)).status, 403);
  assert.equal((await fetch(`${svc.base}/api/attachments/${up.body.id}`)).status, 401);

  // The access token of the query opens the reads, for the members only, and nothing else.
  const grant = (await svc.api('POST', '/api/attachments/access', { token: boris.token })).body;
  assert.equal((await fetch(`${svc.base}/api/attachments/${up.body.id}?access=${grant.token}`)).status, 200);
  assert.ok(Date.parse(grant.expiresAt) > Date.now());
  const strangers = (await svc.api('POST', '/api/attachments/access', { token: stranger.token })).body;
  assert.equal((await fetch(`${svc.base}/api/attachments/${up.body.id}?access=${strangers.token}`)).status, 403);
  assert.equal((await svc.api('GET', '/api/friends', { token: grant.token })).status, 401, 'no access token for the API');
  assert.equal((await fetch(`${svc.base}/api/attachments/${up.body.id}?access=${boris.token}`)).status, 401, 'nor the other way round');
});

test('a message carries up to ten of its author\'s own uploads to that channel, each once', async () => {
  const ids = [];
  for (let i = 0; i < 11; i++) ids.push((await upload(anna, dm.text.id, Buffer.from(`f${i}`), { name: `f${i}.txt` })).body.id);
  assert.deepEqual(await sendWith(anna, ids), { error: 'INVALID_ATTACHMENT' });
  const borisOwn = (await upload(boris, dm.text.id, Buffer.from('b'))).body.id;
  assert.deepEqual(await sendWith(anna, [borisOwn]), { error: 'INVALID_ATTACHMENT' }, 'someone else\'s upload');
  assert.deepEqual(await sendWith(anna, ['not-an-upload']), { error: 'INVALID_ATTACHMENT' });

  const sent = await sendWith(anna, ids.slice(0, 10));
  assert.deepEqual(sent.message.attachments.map((a) => a.name), ids.slice(0, 10).map((_, i) => `f${i}.txt`));
  assert.equal(sent.message.content, '');
  assert.deepEqual(await sendWith(anna, [ids[0]]), { error: 'INVALID_ATTACHMENT' }, 'already sent with another message');
  const listed = (await svc.api('GET', `/api/channels/${dm.text.id}/messages`, { token: anna.token })).body;
  assert.equal(listed.length, 1, 'the refused sends stored nothing');
});

test('a file over the size limit is refused with 413 and leaves nothing behind', async () => {
  const before = fs.readdirSync(folder).length;
  const big = Buffer.alloc(1024 * 1024 + 1, 7);
  const declared = await upload(anna, dm.text.id, big);
  assert.equal(declared.status, 413);
  assert.deepEqual(declared.body, { code: 'FILE_TOO_LARGE', maxBytes: 1024 * 1024 });
  // Without a length up front the count of what arrives decides.
  const streamed = await fetch(`${svc.base}/api/channels/${dm.text.id}/attachments`, {
    method: 'POST', duplex: 'half', headers: { Authorization: `Bearer ${anna.token}` },
    body: new ReadableStream({ start(c) { for (let i = 0; i < 5; i++) c.enqueue(new Uint8Array(300 * 1024)); c.close(); } }),
  });
  assert.equal(streamed.status, 413);
  assert.equal(fs.readdirSync(folder).length, before);
  assert.equal((await upload(anna, dm.text.id, Buffer.alloc(1024 * 1024, 7))).status, 201, 'exactly at the limit');
});

test('names from the uploader are shown, never used: the file is stored by id and served as bytes', async () => {
  for (const [name, shown] of [['../../x', 'x'], ['<script>.html', '<script>.html'], ['..\\..\\evil.exe', 'evil.exe'], ['a\u202Egnp.exe', 'agnp.exe'], ['..', 'файл']]) {
    const up = await upload(anna, dm.text.id, Buffer.from('<script>alert(1)</script>'), { name, type: 'text/html' });
    assert.equal(up.status, 201);
    assert.equal(up.body.name, shown);
    assert.ok(fs.existsSync(path.join(folder, up.body.id)), 'stored under its id');
    const served = await read(anna, up.body.id);
    assert.equal(served.headers.get('content-type'), 'application/octet-stream');
    assert.equal(served.headers.get('x-content-type-options'), 'nosniff');
    assert.match(served.headers.get('content-disposition'), /^attachment; filename="[^"/\\]*"; filename\*=UTF-8''[^'"]+$/);
  }
  assert.deepEqual(fs.readdirSync(path.dirname(folder)).filter((n) => n === 'x'), [], 'nothing written beside the folder');
  // A picture type is the service's own finding: HTML declared as a PNG is not served as a picture.
  const fake = await upload(anna, dm.text.id, Buffer.from('<html>'), { name: 'cat.png', type: 'image/png' });
  assert.equal(fake.body.width, null);
  assert.equal((await read(anna, fake.body.id)).headers.get('content-type'), 'application/octet-stream');
});

test('picture bombs are refused from their headers without decoding them, and so are broken pictures', async () => {
  const rss = process.memoryUsage().rss;
  for (const bomb of [pngDeclaring(100000, 100000), gifDeclaringHuge()]) {
    const res = await upload(anna, dm.text.id, bomb, { name: 'bomb', type: 'image/png' });
    assert.equal(res.status, 400);
    assert.equal(res.body.code, 'IMAGE_TOO_LARGE');
  }
  const broken = await upload(anna, dm.text.id, Buffer.from([0xff, 0xd8, 0xff, 0xe0, 1, 2, 3]), { name: 'broken.jpg' });
  assert.deepEqual([broken.status, broken.body.code], [400, 'INVALID_IMAGE']);
  assert.equal(fs.readdirSync(folder).length, 0, 'nothing kept of them');
  assert.ok(process.memoryUsage().rss - rss < 200 * 1024 * 1024);
  assert.equal((await svc.api('GET', '/api/friends', { token: anna.token })).status, 200, 'the service is still there');
});

test('a message with files needs no text: it is delivered with them, and its text may be edited away', async () => {
  const b = await connect(svc.base, boris.token);
  const up = await upload(anna, dm.text.id, fs.readFileSync(PHOTO), { name: 'photo.jpg', type: 'image/jpeg' });
  await sendWith(anna, [up.body.id]);
  const delivered = await nextEvent(b, 'message:new');
  assert.deepEqual(delivered.attachments, [up.body]);

  const file = await upload(anna, dm.text.id, Buffer.from('список'), { name: 'list.txt' });
  const { message } = await sendWith(anna, [file.body.id], 'подпись');
  const edited = await svc.api('PATCH', `/api/messages/${message.id}`, { token: anna.token, body: { content: '  ' } });
  assert.equal(edited.status, 200);
  assert.equal(edited.body.content, '');
  assert.equal(edited.body.attachments.length, 1, 'the file stays');
});

test('deleting a message deletes its files; its attachments are gone for everyone', async () => {
  const up = await upload(anna, dm.text.id, fs.readFileSync(PHOTO), { name: 'photo.jpg', type: 'image/jpeg' });
  const kept = await upload(anna, dm.text.id, Buffer.from('другое'), { name: 'other.txt' });
  const { message } = await sendWith(anna, [up.body.id]);
  await sendWith(anna, [kept.body.id]);
  assert.ok(fs.existsSync(path.join(folder, up.body.id)) && fs.existsSync(path.join(folder, `${up.body.id}.thumb`)));

  assert.equal((await svc.api('DELETE', `/api/messages/${message.id}`, { token: anna.token })).status, 200);
  assert.equal(fs.existsSync(path.join(folder, up.body.id)), false, 'the original is gone');
  assert.equal(fs.existsSync(path.join(folder, `${up.body.id}.thumb`)), false, 'and its thumbnail');
  assert.equal((await read(boris, up.body.id)).status, 404);
  assert.equal((await read(boris, up.body.id, '/thumbnail')).status, 404);
  assert.equal((await read(boris, kept.body.id)).status, 200, 'another message\'s file stays');
});

test('an upload never sent goes a day later, at its uploader\'s next upload; sent ones stay', async () => {
  const unsent = await upload(anna, dm.text.id, Buffer.from('черновик'), { name: 'draft.txt' });
  const sent = await upload(anna, dm.text.id, Buffer.from('отправлено'), { name: 'sent.txt' });
  await sendWith(anna, [sent.body.id]);
  const borisUnsent = await upload(boris, dm.text.id, Buffer.from('его'), { name: 'his.txt' });
  await svc.api('POST', '/test/clock', { body: { advanceMs: 25 * 3600 * 1000 } });
  for (const person of [anna, boris]) {
    person.token = (await svc.api('POST', '/api/auth/refresh', { body: { refreshToken: person.refreshToken } })).body.accessToken;
  }

  await upload(anna, dm.text.id, Buffer.from('новое'), { name: 'new.txt' });
  assert.equal(fs.existsSync(path.join(folder, unsent.body.id)), false);
  assert.equal((await read(anna, unsent.body.id)).status, 404);
  assert.equal((await read(boris, sent.body.id)).status, 200);
  assert.equal((await read(boris, borisUnsent.body.id)).status, 200, 'someone else\'s waits for their own next upload');
});
