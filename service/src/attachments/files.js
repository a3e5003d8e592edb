'use strict';
const fs = require('node:fs');
const fsp = require('node:fs/promises');
const os = require('node:os');
const path = require('node:path');
const { ApiError } = require('../errors');

const ID = /^[0-9a-f-]{36}$/;

// The folder of uploaded files. A file is named by its attachment's random id (its thumbnail by
// the id and ".thumb"), never by anything the uploader chose, so no name can reach outside the
// folder or collide with another. Without a configured folder (an in-memory service) it is a
// temporary one, removed at close.
async function openFileFolder(dir) {
  const temporary = !dir;
  const root = temporary ? await fsp.mkdtemp(path.join(os.tmpdir(), 'tovik-attachments-')) : dir;
  await fsp.mkdir(root, { recursive: true, mode: 0o700 });

  function pathOf(id, kind = 'original') {
    if (!ID.test(id)) throw new Error('not an attachment id');
    return path.join(root, kind === 'thumbnail' ? `${id}.thumb` : id);
  }

  // Streams `source` (a request) into the file of `id`, refusing (413, nothing kept) once it
  // passes `maxBytes`; the number of bytes written. The file appears under its name only when
  // complete. A refused request is read on to its end and dropped, never cut off: its sender then
  // hears the refusal instead of a broken connection.
  async function receive(id, source, maxBytes) {
    const target = pathOf(id);
    const partial = `${target}.part`;
    let size = 0;
    try {
      await new Promise((resolve, reject) => {
        const out = fs.createWriteStream(partial, { mode: 0o600 });
        let failed = false;
        const fail = (err) => {
          if (failed) return;
          failed = true;
          source.unpipe(out);
          out.destroy();
          source.resume();
          reject(err);
        };
        source.on('data', (chunk) => {
          size += chunk.length;
          if (size > maxBytes) fail(new ApiError(413, 'FILE_TOO_LARGE', { maxBytes }));
        });
        source.on('error', fail);
        source.on('close', () => { if (!source.complete) fail(new Error('the upload was broken off')); });
        out.on('error', fail);
        out.on('close', () => { if (!failed) resolve(); });
        source.pipe(out);
      });
      await fsp.rename(partial, target);
      return size;
    } catch (err) {
      await fsp.rm(partial, { force: true });
      throw err;
    }
  }

  const writeThumbnail = (id, bytes) => fsp.writeFile(pathOf(id, 'thumbnail'), bytes, { mode: 0o600 });

  async function remove(ids) {
    for (const id of ids) {
      await fsp.rm(pathOf(id), { force: true });
      await fsp.rm(pathOf(id, 'thumbnail'), { force: true });
    }
  }

  async function clear() {
    for (const name of await fsp.readdir(root)) await fsp.rm(path.join(root, name), { force: true });
  }

  async function close() {
    if (temporary) await fsp.rm(root, { recursive: true, force: true });
  }

  return { root, pathOf, receive, writeThumbnail, remove, clear, close };
}

module.exports = { openFileFolder };
