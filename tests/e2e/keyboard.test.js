'use strict';
// The program by keyboard alone, and at the largest zoom and chat text: the real WebAssembly build
// in Chromium against the reference service. The first suite gives the page key presses only (no
// pointer event reaches it, which the page itself records); the second draws the screens at 200 %
// zoom and with 24 px chat text in both themes and measures that nothing is cut or drawn over
// anything else.

const assert = require('node:assert/strict');
const { after, before, describe, it } = require('node:test');
const { startWorld, freshUser, apiAs } = require('./harness');
const { checkedScreenshot } = require('./accessibility');
const { openApp, expectMainLayout, login } = require('./signInPage');
const { TIMEOUT, account, makeFriends, conversation, openConversationWith, sendAll, waitUntil, chooseTheme } = require('./people');

let world;
before(async () => { world = await startWorld(); });
after(async () => { await world?.stop(); });

// What holds the keyboard focus: its role in words a test can match.
function focused(page) {
  return page.evaluate(() => {
    const element = document.activeElement;
    if (!element || element === document.body) return '(nothing)';
    const name = element.getAttribute('aria-label') || element.getAttribute('title') || element.getAttribute('placeholder')
      || element.textContent.trim();
    return `${element.tagName.toLowerCase()} ${name}`;
  });
}

// Presses Tab (Shift+Tab backwards) until the focus is on what `wanted` describes (as `focused`
// words it, or {selector}), as a person looking at the focus ring would; fails after a round of
// the page.
async function tabTo(page, wanted, { backwards = false, limit = 80 } = {}) {
  const seen = [];
  for (let i = 0; i < limit; ++i) {
    const now = await focused(page);
    const found = wanted.selector
      ? await page.evaluate((selector) => Boolean(document.activeElement?.matches(selector)), wanted.selector)
      : now === wanted;
    if (found) return;
    seen.push(now);
    await page.keyboard.press(backwards ? 'Shift+Tab' : 'Tab');
  }
  throw new Error(`"${wanted.selector || wanted}" never took the focus; went through:\n  ${seen.join('\n  ')}`);
}

async function expectFocus(page, wanted) {
  const on = (selector) => page.evaluate((s) => Boolean(document.activeElement?.matches(s)), selector);
  await waitUntil(async () => (wanted.selector ? on(wanted.selector) : (await focused(page)) === wanted),
    `the focus on "${wanted.selector || wanted}"`).catch(async (error) => {
    error.message += ` (it is on "${await focused(page)}")`;
    throw error;
  });
}

