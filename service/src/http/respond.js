'use strict';
const fs = require('node:fs');

function sendJson(res, status, body, headers = {}) {
  const text = body === undefined ? '' : JSON.stringify(body);
  res.writeHead(status, {
    ...(text ? { 'Content-Type': 'application/json; charset=utf-8' } : {}),
    'Content-Length': Buffer.byteLength(text),
    'Cache-Control': 'no-store',
    ...headers,
  });
  res.end(text);
}

function sendError(res, error, headers) {
  sendJson(res, error.status, error.body(), headers);
}

module.exports = { sendJson, sendError };

// A handler's answer with a status other than 200.
class Reply {
  constructor(status, body) {
    this.status = status;
    this.body = body;
  }
}

const created = (body) => new Reply(201, body);

// A handler's answer that is a file on disk, streamed with these headers.
class FileReply {
  constructor(file, headers) {
    this.file = file;
    this.headers = headers;
  }
}

// Streams the file; one that went missing since it was looked up is a 404.
async function sendFile(res, reply, headers) {
  let handle;
  try {
    handle = await fs.promises.open(reply.file, 'r');
  } catch {
    return sendJson(res, 404, { code: 'ATTACHMENT_NOT_FOUND' }, headers);
  }
  const { size } = await handle.stat();
  res.writeHead(200, { ...headers, ...reply.headers, 'Content-Length': size });
  const stream = handle.createReadStream();
  stream.on('error', () => res.destroy());
  stream.pipe(res);
}

module.exports.Reply = Reply;
module.exports.FileReply = FileReply;
module.exports.sendFile = sendFile;
module.exports.created = created;
