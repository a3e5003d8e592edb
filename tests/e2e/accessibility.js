'use strict';
// The accessibility check every suite runs on the screens it shows: axe-core, the rules of WCAG 2.0
// and 2.1 at levels A and AA (colour contrast included), zero violations. A failure names the
// screen, the rule and each element it found, with what is wrong there.

const fs = require('node:fs');
const { screenshot } = require('./harness');

const AXE_SOURCE = fs.readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');
const LEVELS = ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa'];

// What the page shows once every colour change has ended: transitions and animations are stopped
// for the check (a colour half-way through its fade is not what the person reads), then restored.
async function violations(page) {
  return page.evaluate(async ({ source, levels }) => {
    if (!window.axe) (0, eval)(source);
    const still = document.createElement('style');
    still.textContent = '*, *::before, *::after { transition: none !important; animation: none !important; }';
    document.head.append(still);
    try {
      const result = await window.axe.run(document, {
        runOnly: { type: 'tag', values: levels },
        resultTypes: ['violations'],
      });
      return result.violations.map((v) => ({
        rule: v.id,
        impact: v.impact,
        help: v.help,
        nodes: v.nodes.map((n) => ({ target: n.target.join(' '), html: n.html.slice(0, 200), summary: n.failureSummary })),
      }));
    } finally {
      still.remove();
    }
  }, { source: AXE_SOURCE, levels: LEVELS });
}

function describeViolations(screen, found) {
  const lines = [`${screen}: ${found.length} accessibility rule(s) violated`];
  for (const v of found) {
    lines.push(`- ${v.rule} (${v.impact}): ${v.help}`);
    for (const n of v.nodes) {
      lines.push(`    at ${n.target}`);
      lines.push(`       ${n.html}`);
      if (n.summary) lines.push(`       ${n.summary.replace(/\n/g, '\n       ')}`);
    }
  }
  return lines.join('\n');
}

// Asserts that the screen as it stands has no violation at levels A and AA.
async function expectAccessible(page, screen) {
  const found = await violations(page);
  if (found.length) throw new Error(describeViolations(screen, found));
}

function isDark(page) {
  return page.evaluate(() => document.documentElement.classList.contains('dark'));
}

// The palette follows one class on the root element and nothing else: the check switches it
// there, so a screen that a dialog or a half-typed field is part of is checked as it stands in
// both palettes, and then left in the one it was in.
async function setDark(page, dark) {
  await page.evaluate((on) => document.documentElement.classList.toggle('dark', on), dark);
}

// The same check in the light and in the dark palette; a failure tells of both.
async function expectAccessibleInBothThemes(page, screen) {
  const wasDark = await isDark(page);
  const reports = [];
  try {
    for (const dark of [false, true]) {
      await setDark(page, dark);
      const found = await violations(page);
      if (found.length) reports.push(describeViolations(`${screen} (${dark ? 'dark' : 'light'} theme)`, found));
    }
  } finally {
    await setDark(page, wasDark);
  }
  if (reports.length) throw new Error(reports.join('\n'));
}

// A picture of the screen for a person to look at (harness.screenshot), the screen checked too.
async function checkedScreenshot(page, name) {
  const file = await screenshot(page, name);
  await expectAccessible(page, name);
  return file;
}

module.exports = { expectAccessible, expectAccessibleInBothThemes, checkedScreenshot, LEVELS };