describe('by keyboard alone', () => {
  let browser;
  let page;
  before(async () => {
    browser = await world.openBrowser();
    page = browser.page;
    // Every pointer event the page sees, from the first document on.
    await page.addInitScript(() => {
      window.pointerEvents = [];
      for (const type of ['pointerdown', 'pointerup', 'mousedown', 'mouseup', 'mousemove', 'wheel', 'touchstart']) {
        addEventListener(type, (event) => window.pointerEvents.push(type), true);
      }
    });
  });
  after(async () => { await browser?.close(); });

  it('registers, adds a friend, talks with text and a sticker, switches the theme and signs out', async () => {
    const boris = await account('kbboris', 'Борис');
    const me = freshUser('kbanna');
    // Борис asked first: the request typed below makes the friendship at once.
    await openApp(page);
    await expectFocus(page, 'input Email или имя пользователя');

    // Registration.
    await tabTo(page, 'button Регистрация');
    await page.keyboard.press('Enter');
    await expectFocus(page, 'input Email');
    await page.keyboard.type(me.email);
    await tabTo(page, 'input Имя пользователя');
    await page.keyboard.type(me.username);
    await tabTo(page, 'input Пароль');
    await page.keyboard.type(me.password);
    await page.keyboard.press('Enter');
    await expectMainLayout(page);
    await apiAs(boris.token, 'POST', '/friends/requests', { username: me.username });

    // A group space of her own, so that the sidebar has rows of both kinds to go through.
    const { accessToken } = await apiAs(null, 'POST', '/auth/login', { identifier: me.username, password: me.password });
    await apiAs(accessToken, 'POST', '/spaces', { name: 'Клуб' });

    // The friend, by the add-friend form.
    await tabTo(page, 'button Добавить друга');
    await page.keyboard.press('Enter');
    await expectFocus(page, 'input Имя пользователя');
    await page.keyboard.type(boris.username);
    await page.keyboard.press('Enter');
    const row = page.locator('.friend-row', { hasText: 'Борис' });
    await row.waitFor({ timeout: TIMEOUT });
    await waitUntil(async () => !(await row.isDisabled()), 'the direct-message conversation is there');
    await page.keyboard.press('Escape');
    await page.getByPlaceholder('Имя пользователя', { exact: true }).waitFor({ state: 'detached' });

    // The sidebar's rows by arrows: down into the space's channels and back up; Enter opens.
    await page.locator('.space-block .channel-row').first().waitFor({ timeout: TIMEOUT });
    const borisRow = { selector: '.friend-row' };
    await tabTo(page, borisRow);
    await page.keyboard.press('ArrowDown');
    await expectFocus(page, 'button общий');
    await page.keyboard.press('ArrowUp');
    await expectFocus(page, borisRow);
    await page.keyboard.press('Enter');
    await page.locator('.header-name', { hasText: 'Борис' }).waitFor({ timeout: TIMEOUT });
    await expectFocus(page, 'input Написать сообщение...');

    // Text, then a sticker from the grid.
    const view = conversation(page);
    await page.keyboard.type('Привет с клавиатуры');
    await page.keyboard.press('Enter');
    await view.bubble('Привет с клавиатуры').locator('.message-body:not(.is-sending)').waitFor({ timeout: TIMEOUT });
    await page.keyboard.press('Tab');
    await expectFocus(page, 'button Стикеры');
    await page.keyboard.press('Enter');
    await expectFocus(page, 'button Привет!');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('ArrowRight');
    await expectFocus(page, 'button Есть идея!');
    await page.keyboard.press('Enter');
    await page.locator('.message-row img.sticker-image[src="/stickers/est-ideya.png"]').waitFor({ timeout: TIMEOUT });
    await expectFocus(page, 'input Написать сообщение...');

    // The shortcut sheet, and the next conversation by Alt+Down.
    await page.keyboard.press('Control+/');
    const sheet = page.getByRole('dialog', { name: 'Горячие клавиши' });
    await sheet.getByText('Следующая непрочитанная беседа', { exact: true }).waitFor({ timeout: TIMEOUT });
    await page.keyboard.press('Escape');
    await sheet.waitFor({ state: 'detached' });
    await page.keyboard.press('Alt+ArrowDown');
    await page.locator('.header-name', { hasText: 'общий' }).or(page.locator('.header-name', { hasText: 'канал' }))
      .first().waitFor({ timeout: TIMEOUT });
    await page.keyboard.press('Alt+ArrowUp');
    await page.locator('.header-name', { hasText: 'Борис' }).waitFor({ timeout: TIMEOUT });

    // Settings: the theme and the chat's text size.
    await tabTo(page, 'button Профиль', { backwards: true });
    await page.keyboard.press('Enter');
    const dialog = page.getByRole('dialog', { name: 'Настройки' });
    await dialog.waitFor({ timeout: TIMEOUT });
    await expectFocus(page, 'button Мой профиль');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowDown');
    await expectFocus(page, 'button Внешний вид');
    await page.keyboard.press('Enter');
    const light = await page.evaluate(() => !document.documentElement.classList.contains('dark'));
    await tabTo(page, light ? 'button Тёмная' : 'button Светлая');
    await page.keyboard.press('Enter');
    await waitUntil(() => page.evaluate((wasLight) => document.documentElement.classList.contains('dark') === wasLight, light),
      'the other palette');
    await tabTo(page, 'input Размер текста в чате');
    for (let i = 0; i < 12; ++i) await page.keyboard.press('ArrowRight');
    await dialog.getByText('24 px', { exact: true }).first().waitFor({ timeout: TIMEOUT });
    assert.equal(await page.locator('.main-conversation').evaluate((e) => e.style.getPropertyValue('--chat-text-size')), '24px');
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
    assert.equal(await view.bubble('Привет с клавиатуры').locator('.message-text').evaluate((e) => getComputedStyle(e).fontSize), '24px');

    // Signing out, from the profile section.
    await tabTo(page, 'button Профиль', { backwards: true });
    await page.keyboard.press('Enter');
    await expectFocus(page, 'button Мой профиль');
    await tabTo(page, 'button Выйти из аккаунта');
    await page.keyboard.press('Enter');
    await page.getByRole('button', { name: 'Регистрация', exact: true }).waitFor({ timeout: TIMEOUT });

    assert.deepEqual(await page.evaluate(() => window.pointerEvents), [], 'the page saw no pointer at all');
    assert.deepEqual(browser.problems, []);
  });
});

