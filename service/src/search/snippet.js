'use strict';

// How much of a long message a result shows, in characters (code points), and how much of it
// comes before the first match.
const SNIPPET_LENGTH = 120;
const LEAD = 40;
const ELLIPSIS = '…';

// The text folded for matching, one entry a character: a match found in the folded string maps
// back to the characters it covers, whatever folding did to their lengths.
function folded(chars) {
  let text = '';
  const owner = []; // folded code unit -> character index
  chars.forEach((c, i) => {
    const f = c.toLowerCase();
    text += f;
    for (let k = 0; k < f.length; k++) owner.push(i);
  });
  return { text, owner };
}

// Every place a term occurs, as [start, end) in characters, sorted and merged where they touch.
function occurrences(chars, terms) {
  const { text, owner } = folded(chars);
  const found = [];
  for (const term of terms) {
    const needle = term.toLowerCase();
    if (!needle) continue;
    for (let at = text.indexOf(needle); at >= 0; at = text.indexOf(needle, at + needle.length)) {
      found.push([owner[at], owner[at + needle.length - 1] + 1]);
    }
  }
  found.sort((a, b) => a[0] - b[0] || a[1] - b[1]);
  const merged = [];
  for (const range of found) {
    const last = merged[merged.length - 1];
    if (last && range[0] <= last[1]) last[1] = Math.max(last[1], range[1]);
    else merged.push([...range]);
  }
  return merged;
}

// The part of `content` a result shows: all of it when short, otherwise SNIPPET_LENGTH
// characters from a little before the first match, with "…" where it was cut; and where the
// terms occur in it, as offsets in characters (code points) of that text, for the client to mark.
function snippetOf(content, terms) {
  const chars = Array.from(content);
  const ranges = occurrences(chars, terms);
  let start = 0;
  let end = chars.length;
  if (chars.length > SNIPPET_LENGTH) {
    start = Math.max(0, Math.min((ranges[0]?.[0] ?? 0) - LEAD, chars.length - SNIPPET_LENGTH));
    end = start + SNIPPET_LENGTH;
  }
  const before = start > 0 ? ELLIPSIS : '';
  const text = before + chars.slice(start, end).join('') + (end < chars.length ? ELLIPSIS : '');
  const shift = before.length - start;
  const matches = ranges
    .filter(([s, e]) => s < end && e > start)
    .map(([s, e]) => ({ start: Math.max(s, start) + shift, length: Math.min(e, end) - Math.max(s, start) }));
  return { text, matches };
}

module.exports = { snippetOf, SNIPPET_LENGTH };
