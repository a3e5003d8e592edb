'use strict';
// What can be done to a sent message, as two friends do it: Анна corrects a typo and takes back a
// message, Борис answers one of her older messages and she follows his quote to it, and both
// react. Two pages of the real WebAssembly build in Chromium against the reference service.

const assert = require('node:assert/strict');
const { after, before, describe, it } = require('node:test');
const { startWorld, serviceControl, apiAs, screenshot } = require('./harness');
const { expectMainLayout } = require('./signInPage');
const {
  TIMEOUT, friendsInConversation, conversation, openConversationWith, sendAll, waitUntil, inBothThemes,
  chooseTheme, pageProblems, leaveWorld,
} = require('./people');

let world;
let anna;
let boris;

// The bubble's toolbar shows while the pointer is over its row.
async function toolbarOf(page, text) {
  const row = conversation(page).bubble(text);
  await row.locator('.message-body').hover();
  const toolbar = row.locator('.message-toolbar');
  await toolbar.waitFor({ timeout: TIMEOUT });
  return toolbar;
}

const pillOf = (page, text, emoji) => conversation(page).bubble(text).locator('.reaction-pill', { hasText: emoji });

before(async () => {
  world = await startWorld();
  ({ anna, boris } = await friendsInConversation(world));
});

after(async () => {
  await leaveWorld(world, [anna, boris]);
});

