'use strict';
// Pictures of the start-up and sign-in screens in both themes, saved under build/e2e-screenshots/
// for a person to look at, with the measurements that the layout fixes and accessibility checked
// here.

const assert = require('node:assert/strict');
const { after, before, describe, it } = require('node:test');
const { startWorld, freshUser } = require('./harness');
const { checkedScreenshot } = require('./accessibility');
const { openApp, expectSignInScreen, expectMainLayout, register, signInScreen } = require('./signInPage');

let world;
before(async () => { world = await startWorld(); });
after(async () => { await world?.stop(); });

async function withPage(body) {
  const browser = await world.openBrowser();
  try {
    await body(browser.page);
  } finally {
    await browser.close();
  }
}

function storeTheme(page, theme) {
  return page.evaluate((t) => localStorage.setItem('tovik-ui', JSON.stringify({ state: { theme: t }, version: 0 })), theme);
}

// The dark palette's window background, as the stylesheet computes it.
function darkBackground(page) {
  return page.evaluate(() => {
    const probe = document.createElement('div');
    probe.style.background = 'var(--bg)';
    document.documentElement.classList.add('dark');
    document.body.append(probe);
    const colour = getComputedStyle(probe).backgroundColor;
    probe.remove();
    return colour;
  });
}

function box(locator) {
  return locator.boundingBox();
}

