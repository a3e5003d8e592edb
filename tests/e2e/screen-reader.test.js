'use strict';
// What a person who cannot see the screen, or drives it by keyboard, relies on: arrivals read out
// once by the live region and one's own sends not at all, F6 between the window's regions, dialogs
// that take the focus in and give it back, and a focus ring that shows in both palettes. Two pages
// of the real WebAssembly build in Chromium against the reference service.

const assert = require('node:assert/strict');
const { after, before, describe, it } = require('node:test');
const { startWorld, screenshot } = require('./harness');
const { expectMainLayout } = require('./signInPage');
const { expectAccessibleInBothThemes } = require('./accessibility');
const {
  TIMEOUT, friendsInConversation, conversation, openConversationWith, send, sendAll, waitUntil, leaveWorld,
} = require('./people');

let world;
let anna;
let boris;

// Every line the live region is given from now on, in order, as a screen reader would be told.
function listenToLiveRegion(page) {
  return page.evaluate(() => {
    window.tovikHeard = [];
    new MutationObserver((changes) => {
      for (const change of changes) {
        if (!change.target.closest?.('[aria-live="polite"]')) continue;
        for (const node of change.addedNodes) window.tovikHeard.push(node.textContent);
      }
    }).observe(document.body, { subtree: true, childList: true, characterData: true });
  });
}
const heard = (page) => page.evaluate(() => window.tovikHeard);

// The name of the landmark holding the focus: the innermost one around it.
function focusedLandmark(page) {
  return page.evaluate(() => document.activeElement?.closest('nav[aria-label], aside[aria-label], section[aria-label], [role="region"][aria-label]')
    ?.getAttribute('aria-label') ?? null);
}

// The focused element's ring as drawn, and the accent of the palette shown.
function focusRing(page) {
  return page.evaluate(() => {
    const probe = document.createElement('div');
    probe.style.color = 'var(--accent)';
    document.body.append(probe);
    const accent = getComputedStyle(probe).color;
    probe.remove();
    const el = document.activeElement;
    const ringed = el.matches('.composer-input, .sidebar-search-box .bare-field') ? el.parentElement : el;
    const s = getComputedStyle(ringed);
    return { accent, style: s.outlineStyle, width: s.outlineWidth, color: s.outlineColor };
  });
}

before(async () => {
  world = await startWorld();
  ({ anna, boris } = await friendsInConversation(world));
});

after(async () => {
  await leaveWorld(world, [anna, boris]);
});