describe('message actions', () => {
  it('an edit shows on both sides in place, marked as edited', async () => {
    await sendAll(anna.page, ['Привет, как дила?', 'Это не тебе']);
    await conversation(boris.page).bubble('Это не тебе').waitFor({ timeout: TIMEOUT });
    const before = await boris.page.locator('.message-list').evaluate((el) => el.scrollTop);

    await (await toolbarOf(anna.page, 'как дила')).getByRole('button', { name: 'Изменить', exact: true }).click();
    const field = anna.page.getByRole('textbox', { name: 'Изменить сообщение' });
    assert.equal(await field.inputValue(), 'Привет, как дила?');
    await field.fill('Привет, как дела?');
    await field.press('Enter');
    await field.waitFor({ state: 'detached', timeout: TIMEOUT });

    for (const page of [anna.page, boris.page]) {
      const row = conversation(page).bubble('Привет, как дела?');
      await row.waitFor({ timeout: TIMEOUT });
      assert.match(await row.locator('.message-time').textContent(), /^\(изменено\) \d\d:\d\d$/);
    }
    assert.equal(await boris.page.locator('.message-list').evaluate((el) => el.scrollTop), before, 'his list did not move');
    await inBothThemes(anna.page, 'message-edited');
  });

  it('a message deleted by its author vanishes on both sides after one question', async () => {
    await (await toolbarOf(anna.page, 'Это не тебе')).getByRole('button', { name: 'Удалить', exact: true }).click();
    const dialog = anna.page.getByRole('alertdialog', { name: 'Удалить сообщение?' });
    await dialog.getByRole('button', { name: 'Отмена', exact: true }).click();
    await dialog.waitFor({ state: 'detached' });
    assert.equal(await conversation(anna.page).bubble('Это не тебе').count(), 1, 'kept on "Отмена"');

    await (await toolbarOf(anna.page, 'Это не тебе')).getByRole('button', { name: 'Удалить', exact: true }).click();
    await dialog.getByRole('button', { name: 'Удалить', exact: true }).click();
    for (const page of [anna.page, boris.page]) {
      await conversation(page).bubble('Это не тебе').waitFor({ state: 'detached', timeout: TIMEOUT });
    }
    assert.equal(await conversation(boris.page).bubble('Привет, как дела?').count(), 1);
  });

  it('a reply quotes the older message, and its quote brings the reader back to it', async () => {
    await sendAll(anna.page, ['Помнишь, что я говорила в субботу?']);
    await conversation(boris.page).bubble('в субботу').waitFor({ timeout: TIMEOUT });
    // A long conversation since, which neither program heard of: the original is now further back
    // than a conversation reads when it opens.
    const spaces = await apiAs(anna.token, 'GET', '/spaces');
    const dm = spaces.find((s) => s.isDm && s.members.some((m) => m.id === boris.id));
    const channelId = dm.channels.find((c) => c.type === 'TEXT').id;
    await serviceControl('/seed-messages', { username: anna.username, channelId, count: 150 });

    await (await toolbarOf(boris.page, 'в субботу')).getByRole('button', { name: 'Ответить', exact: true }).click();
    const strip = boris.page.locator('.reply-strip');
    await strip.waitFor({ timeout: TIMEOUT });
    assert.match(await strip.textContent(), /Анна.*в субботу/);
    const { field } = conversation(boris.page);
    assert.equal(await field.evaluate((el) => el === document.activeElement), true, 'the composer has the focus');
    await inBothThemes(boris.page, 'message-reply-strip');
    await field.fill('Конечно помню');
    await field.press('Enter');
    await strip.waitFor({ state: 'detached' });
    const reply = conversation(boris.page).bubble('Конечно помню');
    await reply.locator('.message-body:not(.is-sending)').waitFor({ timeout: TIMEOUT });
    assert.match(await reply.locator('.message-quote').textContent(), /Анна.*в субботу/);
    await inBothThemes(boris.page, 'message-reply');

    // Анна opens the conversation afresh: the reply is there, the message it answers is not.
    await anna.page.reload();
    await expectMainLayout(anna.page);
    await openConversationWith(anna.page, boris);
    const quote = conversation(anna.page).bubble('Конечно помню').locator('.message-quote');
    await quote.waitFor({ timeout: TIMEOUT });
    assert.equal(await conversation(anna.page).bubble('в субботу').count(), 0);
    await quote.click();
    const original = conversation(anna.page).bubble('в субботу');
    await anna.page.locator('.message-row.is-highlighted', { hasText: 'в субботу' }).waitFor({ timeout: TIMEOUT });
    await waitUntil(async () => original.evaluate((row) => {
      const list = row.closest('.message-list').getBoundingClientRect();
      const box = row.getBoundingClientRect();
      return box.top >= list.top && box.bottom <= list.bottom;
    }), 'the original is on the screen');
    await anna.page.locator('.message-row.is-highlighted').waitFor({ state: 'detached', timeout: TIMEOUT });
  });

  it('reactions count both friends, toggle one\'s own and name who gave them', async () => {
    const text = 'Конечно помню';
    await (await toolbarOf(anna.page, text)).getByRole('button', { name: 'Реакция', exact: true }).click();
    await conversation(anna.page).bubble(text).locator('.reaction-choices').getByRole('button', { name: '👍', exact: true }).click();
    await pillOf(boris.page, text, '👍').waitFor({ timeout: TIMEOUT });
    await pillOf(boris.page, text, '👍').click();
    for (const page of [anna.page, boris.page]) {
      await waitUntil(async () => (await pillOf(page, text, '👍').textContent()) === '👍2', 'the pill counts two');
    }
    assert.equal(await pillOf(anna.page, text, '👍').getAttribute('title'), 'Анна, Борис');
    assert.equal(await pillOf(anna.page, text, '👍').getAttribute('aria-pressed'), 'true');

    // The context menu offers the same, and its 🔥 is one more pill.
    await conversation(boris.page).bubble(text).locator('.message-body').click({ button: 'right' });
    const menu = boris.page.getByRole('menu', { name: 'Действия с сообщением' });
    await menu.waitFor({ timeout: TIMEOUT });
    assert.deepEqual(await menu.getByRole('menuitem').allTextContents(), ['Ответить', 'Изменить', 'Удалить']);
    await menu.getByRole('button', { name: '🔥', exact: true }).click();
    await pillOf(anna.page, text, '🔥').waitFor({ timeout: TIMEOUT });
    await inBothThemes(anna.page, 'message-reactions');

    await pillOf(anna.page, text, '👍').click();
    for (const page of [anna.page, boris.page]) {
      await waitUntil(async () => (await pillOf(page, text, '👍').textContent()) === '👍1', 'the pill counts one');
    }
    assert.equal(await pillOf(anna.page, text, '👍').getAttribute('aria-pressed'), 'false');
  });

  it('a focused message answers to R, E and Delete', async () => {
    const row = conversation(anna.page).bubble('Привет, как дела?');
    await row.focus();
    await anna.page.keyboard.press('e');
    const field = anna.page.getByRole('textbox', { name: 'Изменить сообщение' });
    await field.waitFor({ timeout: TIMEOUT });
    await anna.page.keyboard.press('Escape');
    await field.waitFor({ state: 'detached' });

    await row.focus();
    await anna.page.keyboard.press('Delete');
    const dialog = anna.page.getByRole('alertdialog', { name: 'Удалить сообщение?' });
    await dialog.waitFor({ timeout: TIMEOUT });
    await anna.page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
    assert.equal(await row.evaluate((el) => el === document.activeElement), true, 'back on the message');

    await anna.page.keyboard.press('r');
    await anna.page.locator('.reply-strip', { hasText: 'Привет, как дела?' }).waitFor({ timeout: TIMEOUT });
    await anna.page.keyboard.press('Escape');
    await anna.page.locator('.reply-strip').waitFor({ state: 'detached' });
  });

  it('the toolbar shows over a hovered bubble', async () => {
    for (const theme of ['light', 'dark']) {
      await chooseTheme(anna.page, theme);
      await toolbarOf(anna.page, 'Привет, как дела?');
      await screenshot(anna.page, `message-toolbar-${theme}`);
    }
    for (const who of [anna, boris]) assert.deepEqual(pageProblems(who), []);
  });
});