describe('screens', () => {
  for (const theme of ['light', 'dark']) {
    it(`draws the sign-in screen in the ${theme} theme`, async () => {
      await withPage(async (page) => {
        await openApp(page);
        await expectSignInScreen(page);
        await storeTheme(page, theme);
        await page.reload();
        await expectSignInScreen(page);
        assert.equal(await page.evaluate(() => document.documentElement.classList.contains('dark')), theme === 'dark');

        const card = await box(page.locator('.signin-card'));
        assert.equal(Math.round(card.width), 320);
        const viewport = page.viewportSize();
        assert.ok(Math.abs(card.x + card.width / 2 - viewport.width / 2) <= 1, 'the card is centred across');
        const mark = await box(page.locator('.signin-brand-mark'));
        assert.deepEqual([Math.round(mark.width), Math.round(mark.height), Math.round(mark.y)], [104, 106, 24]);
        assert.ok(await page.locator('.signin-brand-mark').evaluate((img) => img.complete && img.naturalWidth > 0),
          'the product mark loaded');
        const name = page.getByText('Tovik', { exact: true });
        assert.equal(await name.evaluate((el) => getComputedStyle(el).fontSize), '34px');
        const waves = await box(page.locator('.signin-waves'));
        assert.deepEqual([waves.width, waves.height], [viewport.width, viewport.height], 'the waves fill the screen');

        const screen = signInScreen(page);
        assert.equal(await screen.loginButton.isDisabled(), true);
        await screen.identifier.fill('anna');
        await screen.password.fill('secret');
        assert.equal(await screen.loginButton.isDisabled(), false);
        await checkedScreenshot(page, `sign-in-${theme}`);

        await screen.loginButton.click();
        const error = page.getByText('Неверный логин или пароль', { exact: true });
        await error.waitFor();
        assert.equal(await error.evaluate((el) => getComputedStyle(el).fontSize), '12px');
        await checkedScreenshot(page, `sign-in-error-${theme}`);

        await screen.registerTab.click();
        await checkedScreenshot(page, `registration-${theme}`);
        await screen.username.fill('борис');
        await page.getByText('Только латинские буквы, цифры, точка и подчёркивание', { exact: true }).waitFor();
        await checkedScreenshot(page, `registration-username-hint-${theme}`);
      });
    });
  }

  it('keeps the sign-in card clear of the brand block, scrolling the screen when both do not fit', async () => {
    await withPage(async (page) => {
      await openApp(page);
      await expectSignInScreen(page);
      const screen = signInScreen(page);
      const clear = async (what) => {
        const brand = await box(page.locator('.signin-brand'));
        const card = await box(page.locator('.signin-card'));
        assert.ok(card.y >= brand.y + brand.height + 16 - 0.5, `${what}: the card starts at ${card.y}, the brand ends at ${brand.y + brand.height}`);
        return card;
      };
      await page.setViewportSize({ width: 1180, height: 760 });
      const card = await clear('1180×760, sign-in');
      assert.ok(Math.abs(card.y + card.height / 2 - 380) <= 1, 'a card that fits stays centred');

      // A registration refused for several reasons at once: the longest card there is.
      await screen.registerTab.click();
      await screen.email.fill('no-reply@example.com');
      await screen.username.fill('admin');
      await screen.password.fill('adminadmin');
      await screen.registerButton.click();
      await page.locator('.signin-error').waitFor();
      await clear('1180×760, a registration error');
      await checkedScreenshot(page, 'registration-error-1180x760');

      await page.setViewportSize({ width: 940, height: 600 });
      await clear('940×600, a registration error');
      const scroller = page.locator('.signin');
      assert.ok(await scroller.evaluate((el) => el.scrollHeight > el.clientHeight), 'the screen scrolls');
      await scroller.evaluate((el) => { el.scrollTop = el.scrollHeight; });
      assert.ok(await screen.registerButton.isVisible());
      const button = await box(screen.registerButton);
      assert.ok(button.y + button.height <= 600, 'the button can be scrolled into view');
      await checkedScreenshot(page, 'registration-error-940x600');
      await screen.loginTab.click();
      await clear('940×600, sign-in');
    });
  });

  it('paints the stored dark theme from the first frame, before the module has run', async () => {
    await withPage(async (page) => {
      await openApp(page);
      await expectSignInScreen(page);
      await storeTheme(page, 'dark');
      // The module never arrives: whatever is drawn is drawn without it.
      await page.route('**/assets/tovik.wasm', () => {});
      await page.reload({ waitUntil: 'load' });
      const painted = await page.evaluate(() => ({
        dark: document.documentElement.classList.contains('dark'),
        background: getComputedStyle(document.body).backgroundColor,
        root: document.getElementById('root').childElementCount,
      }));
      assert.equal(painted.root, 0, 'the module has not drawn anything');
      assert.equal(painted.dark, true);
      assert.notEqual(painted.background, 'rgb(255, 255, 255)');
      assert.equal(painted.background, await darkBackground(page));
    });
  });

  it('draws the main layout\'s rail after registration', async () => {
    await withPage(async (page) => {
      await openApp(page);
      await expectSignInScreen(page);
      await register(page, freshUser('rail'));
      await expectMainLayout(page);
      const rail = await box(page.locator('.rail'));
      assert.equal(Math.round(rail.width), 56);
      assert.equal(Math.round(rail.height), page.viewportSize().height);
      const friends = await box(page.getByTitle('Друзья', { exact: true }));
      assert.deepEqual([Math.round(friends.width), Math.round(friends.height)], [40, 40]);
      const profile = await box(page.getByTitle('Профиль', { exact: true }));
      assert.ok(profile.y + profile.height >= page.viewportSize().height - 12 - 1, 'the profile button sits at the bottom');
      await checkedScreenshot(page, 'main-layout-dark');
    });
  });

  it('shows "Входим..." centred while the stored session is being restored', async () => {
    await withPage(async (page) => {
      await openApp(page);
      await expectSignInScreen(page);
      await storeTheme(page, 'light');
      await page.evaluate(() => localStorage.setItem('tovik-refresh', 'some-token'));

      // Hold the refresh so the start-up screen stays.
      let release;
      const held = new Promise((resolve) => { release = resolve; });
      await page.route('**/api/auth/refresh', async (route) => { await held; await route.continue(); });
      await page.reload();
      const text = page.getByText('Входим...', { exact: true });
      await text.waitFor();
      const style = await text.evaluate((el) => {
        const s = getComputedStyle(el);
        return { fontSize: s.fontSize, color: s.color, background: getComputedStyle(document.body).backgroundColor };
      });
      assert.equal(style.fontSize, '14px');
      assert.equal(style.color, 'rgb(99, 101, 110)'); // text-muted of the light palette
      const glyphs = await text.evaluate((el) => {
        const range = document.createRange();
        range.selectNodeContents(el);
        const r = range.getBoundingClientRect();
        return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
      });
      const viewport = page.viewportSize();
      assert.ok(Math.abs(glyphs.x - viewport.width / 2) <= 2 && Math.abs(glyphs.y - viewport.height / 2) <= 2,
        `the text is centred (${glyphs.x}, ${glyphs.y})`);
      await checkedScreenshot(page, 'checking-light');
      release();
      await expectSignInScreen(page);
    });
  });
});