describe('screen readers and the keyboard', () => {
  it('reads out an arriving message once, without its time, and one\'s own send not at all', async () => {
    await sendAll(anna.page, ['Это было раньше']);
    await conversation(boris.page).bubble('Это было раньше').waitFor({ timeout: TIMEOUT });
    // Boris's program opened afresh: the history it loads is nothing new.
    await boris.page.reload();
    await expectMainLayout(boris.page);
    await listenToLiveRegion(boris.page);
    await openConversationWith(boris.page, anna);
    await conversation(boris.page).bubble('Это было раньше').waitFor({ timeout: TIMEOUT });

    await listenToLiveRegion(anna.page);
    await sendAll(boris.page, ['Привет, Анна']);
    await conversation(anna.page).bubble('Привет, Анна').waitFor({ timeout: TIMEOUT });
    await sendAll(anna.page, ['Привет, Борис']);
    await send(boris.page, 'Как дела?');
    await waitUntil(async () => (await heard(anna.page)).includes('Борис: Как дела?'), 'the second arrival was read out');
    assert.deepEqual(await heard(anna.page), ['Борис: Привет, Анна', 'Борис: Как дела?']);
    await waitUntil(async () => (await heard(boris.page)).includes('Анна: Привет, Борис'), 'Boris heard the answer');
    assert.deepEqual(await heard(boris.page), ['Анна: Привет, Борис'], 'nothing of the history, nothing of his own');

    // In the list, each message is an item named by author, time and text.
    const items = anna.page.getByRole('list').getByRole('listitem');
    const last = await items.last().getAttribute('aria-label');
    assert.match(last, /^Борис, \d\d:\d\d: Как дела\?$/);
    await expectAccessibleInBothThemes(anna.page, 'conversation with arrivals');
  });

  it('moves the focus between the regions with F6 and Shift+F6, the ring showing in both palettes', async () => {
    const { page } = anna;
    await page.evaluate(() => document.activeElement?.blur());
    const forwards = [];
    for (let i = 0; i < 5; i++) {
      await page.keyboard.press('F6');
      forwards.push(await focusedLandmark(page));
    }
    assert.deepEqual(forwards, ['Разделы', 'Друзья и каналы', 'Переписка', 'Новое сообщение', 'Разделы']);
    const backwards = [];
    for (let i = 0; i < 4; i++) {
      await page.keyboard.press('Shift+F6');
      backwards.push(await focusedLandmark(page));
    }
    assert.deepEqual(backwards, ['Новое сообщение', 'Переписка', 'Друзья и каналы', 'Разделы']);

    // Each stop shows the one ring, in the accent of either palette.
    for (const dark of [false, true]) {
      await page.evaluate((on) => document.documentElement.classList.toggle('dark', on), dark);
      for (let i = 0; i < 4; i++) {
        await page.keyboard.press('F6');
        const ring = await focusRing(page);
        assert.equal(ring.style, 'solid', `${await focusedLandmark(page)}: a ring is drawn`);
        assert.equal(ring.width, '2px');
        assert.equal(ring.color, ring.accent, `${await focusedLandmark(page)}: the ring is the accent`);
        await screenshot(page, `focus-${['sidebar', 'conversation', 'composer', 'rail'][i]}-${dark ? 'dark' : 'light'}`);
      }
    }
    await page.evaluate(() => document.documentElement.classList.remove('dark'));
  });

  it('takes the focus into a dialog, keeps it there, and gives it back on closing', async () => {
    const { page } = anna;
    const profile = page.getByTitle('Профиль', { exact: true });
    await profile.focus();
    await page.keyboard.press('Enter');
    const dialog = page.getByRole('dialog', { name: 'Настройки' });
    await dialog.waitFor({ timeout: TIMEOUT });
    await waitUntil(() => dialog.evaluate((el) => el.contains(document.activeElement)), 'the focus moved into the dialog');
    assert.equal(await dialog.getAttribute('aria-modal'), 'true');

    for (const key of ['Tab', 'Shift+Tab']) {
      for (let i = 0; i < 25; i++) {
        await page.keyboard.press(key);
        assert.ok(await dialog.evaluate((el) => el.contains(document.activeElement)), `${key} #${i + 1} stays inside`);
      }
    }
    // F6 leaves the focus where it is while the dialog is open.
    const before = await page.evaluate(() => document.activeElement.outerHTML);
    await page.keyboard.press('F6');
    assert.equal(await page.evaluate(() => document.activeElement.outerHTML), before);

    await waitUntil(async () => {
      if (await page.evaluate(() => document.activeElement.getAttribute('aria-label') === 'Закрыть')) return true;
      await page.keyboard.press('Tab');
      return false;
    }, 'Tab reached the close button');
    await page.keyboard.press('Enter');
    await dialog.waitFor({ state: 'detached', timeout: TIMEOUT });
    assert.equal(await page.evaluate(() => document.activeElement.getAttribute('title')), 'Профиль', 'the focus is back on the opener');

    // The sticker picker too: in on opening, back on its button when closed, and on to the field
    // to type on once a sticker is sent.
    const view = conversation(page);
    for (const [key, then] of [['Escape', 'Стикеры'], ['Enter', 'Написать сообщение...']]) {
      await view.stickerButton.focus();
      await page.keyboard.press('Enter');
      await view.picker.waitFor({ timeout: TIMEOUT });
      await waitUntil(() => page.evaluate(() => document.activeElement?.title === 'Привет!'), 'the first sticker has the focus');
      await page.keyboard.press(key);
      await view.picker.waitFor({ state: 'detached', timeout: TIMEOUT });
      assert.equal(await page.evaluate(() => document.activeElement.getAttribute('aria-label')), then, `after ${key}`);
    }
  });
});
