'use strict';
// The conversation benchmarks' world: the reference service on the port the WebAssembly build has
// compiled in, the built interface, and Anna signed in to the real program in Chromium with two
// friends, Борис and Вера, whose direct-message channels are known.

const { startService, startStaticServer, openBrowser, apiAs } = require('../../tests/e2e/harness');
const { openApp, login, expectMainLayout } = require('../../tests/e2e/signInPage');

const TIMEOUT = 30000;

// The V8 switches the desktop program gives its engine (host/platform/Application.cpp): the pages
// here run the interface as the program runs it.
const PROGRAM_ENGINE_FLAGS = ['--js-flags=--wasm-lazy-compilation --optimize-for-size'];

async function account(username, displayName) {
  const user = { email: `${username}@example.com`, username, password: `Long-Secret-42-${username.length}x` };
  const auth = await apiAs(null, 'POST', '/auth/register', user);
  await apiAs(auth.accessToken, 'PATCH', '/users/me', { displayName });
  return { ...user, id: auth.user.id, token: auth.accessToken, displayName };
}

async function befriend(a, b) {
  await apiAs(a.token, 'POST', '/friends/requests', { username: b.username });
  await apiAs(b.token, 'POST', '/friends/requests', { username: a.username });
  const spaces = await apiAs(a.token, 'GET', '/spaces');
  const dm = spaces.find((s) => s.isDm && s.members.some((m) => m.id === b.id));
  return dm.channels.find((c) => c.type === 'TEXT').id;
}

// Opens the direct-message conversation with `friend` from the sidebar of `page`.
async function openConversationWith(page, friend) {
  await page.locator('.friend-row', { hasText: friend.displayName }).click();
  await page.locator('.header-name', { hasText: friend.displayName }).waitFor({ timeout: TIMEOUT });
}

async function startConversationWorld() {
  const service = await startService();
  const files = await startStaticServer();
  const browsers = [];
  try {
    const anna = await account('anna', 'Анна');
    const boris = await account('boris', 'Борис');
    const vera = await account('vera', 'Вера');
    boris.channelId = await befriend(anna, boris);
    vera.channelId = await befriend(anna, vera);
    return {
      anna, boris, vera, openConversationWith,
      // A Chromium page of the real program, signed in as `who`.
      async signedInPage(who, init) {
        const browser = await openBrowser(files.port, { engineFlags: PROGRAM_ENGINE_FLAGS });
        browsers.push(browser);
        if (init) await browser.page.addInitScript(init);
        await openApp(browser.page);
        await login(browser.page, who.username, who.password);
        await expectMainLayout(browser.page);
        return browser;
      },
      async stop() {
        for (const b of browsers) await b.close();
        await files.stop();
        await service.stop();
      },
    };
  } catch (error) {
    await files.stop();
    await service.stop();
    throw error;
  }
}

module.exports = { startConversationWorld, TIMEOUT, PROGRAM_ENGINE_FLAGS };
