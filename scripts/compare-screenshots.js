#!/usr/bin/env node
'use strict';
// Compares two folders of end-to-end screenshots pixel by pixel (the decoded RGBA, not the PNG
// bytes, which differ with the encoder's choices): a change meant to draw nothing new should leave
// every picture as it was.
//   node scripts/compare-screenshots.js BEFORE AFTER [--varies AGAIN]... [--margin N]
// Prints one line a picture that differs or stands in only one folder, then the counts; exits 1
// when any differs or is missing. Screens show times, names and avatar colours that change from
// run to run: with --varies AGAIN (another run of the BEFORE build; more than one may be given) a
// pixel that differs between BEFORE and an AGAIN, or lies within N pixels (default 3) of one that
// does, is the screen's own variation and not counted.

const fs = require('node:fs');
const path = require('node:path');
const sharp = require('sharp');

async function pixels(file) {
  const { data, info } = await sharp(file).ensureAlpha().raw().toBuffer({ resolveWithObject: true });
  return { data, width: info.width, height: info.height };
}

function sameSize(a, b) {
  return a.width === b.width && a.height === b.height;
}

function differs(a, b, pixel) {
  const i = pixel * 4;
  return a.data[i] !== b.data[i] || a.data[i + 1] !== b.data[i + 1] || a.data[i + 2] !== b.data[i + 2] || a.data[i + 3] !== b.data[i + 3];
}

// Marks in `mask` the pixels where two runs of one build differ, widened by `margin` on every side.
function addVariation(mask, a, b, margin) {
  const { width, height } = a;
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      if (!differs(a, b, y * width + x)) continue;
      for (let yy = Math.max(0, y - margin); yy <= Math.min(height - 1, y + margin); yy++)
        mask.fill(1, yy * width + Math.max(0, x - margin), yy * width + Math.min(width - 1, x + margin) + 1);
    }
  }
}

function differingPixels(a, b, mask) {
  let count = 0;
  for (let p = 0; p < a.width * a.height; p++) {
    if ((!mask || !mask[p]) && differs(a, b, p)) count++;
  }
  return count;
}

async function main() {
  const args = process.argv.slice(2);
  const options = (name) => {
    const values = [];
    for (let at; (at = args.indexOf(name)) >= 0;) values.push(args.splice(at, 2)[1]);
    return values;
  };
  const agains = options('--varies');
  const margin = Number(options('--margin').pop() ?? 3);
  const [before, after] = args;
  if (!before || !after || !Number.isInteger(margin)) {
    console.error('usage: compare-screenshots.js BEFORE AFTER [--varies AGAIN]... [--margin N]');
    process.exit(2);
  }
  const pngs = (dir) => fs.readdirSync(dir).filter((f) => f.endsWith('.png'));
  const names = [...new Set([...pngs(before), ...pngs(after)])].sort();
  let identical = 0;
  let alike = 0;
  let failing = 0;
  for (const name of names) {
    const screen = name.replace(/\.png$/, '');
    const a = path.join(before, name);
    const b = path.join(after, name);
    if (!fs.existsSync(a) || !fs.existsSync(b)) {
      console.log(`${screen}: only in ${fs.existsSync(a) ? before : after}`);
      failing++;
      continue;
    }
    const [pa, pb] = await Promise.all([pixels(a), pixels(b)]);
    if (!sameSize(pa, pb)) {
      console.log(`${screen}: size ${pa.width}x${pa.height} -> ${pb.width}x${pb.height}`);
      failing++;
      continue;
    }
    const all = differingPixels(pa, pb);
    if (all === 0) {
      identical++;
      continue;
    }
    const mask = new Uint8Array(pa.width * pa.height);
    for (const again of agains) {
      const c = path.join(again, name);
      const pc = fs.existsSync(c) ? await pixels(c) : undefined;
      if (pc && sameSize(pa, pc)) addVariation(mask, pa, pc, margin);
    }
    const rest = differingPixels(pa, pb, mask);
    if (rest === 0) {
      alike++;
      console.log(`${screen}: ${all} pixels differ, all where runs of the earlier build differ too`);
      continue;
    }
    console.log(`${screen}: ${rest} of ${pa.width * pa.height} pixels differ${rest < all ? ' beyond what varies between runs' : ''}`);
    failing++;
  }
  console.log(`${identical} of ${names.length} identical, ${alike} differing only where runs vary, ${failing} differing or missing`);
  process.exit(failing ? 1 : 0);
}

main().catch((error) => {
  console.error(error);
  process.exit(2);
});
