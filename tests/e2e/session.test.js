'use strict';
// Registration, sign-out, sign-in and start-up restore of the real WebAssembly build in Chromium
// against the reference service.

const assert = require('node:assert/strict');
const { after, before, describe, it } = require('node:test');
const {
  startWorld, freshUser, recordApiRequests, serviceApi, serviceControl, signOut,
} = require('./harness');
const {
  openApp, signInScreen, expectSignInScreen, expectMainLayout, register, login, expectError, storedRefresh,
} = require('./signInPage');
const { expectAccessibleInBothThemes } = require('./accessibility');

let world;
before(async () => { world = await startWorld(); });
after(async () => { await world?.stop(); });

// Opens a browser with a fresh profile, runs `body`, and shows the page's own errors on failure.
async function withBrowser(body, options) {
  const browser = await world.openBrowser(options);
  try {
    await body(browser.page);
    assert.deepEqual(browser.problems.filter((p) => !p.startsWith('console: Failed to load resource')), [], 'the page reported errors');
  } catch (err) {
    if (browser.problems.length) err.message += `\npage said:\n${browser.problems.join('\n')}`;
    throw err;
  } finally {
    await browser.close();
  }
}

describe('session', () => {
  it('registers, signs out, signs in again and stays signed in across a reload', async () => {
    await withBrowser(async (page) => {
      const user = freshUser('anna');
      await openApp(page);
      await expectSignInScreen(page);

      const screen = signInScreen(page);
      await screen.registerTab.click();
      await screen.username.pressSequentially('AnNa');
      assert.equal(await screen.username.inputValue(), 'anna', 'capital letters turn small as typed');
      await register(page, user);
      await expectMainLayout(page);
      await page.getByText('Пока никого. Добавьте друга по имени пользователя.', { exact: true }).waitFor();
      await expectAccessibleInBothThemes(page, 'the main layout of a new user');
      const firstToken = await storedRefresh(page);
      assert.ok(firstToken, 'the refresh token is kept in local storage');

      // A reload lands signed in again through the stored token: one refresh, one user fetch.
      const requests = recordApiRequests(page);
      await page.reload();
      await expectMainLayout(page);
      // (The signed-in period's own reads of friends and spaces follow; only the session's count here.)
      const sessionRequests = () => requests.filter((r) => r.path.startsWith('/auth/'));
      assert.deepEqual(sessionRequests(), [{ method: 'POST', path: '/auth/refresh' }, { method: 'GET', path: '/auth/me' }]);
      const rotated = await storedRefresh(page);
      assert.ok(rotated && rotated !== firstToken, 'the refresh rotated the stored token');

      await signOut(page);
      await expectSignInScreen(page);
      assert.equal(await storedRefresh(page), null, 'sign-out forgets the stored token');
      assert.deepEqual(sessionRequests().slice(2), [{ method: 'POST', path: '/auth/logout' }]);
      const revoked = await serviceApi('POST', '/auth/refresh', { refreshToken: rotated });
      assert.equal(revoked.status, 401, 'sign-out revoked the token at the service');

      // Sign in by username with white space around it; the password is sent exactly as typed.
      await login(page, `  ${user.username}  `, user.password);
      await expectMainLayout(page);
      assert.ok(await storedRefresh(page));
    });
  });

  it('says which letters a username may hold when the typed one has others', async () => {
    await withBrowser(async (page) => {
      const hint = page.getByText('Только латинские буквы, цифры, точка и подчёркивание', { exact: true });
      await openApp(page);
      await expectSignInScreen(page);
      const screen = signInScreen(page);
      await screen.registerTab.click();
      await screen.username.pressSequentially('Бо');
      await hint.waitFor();
      const field = await screen.username.boundingBox();
      const line = await hint.boundingBox();
      assert.ok(line.y >= field.y + field.height && line.y - (field.y + field.height) <= 8, 'right under the field');

      // The service's refusal keeps its own texts; the hint explains them.
      await register(page, { ...freshUser('b'), username: 'Борис' });
      await expectError(page, 'Только латиница в нижнем регистре, цифры, точка и подчёркивание. Нужна хотя бы одна буква');
      assert.equal(await hint.isVisible(), true);
      await screen.username.fill('boris_1');
      await hint.waitFor({ state: 'detached' });
    });
  });

  it('draws a field shown with the focus focused at once, without fading its frame in', async () => {
    await withBrowser(async (page) => {
      await openApp(page);
      await expectSignInScreen(page);
      // Each tab builds its fields afresh and focuses the first. The click and the look at what
      // the field animates run in one go, well inside the 150 ms a colour change takes.
      for (const tab of ['Регистрация', 'Вход']) {
        const shown = await page.evaluate((name) => {
          [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === name).click();
          const field = document.activeElement;
          return { field: field.localName, focusStyled: field.matches(':focus'), fading: field.getAnimations().map((a) => a.transitionProperty) };
        }, tab);
        assert.deepEqual(shown, { field: 'input', focusStyled: true, fading: [] }, `the ${tab} tab`);
      }
    });
  });

  it('shows the sign-in screen after exactly one refused refresh at start-up', async () => {
    await withBrowser(async (page) => {
      await openApp(page);
      await expectSignInScreen(page);
      await page.evaluate(() => localStorage.setItem('tovik-refresh', 'not-a-token-the-service-knows'));

      const requests = recordApiRequests(page);
      await page.reload();
      await expectSignInScreen(page);
      await page.waitForTimeout(500); // anything that would follow the refresh has had its chance
      assert.deepEqual(requests, [{ method: 'POST', path: '/auth/refresh' }]);
      assert.equal(await storedRefresh(page), null, 'the refused token is forgotten');
    });
  });

  it('shows the service\'s error codes as their Russian texts', async () => {
    const taken = freshUser('taken');
    assert.equal((await serviceApi('POST', '/auth/register', taken)).status, 201);

    await withBrowser(async (page) => {
      await openApp(page);
      await expectSignInScreen(page);

      const cases = [
        ['a taken username', { ...freshUser('x'), username: taken.username }, 'Это имя пользователя уже занято'],
        ['a taken e-mail address', { ...freshUser('y'), email: taken.email }, 'На этот email уже есть аккаунт'],
        ['a common password', { ...freshUser('z'), password: 'password1' }, 'Этот пароль слишком распространён'],
        ['several broken rules, in the service\'s order',
          { email: 'dots@example.com', username: 'ann..a', password: 'my-ann..a-pass' },
          'Две точки или подчёркивания подряд нельзя. Пароль не должен содержать имя пользователя'],
        ['a rule this program has no text for keeps its code',
          { ...freshUser('w'), password: 'x'.repeat(513) }, 'TOO_LONG'],
        ['an address the service refuses without a known code',
          { email: 'someone@localhost', username: 'nodomain', password: 'Long-Secret-42' },
          'Не удалось выполнить запрос. Сервер доступен?'],
      ];
      for (const [name, user, text] of cases) {
        await register(page, user);
        await expectError(page, text).catch((err) => { err.message = `${name}: ${err.message}`; throw err; });
      }

      await login(page, taken.username, 'Wrong-Password-1');
      await expectError(page, 'Неверный логин или пароль');
      await expectAccessibleInBothThemes(page, 'sign-in refused');

      // Switching tabs removes the error and keeps the password.
      const screen = signInScreen(page);
      await screen.registerTab.click();
      assert.equal(await page.getByText('Неверный логин или пароль').count(), 0);
      assert.equal(await screen.password.inputValue(), 'Wrong-Password-1');

      await serviceControl('/config', { signupCode: 'KOD-77' });
      try {
        await register(page, { ...freshUser('v'), signupCode: ' wrong ' });
        await expectError(page, 'Неверный код приглашения');
        const invited = freshUser('invited');
        await register(page, { ...invited, signupCode: ' KOD-77 ' });
        await expectMainLayout(page);
      } finally {
        await serviceControl('/config', { signupCode: null });
      }
    });
  });

  it('shows the too-many-attempts text over any code, and the generic text when the service is unreachable', async () => {
    await serviceControl('/reset'); // earlier tests' failed attempts count against this address
    await serviceControl('/config', { loginMaxFailures: 1 });
    try {
      await withBrowser(async (page) => {
        await openApp(page);
        await expectSignInScreen(page);
        await login(page, 'nobody-here', 'Wrong-Password-1');
        await expectError(page, 'Неверный логин или пароль');
        await signInScreen(page).loginButton.click();
        await expectError(page, 'Слишком много попыток. Попробуйте позже.');

        await page.route('**/api/auth/login', (route) => route.abort('connectionrefused'));
        await signInScreen(page).loginButton.click();
        await expectError(page, 'Не удалось выполнить запрос. Сервер доступен?');
      });
    } finally {
      await serviceControl('/reset');
    }
  });
});
