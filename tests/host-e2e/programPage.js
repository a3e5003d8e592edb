'use strict';
// Acting on the desktop program's page as a person would, through its DevTools session.

const { execFileSync } = require('node:child_process');
const { waitFor } = require('../../host/tests/window/program.js');

function fill(page, placeholder, value) {
  return page.evaluate(({ placeholder, value }) => {
    const input = [...document.querySelectorAll('input')].find((i) => i.placeholder === placeholder);
    if (!input) throw new Error(`no field "${placeholder}"`);
    input.focus();
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, value);
    input.dispatchEvent(new Event('input', { bubbles: true }));
  }, { placeholder, value });
}

// Presses the enabled button whose text or tooltip is `label`.
function press(page, label) {
  return page.evaluate((label) => {
    const button = [...document.querySelectorAll('button')]
      .find((b) => b.textContent.trim() === label || b.getAttribute('title') === label);
    if (!button) throw new Error(`no button "${label}"`);
    if (button.disabled) throw new Error(`button "${label}" is disabled`);
    button.click();
  }, label);
}

// Focuses the field with `placeholder`, types `text` and presses Enter, as keyboard input.
async function typeAndEnter(page, placeholder, text) {
  await page.evaluate((placeholder) => {
    const field = document.querySelector(`[placeholder="${placeholder}"]`);
    if (!field) throw new Error(`no field "${placeholder}"`);
    field.focus();
  }, placeholder);
  await page.send('Input.insertText', { text });
  const enter = { key: 'Enter', code: 'Enter', windowsVirtualKeyCode: 13, nativeVirtualKeyCode: 13 };
  await page.send('Input.dispatchKeyEvent', { type: 'keyDown', text: '\r', ...enter });
  await page.send('Input.dispatchKeyEvent', { type: 'keyUp', ...enter });
}

// The refresh token as the keyring holds it (UTF-16LE), or null when nothing is stored.
function keyringToken() {
  try {
    const blob = execFileSync('secret-tool', ['lookup', 'xdg:schema', 'com.tovik.app.Credential',
      'target', 'refresh-token.com.tovik.app', 'type', '1']);
    return blob.toString('utf16le');
  } catch {
    return null;
  }
}

// Signs out as a person does: the rail's profile button, then "Выйти из аккаунта" in the dialog.
async function signOutFromSettings(page) {
  await page.evaluate(() => {
    if (!document.querySelector('[role="dialog"][aria-label="Настройки"]')) document.querySelector('[title="Профиль"]').click();
  });
  await waitFor('the settings dialog', () => page.evaluate(() => Boolean(document.querySelector('.profile-sign-out'))));
  await press(page, 'Выйти из аккаунта');
}

module.exports = { fill, press, typeAndEnter, keyringToken, signOutFromSettings };
