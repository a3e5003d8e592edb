'use strict';
const fsp = require('node:fs/promises');
const { ApiError } = require('../../errors');
const { newId } = require('../../ids');
const { now } = require('../../clock');
const { created, FileReply } = require('../respond');
const { toAttachment } = require('../../store/records');
const { fileName, declaredType, contentDisposition } = require('../../attachments/names');
const { sniffPicture, makeThumbnail } = require('../../attachments/pictures');

// Types served as what they are; everything else goes out as bytes to save, never as a page or a
// script the browser would run. Picture types are the service's own finding (pictures.js).
const SERVED_AS_IS = new Set(['image/png', 'image/jpeg', 'image/gif', 'image/webp']);
const SERVED_AS_TEXT = new Set(['text/plain']);
// An upload not sent with a message within a day was given up: it goes at its uploader's next.
const UNSENT_KEPT_MS = 24 * 3600 * 1000;

async function headOf(file) {
  const handle = await fsp.open(file, 'r');
  try {
    const head = Buffer.alloc(16);
    await handle.read(head, 0, 16, 0);
    return head;
  } finally {
    await handle.close();
  }
}

function register(router, { store, files, config, accessTokens, mediaTokens }) {
  const maxBytes = config.attachmentMaxBytes;

  // One file as the request body, its name (percent-encoded) in X-File-Name, its type in
  // Content-Type. It waits, unsent, for the message that carries it (message:send attachmentIds).
  router.add('POST', '/channels/:channelId/attachments', async ({ params, user, req }) => {
    // A refusal is answered while the body is still arriving; it is read and dropped meanwhile,
    // so the sender hears the answer instead of a broken connection.
    const refuse = (err) => { req.resume(); throw err; };
    let channel;
    try {
      channel = await store.spaces.requireChannelAccess(params.channelId, user.id);
    } catch (err) {
      refuse(err);
    }
    if (channel.type !== 'TEXT') refuse(new ApiError(400, 'NOT_A_TEXT_CHANNEL'));
    if (Number(req.headers['content-length']) > maxBytes) refuse(new ApiError(413, 'FILE_TOO_LARGE', { maxBytes }));

    const id = newId();
    let size;
    try {
      size = await files.receive(id, req, maxBytes);
    } catch (err) {
      if (err instanceof ApiError) refuse(err);
      throw err;
    }
    const record = { id, channelId: channel.id, uploaderId: user.id, name: fileName(req.headers['x-file-name']), size };
    try {
      const picture = sniffPicture(await headOf(files.pathOf(id)));
      if (picture) {
        const { width, height, thumbnail } = await makeThumbnail(files.pathOf(id));
        await files.writeThumbnail(id, thumbnail);
        Object.assign(record, { type: picture, width, height });
      } else {
        // A picture type that the bytes do not bear out is no picture.
        const declared = declaredType(req.headers['content-type']);
        record.type = SERVED_AS_IS.has(declared) ? 'application/octet-stream' : declared;
      }
      await store.attachments.add(record);
    } catch (err) {
      await files.remove([id]);
      throw err;
    }
    await files.remove(await store.attachments.removeUnsent(user.id, new Date(now() - UNSENT_KEPT_MS).toISOString()));
    return created(toAttachment(record));
  }, { raw: true });

  // A short-lived token for addresses the program cannot put a header on (a picture's src):
  // `?access=` on the two reads below. It opens nothing else.
  router.add('POST', '/attachments/access', async ({ user }) => ({
    token: mediaTokens.issue(user.id),
    expiresAt: new Date(now() + mediaTokens.ttlSeconds * 1000).toISOString(),
  }));

  // Who asks: the bearer token, or the access token of the query.
  async function reader(bearer, query) {
    const { userId, error } = bearer !== undefined ? accessTokens.verify(bearer)
      : mediaTokens.verify(query.get('access') ?? undefined);
    if (error) throw new ApiError(401, error);
    return userId;
  }

  // A sent attachment is for the members of its channel; one not sent yet for its uploader only.
  async function readable(id, userId) {
    const row = await store.attachments.get(id);
    if (!row) throw new ApiError(404, 'ATTACHMENT_NOT_FOUND');
    if (row.message_id === null) {
      if (row.uploader_id !== userId) throw new ApiError(404, 'ATTACHMENT_NOT_FOUND');
    } else {
      await store.spaces.requireChannelAccess(row.channel_id, userId);
    }
    return row;
  }

  const COMMON = {
    'X-Content-Type-Options': 'nosniff',
    'Content-Security-Policy': "default-src 'none'; sandbox",
    // An attachment never changes; a reader who loses access is refused at the next request.
    'Cache-Control': 'private, max-age=86400',
  };

  router.add('GET', '/attachments/:id', async ({ params, query, bearer }) => {
    const row = await readable(params.id, await reader(bearer, query));
    const type = SERVED_AS_IS.has(row.type) ? row.type
      : SERVED_AS_TEXT.has(row.type) ? `${row.type}; charset=utf-8` : 'application/octet-stream';
    const kind = SERVED_AS_IS.has(row.type) && !query.has('download') ? 'inline' : 'attachment';
    return new FileReply(files.pathOf(row.id), {
      ...COMMON, 'Content-Type': type, 'Content-Disposition': contentDisposition(kind, row.name),
    });
  }, { auth: false });

  router.add('GET', '/attachments/:id/thumbnail', async ({ params, query, bearer }) => {
    const row = await readable(params.id, await reader(bearer, query));
    if (row.width === null) throw new ApiError(404, 'NO_THUMBNAIL');
    return new FileReply(files.pathOf(row.id, 'thumbnail'), {
      ...COMMON, 'Content-Type': 'image/webp', 'Content-Disposition': contentDisposition('inline', row.name),
    });
  }, { auth: false });
}

module.exports = { register };