// Every element the screen shows that is cut (reaches past the window, or past a clipping box
// that does not scroll, or holds more text than it shows without an ellipsis) or drawn over another
// of the same layer. Names cut with an ellipsis by design are whole.
function layoutProblems(page, roots) {
  return page.evaluate((roots) => {
    const problems = [];
    const shown = (element) => {
      const box = element.getBoundingClientRect();
      const style = getComputedStyle(element);
      return box.width > 0 && box.height > 0 && style.visibility !== 'hidden' && style.opacity !== '0';
    };
    const name = (element) => `${element.tagName.toLowerCase()}.${[...element.classList].join('.')} "${element.textContent.trim().slice(0, 30)}"`;
    const clipOf = (element) => {
      for (let parent = element.parentElement; parent; parent = parent.parentElement) {
        const style = getComputedStyle(parent);
        if (style.overflowX !== 'visible' || style.overflowY !== 'visible') return parent;
      }
      return null;
    };
    const scrolls = (element) => /(auto|scroll)/.test(getComputedStyle(element).overflowY) || /(auto|scroll)/.test(getComputedStyle(element).overflowX);
    for (const selector of roots) {
      for (const root of document.querySelectorAll(selector)) {
        const rootBox = root.getBoundingClientRect();
        if (rootBox.left < -0.5 || rootBox.top < -0.5 || rootBox.right > innerWidth + 0.5 || rootBox.bottom > innerHeight + 0.5) {
          problems.push(`${selector} reaches past the window`);
        }
        // What a person reads or presses: elements with text of their own, controls, pictures.
        const leaves = [...root.querySelectorAll('*')].filter((element) => shown(element)
          && !element.closest('.avatar, svg')
          && (element.matches('button, input, img') || [...element.childNodes].some((n) => n.nodeType === 3 && n.textContent.trim())));
        for (const element of leaves) {
          const box = element.getBoundingClientRect();
          const clip = clipOf(element);
          if (clip && !scrolls(clip) && root.contains(clip)) {
            const c = clip.getBoundingClientRect();
            if (box.left < c.left - 1 || box.right > c.right + 1 || box.top < c.top - 1 || box.bottom > c.bottom + 1) {
              problems.push(`${name(element)} cut by ${name(clip)}`);
            }
          }
          const style = getComputedStyle(element);
          const ellipsis = style.textOverflow === 'ellipsis' || (element.parentElement && getComputedStyle(element.parentElement).textOverflow === 'ellipsis');
          if (!ellipsis && !element.matches('input') && style.overflowX !== 'visible' && element.scrollWidth > element.clientWidth + 1) {
            problems.push(`${name(element)} holds more text than it shows`);
          }
        }
        // What of each is drawn: its box within every clipping box around it.
        // Text takes the room of its letters, not of the block that holds it.
        const inked = (element) => {
          if (element.matches('button, input, img')) return element.getBoundingClientRect();
          const range = document.createRange();
          range.selectNodeContents(element);
          return range.getBoundingClientRect();
        };
        const drawn = (element) => {
          const box = inked(element);
          let r = { left: box.left, top: box.top, right: box.right, bottom: box.bottom };
          const clipsItself = getComputedStyle(element).overflowX !== 'visible';
          for (let clip = clipsItself ? element : clipOf(element); clip; clip = clipOf(clip)) {
            const c = clip.getBoundingClientRect();
            r = { left: Math.max(r.left, c.left), top: Math.max(r.top, c.top), right: Math.min(r.right, c.right), bottom: Math.min(r.bottom, c.bottom) };
          }
          return r;
        };
        const controls = leaves.filter((element) => !leaves.some((other) => other !== element && element.contains(other)));
        for (let i = 0; i < controls.length; ++i) {
          for (let j = i + 1; j < controls.length; ++j) {
            const a = drawn(controls[i]);
            const b = drawn(controls[j]);
            const overlapX = Math.min(a.right, b.right) - Math.max(a.left, b.left);
            const overlapY = Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top);
            if (overlapX > 1 && overlapY > 1 && !controls[i].contains(controls[j]) && !controls[j].contains(controls[i])) {
              problems.push(`${name(controls[i])} over ${name(controls[j])}`);
            }
          }
        }
      }
    }
    return problems;
  }, roots);
}

