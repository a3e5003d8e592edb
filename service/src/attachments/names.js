'use strict';

// Control characters, bidirectional controls and the path separators of any system.
const UNSAFE = /[\u0000-\u001f\u007f\u061c\u200e\u200f\u202a-\u202e\u2066-\u2069/\\]/g;
const MAX_NAME = 200;

// The name an upload is listed under: what the uploader's header said (percent-encoded UTF-8),
// reduced to its last path segment, without control characters, at most MAX_NAME characters.
// It is only ever shown and offered as a suggestion when saving; files are stored by id.
function fileName(header) {
  let name = '';
  if (typeof header === 'string') {
    try {
      name = decodeURIComponent(header);
    } catch {
      name = header;
    }
  }
  name = name.split(/[/\\]/).pop().replace(UNSAFE, '').trim();
  if (name === '.' || name === '..') name = '';
  name = Array.from(name).slice(0, MAX_NAME).join('');
  return name || 'файл';
}

// A declared type is kept only when it looks like one (type/subtype); it is never served as is
// for anything that a browser would run (http/routes/attachments.js).
function declaredType(header) {
  const type = typeof header === 'string' ? header.split(';')[0].trim().toLowerCase() : '';
  return /^[a-z0-9][a-z0-9!#$&^_.+-]*\/[a-z0-9][a-z0-9!#$&^_.+-]*$/.test(type) ? type : 'application/octet-stream';
}

// Content-Disposition naming the file: an ASCII fallback and the exact name in RFC 5987 form.
function contentDisposition(kind, name) {
  const fallback = name.replace(/[^\x20-\x7e]/g, '_').replace(/["\\%]/g, '_');
  const exact = encodeURIComponent(name).replace(/['()*]/g, (c) => `%${c.charCodeAt(0).toString(16).toUpperCase()}`);
  return `${kind}; filename="${fallback}"; filename*=UTF-8''${exact}`;
}

module.exports = { fileName, declaredType, contentDisposition };
