'use strict';
// Finding what was said: Анна looks for the address Борис sent long ago, in a history of ten
// thousand messages, from the sidebar (Ctrl+K) and inside the conversation (Ctrl+F); the
// conversation opens at the message found, reads on down to the end and is live again there.
// Two pages of the real WebAssembly build in Chromium against the reference service.

const assert = require('node:assert/strict');
const { after, before, describe, it } = require('node:test');
const { startWorld, apiAs, serviceControl, screenshot } = require('./harness');
const { TIMEOUT, account, signedInProgram, makeFriends, conversation, openConversationWith, sendAll, waitUntil, inBothThemes, leaveWorld } = require('./people');

const HISTORY = 10000;
const ADDRESS = 'Мой новый адрес: улица Лесная, дом 8, квартира 12';
// Reading ten thousand messages down page by page takes a while on a busy machine.
const READ_DOWN = 120000;

let world;
let anna;
let boris;
let dmChannelId;

const searchField = (page) => page.getByRole('combobox');
const options = (page) => page.getByRole('option');

before(async () => {
  world = await startWorld();
  const a = await account('anna', 'Анна');
  const b = await account('boris', 'Борис');
  await makeFriends(a, b);
  const spaces = await apiAs(a.token, 'GET', '/spaces');
  dmChannelId = spaces.find((s) => s.isDm).channels.find((c) => c.type === 'TEXT').id;
  await serviceControl('/seed-messages', { userId: b.id, channelId: dmChannelId, count: HISTORY, texts: { 137: ADDRESS } });
  const club = await apiAs(a.token, 'POST', '/spaces', { name: 'Клуб' });
  await apiAs(a.token, 'POST', `/spaces/${club.id}/channels`, { name: 'адреса', type: 'TEXT' });
  anna = await signedInProgram(world, a);
  boris = await signedInProgram(world, b);
});

after(async () => {
  await leaveWorld(world, [anna, boris]);
});