describe('at 200 % zoom and with 24 px chat text', () => {
  let browser;
  let page;
  before(async () => {
    const anna = await account('zoomanna', 'Анна Каренина-Вронская');
    const boris = await account('zoomboris', 'Борис Годунов');
    await makeFriends(anna, boris);
    await apiAs(anna.token, 'POST', '/spaces', { name: 'Клуб любителей длинных названий' });
    // The desktop window's zoom at its top step.
    browser = await world.openBrowser({ zoom: 200 });
    page = browser.page;
    await openApp(page);
    await login(page, anna.username, anna.password);
    await expectMainLayout(page);
    await openConversationWith(page, boris);
    await sendAll(page, ['Короткое', 'Сообщение подлиннее, чтобы в нём было несколько слов и оно переносилось на следующую строку']);
    await conversation(page).stickerButton.click();
    await page.getByTitle('Спасибо!', { exact: true }).click();
    await page.locator('.message-row img.sticker-image').waitFor({ timeout: TIMEOUT });
    await page.evaluate(() => {
      const stored = JSON.parse(localStorage.getItem('tovik-ui')) || { state: {}, version: 0 };
      stored.state.chatTextSize = 24;
      localStorage.setItem('tovik-ui', JSON.stringify(stored));
    });
    await page.reload();
    await expectMainLayout(page);
    await openConversationWith(page, boris);
    assert.deepEqual(await page.evaluate(() => [innerWidth, innerHeight, devicePixelRatio]), [550, 380, 2]);
  });
  after(async () => { await browser?.close(); });

  const mainRoots = ['.rail', '.sidebar', '.conversation'];

  for (const theme of ['light', 'dark']) {
    it(`shows the conversation, the sticker picker, the settings and the shortcut sheet whole (${theme})`, async () => {
      await chooseTheme(page, theme);
      const view = conversation(page);
      assert.equal(await view.bubble('Короткое').locator('.message-text').evaluate((e) => getComputedStyle(e).fontSize), '24px');
      await page.locator('.message-row').last().scrollIntoViewIfNeeded();
      assert.deepEqual(await layoutProblems(page, mainRoots), []);
      await checkedScreenshot(page, `zoom-200-text-24-conversation-${theme}`);

      await view.stickerButton.click();
      await view.picker.waitFor({ timeout: TIMEOUT });
      assert.deepEqual(await layoutProblems(page, ['.sticker-picker']), []);
      await checkedScreenshot(page, `zoom-200-sticker-picker-${theme}`);
      await page.keyboard.press('Escape');
      await view.picker.waitFor({ state: 'detached' });

      await page.getByTitle('Профиль', { exact: true }).click();
      const dialog = page.getByRole('dialog', { name: 'Настройки' });
      for (const section of ['Мой профиль', 'Внешний вид', 'Горячие клавиши']) {
        await dialog.getByRole('button', { name: section, exact: true }).click();
        assert.deepEqual(await layoutProblems(page, ['.settings-panel']), [], section);
        await checkedScreenshot(page, `zoom-200-settings-${section === 'Мой профиль' ? 'profile' : section === 'Внешний вид' ? 'appearance' : 'hotkeys'}-${theme}`);
      }
      await page.keyboard.press('Escape');
      await dialog.waitFor({ state: 'detached' });

      await page.keyboard.press('Control+/');
      const sheet = page.getByRole('dialog', { name: 'Горячие клавиши' });
      await sheet.waitFor({ timeout: TIMEOUT });
      assert.deepEqual(await layoutProblems(page, ['.shortcut-sheet-panel']), []);
      await checkedScreenshot(page, `zoom-200-shortcut-sheet-${theme}`);
      await page.keyboard.press('Escape');
      await sheet.waitFor({ state: 'detached' });
    });
  }

  it('at the ordinary size the same screens measure whole too', async () => {
    await page.setViewportSize({ width: 1100, height: 760 });
    assert.deepEqual(await layoutProblems(page, mainRoots), []);
    await checkedScreenshot(page, 'text-24-conversation');
    await page.keyboard.press('Control+/');
    const sheet = page.getByRole('dialog', { name: 'Горячие клавиши' });
    await sheet.waitFor({ timeout: TIMEOUT });
    assert.deepEqual(await layoutProblems(page, ['.shortcut-sheet-panel']), []);
    await checkedScreenshot(page, 'shortcut-sheet');
    await page.keyboard.press('Escape');
    await sheet.waitFor({ state: 'detached' });
    assert.deepEqual(browser.problems, []);
  });
});
