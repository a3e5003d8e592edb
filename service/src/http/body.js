'use strict';
const { ApiError } = require('../errors');

const MAX_BODY_BYTES = 64 * 1024;

// Reads a JSON object body. An empty body reads as {}; anything but an object is refused.
function readJsonBody(req) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    let size = 0;
    // An oversized body is read to its end and dropped, so the refusal can still be answered.
    req.on('data', (chunk) => {
      size += chunk.length;
      if (size <= MAX_BODY_BYTES) chunks.push(chunk);
    });
    req.on('error', reject);
    req.on('end', () => {
      if (size > MAX_BODY_BYTES) return reject(new ApiError(413, 'PAYLOAD_TOO_LARGE'));
      const text = Buffer.concat(chunks).toString('utf8');
      if (text.trim() === '') return resolve({});
      let value;
      try {
        value = JSON.parse(text);
      } catch {
        return reject(new ApiError(400, 'INVALID_JSON'));
      }
      if (value === null || typeof value !== 'object' || Array.isArray(value)) {
        return reject(new ApiError(400, 'INVALID_BODY'));
      }
      resolve(value);
    });
  });
}

module.exports = { readJsonBody };