describe('search over the history', () => {
  it('finds a word of message 137 from the sidebar and opens the conversation there, read on down to the live end', async () => {
    const { page } = anna;
    await page.keyboard.press('Control+k');
    const field = searchField(page);
    await field.waitFor({ timeout: TIMEOUT });
    assert.equal(await field.evaluate((el) => el === document.activeElement), true, 'Ctrl+K puts the focus in the field');
    await field.pressSequentially('адрес');

    // The channel named like it is listed at once, the message once the service answers.
    const found = page.getByRole('option', { name: /Лесная/ });
    await found.waitFor({ timeout: TIMEOUT });
    assert.equal(await page.getByRole('option', { name: /#адреса/ }).count(), 1);
    assert.deepEqual(await page.locator('.search-heading').allTextContents(), ['Беседы', 'Сообщения']);
    assert.equal(await found.locator('.search-result-author').textContent(), 'Борис');
    assert.equal(await found.locator('.search-result-place').textContent(), 'Борис');
    assert.match(await found.locator('.search-result-date').textContent(), /^\d\d\.\d\d\.\d{4}$/);
    assert.equal(await found.locator('mark').textContent(), 'адрес');
    const listbox = page.getByRole('listbox');
    assert.equal(await field.getAttribute('aria-controls'), await listbox.getAttribute('id'));
    await inBothThemes(page, 'search-everywhere');

    // Down to the message, Enter opens it.
    await field.press('ArrowDown');
    assert.equal(await field.getAttribute('aria-activedescendant'), await found.getAttribute('id'));
    await field.press('Enter');
    await field.waitFor({ state: 'detached', timeout: TIMEOUT });
    const { bubble } = conversation(page);
    const target = bubble(ADDRESS);
    await page.locator('.message-row.is-found', { hasText: ADDRESS }).waitFor({ timeout: TIMEOUT });
    assert.equal(await page.locator('.header-name', { hasText: 'Борис' }).count(), 1);
    assert.ok(await target.evaluate((row) => {
      const list = row.closest('.message-list').getBoundingClientRect();
      const box = row.getBoundingClientRect();
      return box.top >= list.top && box.bottom <= list.bottom;
    }), 'the message found stands in view');
    await screenshot(page, 'search-found-message');
    await waitUntil(async () => (await page.locator('.message-row.is-found').count()) === 0, 'the mark goes after two seconds');
    await page.getByRole('button', { name: 'К последним сообщениям' }).waitFor({ timeout: TIMEOUT });

    // Older messages are read on up above it.
    const list = page.locator('.message-list');
    const first = page.locator('.message-text', { hasText: /^Сообщение 1$/ });
    await waitUntil(async () => {
      await list.evaluate((el) => { el.scrollTop = 0; });
      return (await first.count()) === 1;
    }, 'the first message is read');

    // Reading on down reaches the newest message, and the list is live again there.
    const last = page.locator('.message-text', { hasText: new RegExp(`^Сообщение ${HISTORY}$`) });
    await waitUntil(async () => {
      await list.evaluate((el) => { el.scrollTop = el.scrollHeight; });
      return (await last.count()) === 1;
    }, 'the newest message is read', READ_DOWN);
    await page.getByRole('button', { name: 'К последним сообщениям' }).waitFor({ state: 'detached', timeout: TIMEOUT });
    await openConversationWith(boris.page, anna);
    await sendAll(boris.page, ['Нашла адрес?']);
    await bubble('Нашла адрес?').waitFor({ timeout: TIMEOUT });
    const texts = await page.locator('.message-text').allTextContents();
    assert.deepEqual(texts.slice(-2), [`Сообщение ${HISTORY}`, 'Нашла адрес?']);
    assert.deepEqual(anna.browser.problems.filter((p) => !p.startsWith('console: Failed to load resource')), []);
  });

  it('searches the open conversation with Ctrl+F, and says when nothing is found', async () => {
    const { page } = anna;
    await page.locator('.message-list').click({ position: { x: 20, y: 20 } });
    await page.keyboard.press('Control+f');
    const field = page.getByRole('combobox', { name: 'Поиск в беседе' });
    await field.waitFor({ timeout: TIMEOUT });
    await field.pressSequentially('Сообщение 999');
    await waitUntil(async () => (await options(page).count()) > 0, 'the matches of the conversation are listed');
    const matches = await page.locator('.search-result-snippet').allTextContents();
    assert.ok(matches.every((text) => /^Сообщение \d*999\d*$/.test(text)), matches.join(', '));
    assert.equal(matches[0], `Сообщение ${HISTORY - 1}`, 'the newest first');
    assert.equal(await page.locator('.search-heading').count(), 1, 'no conversations in a conversation\'s search');
    await inBothThemes(page, 'search-in-conversation');

    // A full answer ends in a row for more, which brings the older matches below.
    await field.fill('Сообщение');
    const more = page.getByRole('option', { name: 'Показать ещё' });
    await more.waitFor({ timeout: TIMEOUT });
    const snippets = page.locator('.search-result-snippet');
    assert.equal(await snippets.count(), 25);
    await more.click();
    await waitUntil(async () => (await snippets.count()) > 25, 'the older matches join the list');
    const numbers = (await snippets.allTextContents()).map((text) => Number(/^Сообщение (\d+)$/.exec(text)?.[1]));
    assert.ok(numbers.every((n, i) => i === 0 || n < numbers[i - 1]), `newest first, none twice: ${numbers.join(', ')}`);
    assert.equal(await field.evaluate((el) => el === document.activeElement), true, 'the field keeps the focus');
    await more.scrollIntoViewIfNeeded();
    await inBothThemes(page, 'search-more');

    await field.fill('нет такого слова');
    await page.getByText('Ничего не найдено', { exact: true }).waitFor({ timeout: TIMEOUT });
    await field.fill('ад');
    await page.getByText('Введите хотя бы 3 символа', { exact: true }).waitFor({ timeout: TIMEOUT });
    await field.press('Escape');
    await field.waitFor({ state: 'detached', timeout: TIMEOUT });
  });
});
