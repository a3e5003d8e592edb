'use strict';
const fs = require('node:fs');
const path = require('node:path');
const { ApiError } = require('../errors');

// Plain file names only: no folders, no leading dot, so nothing outside the folder is reachable.
const FILE_NAME = /^[A-Za-z0-9_-][A-Za-z0-9._-]*$/;

function contentType(name) {
  if (name.endsWith('.json')) return 'application/json; charset=utf-8';
  if (name.endsWith('.sig') || name.endsWith('.minisig')) return 'text/plain; charset=utf-8';
  return 'application/octet-stream';
}

// Serves "/updates/<file>" (the manifest latest.json and the installers it names).
async function serveUpdate(req, res, pathname, updatesDir, extraHeaders) {
  if (req.method !== 'GET' && req.method !== 'HEAD') throw new ApiError(405, 'METHOD_NOT_ALLOWED');
  let name;
  try {
    name = decodeURIComponent(pathname.slice('/updates/'.length));
  } catch {
    throw new ApiError(400, 'BAD_PATH');
  }
  if (!updatesDir || !FILE_NAME.test(name)) throw new ApiError(404, 'NOT_FOUND');
  const file = path.join(updatesDir, name);
  let stat;
  try {
    stat = await fs.promises.stat(file);
  } catch {
    throw new ApiError(404, 'NOT_FOUND');
  }
  if (!stat.isFile()) throw new ApiError(404, 'NOT_FOUND');
  res.writeHead(200, {
    'Content-Type': contentType(name),
    'Content-Length': stat.size,
    'Cache-Control': name === 'latest.json' ? 'no-cache' : 'public, max-age=3600',
    ...extraHeaders,
  });
  if (req.method === 'HEAD') return res.end();
  await new Promise((resolve) => {
    const stream = fs.createReadStream(file);
    stream.on('error', () => { res.destroy(); resolve(); });
    stream.on('end', resolve);
    stream.pipe(res);
  });
}

module.exports = { serveUpdate };
