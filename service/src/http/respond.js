'use strict';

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

module.exports.Reply = Reply;
module.exports.created = created;
