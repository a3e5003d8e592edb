'use strict';
const sharp = require('sharp');
const { ApiError } = require('../errors');

const THUMBNAIL_EDGE = 400;
// A picture whose header declares more pixels than this is refused before any is decoded: a few
// bytes of PNG or GIF can declare gigapixels (a "bomb"). 64 MP is above any phone camera's.
const MAX_PIXELS = 64 * 1000 * 1000;

// Picture types by their first bytes; the uploader's declared type is never trusted for these.
function sniffPicture(head) {
  const starts = (bytes, at = 0) => bytes.every((b, i) => head[at + i] === b);
  if (starts([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a])) return 'image/png';
  if (starts([0xff, 0xd8, 0xff])) return 'image/jpeg';
  if (starts([0x47, 0x49, 0x46, 0x38])) return 'image/gif';
  if (starts([0x52, 0x49, 0x46, 0x46]) && starts([0x57, 0x45, 0x42, 0x50], 8)) return 'image/webp';
  return null;
}

// EXIF orientations 5 to 8 turn the picture a quarter: width and height trade places.
const turnsQuarter = (orientation) => orientation >= 5 && orientation <= 8;

// The upright size of the picture in `file` and its thumbnail (WebP, at most THUMBNAIL_EDGE on the
// long side, the EXIF orientation applied and no metadata kept). A picture that cannot be read, or
// declares too many pixels, is refused.
async function makeThumbnail(file) {
  const options = { limitInputPixels: MAX_PIXELS, failOn: 'error', sequentialRead: true };
  const refusal = (err) => (/pixel limit/i.test(err.message)
    ? new ApiError(400, 'IMAGE_TOO_LARGE', { maxPixels: MAX_PIXELS }) : new ApiError(400, 'INVALID_IMAGE'));
  let meta;
  try {
    meta = await sharp(file, options).metadata();
  } catch (err) {
    throw refusal(err);
  }
  if (!meta.width || !meta.height) throw new ApiError(400, 'INVALID_IMAGE');
  const frameHeight = meta.pageHeight || meta.height;
  if (meta.width * frameHeight > MAX_PIXELS) throw new ApiError(400, 'IMAGE_TOO_LARGE', { maxPixels: MAX_PIXELS });
  const [width, height] = turnsQuarter(meta.orientation) ? [frameHeight, meta.width] : [meta.width, frameHeight];
  let bytes;
  try {
    bytes = await sharp(file, options)
      .rotate()
      .resize(THUMBNAIL_EDGE, THUMBNAIL_EDGE, { fit: 'inside', withoutEnlargement: true })
      .webp({ quality: 80 })
      .toBuffer();
  } catch (err) {
    throw refusal(err);
  }
  return { width, height, thumbnail: bytes };
}

module.exports = { sniffPicture, makeThumbnail, THUMBNAIL_EDGE, MAX_PIXELS };
