'use strict';
// What is new, as a person sees it: Борис writes to Анна while she reads another conversation; her
// sidebar marks the conversations with unread messages, her window's title counts them, and
// opening one shows where the new messages start and clears it, in this program and in a second
// program of hers. Three pages of the real WebAssembly build in Chromium against the reference
// service.

const assert = require('node:assert/strict');
const { after, before, describe, it } = require('node:test');
const { startWorld, apiAs } = require('./harness');
const { TIMEOUT, account, signedInProgram, makeFriends, sendAll, waitUntil, inBothThemes, pageProblems, leaveWorld } = require('./people');


let world;
let anna;
let annaElsewhere;
let boris;

const friendRow = (page, name) => page.locator('.friend-row', { hasText: name });
const channelRow = (page, name) => page.locator('.channel-row', { hasText: name });
// The unread pill of a row, or null while there is none (read at once: the pill may go meanwhile).
function pill(row) {
  return row.evaluate((el) => el.querySelector('.unread-pill')?.textContent ?? null);
}

before(async () => {
  world = await startWorld();
  const a = await account('anna', 'Анна');
  const b = await account('boris', 'Борис');
  await makeFriends(a, b);
  const club = await apiAs(a.token, 'POST', '/spaces', { name: 'Клуб' });
  await apiAs(a.token, 'POST', `/spaces/${club.id}/channels`, { name: 'новости', type: 'TEXT' });
  const { code } = await apiAs(a.token, 'POST', `/spaces/${club.id}/invites`, {});
  await apiAs(b.token, 'POST', `/invites/${code}/accept`, {});
  anna = await signedInProgram(world, a);
  annaElsewhere = await signedInProgram(world, a);
  boris = await signedInProgram(world, b);
});

after(async () => {
  await leaveWorld(world, [anna, annaElsewhere, boris]);
});

describe('unread conversations', () => {
  it('are marked in the sidebar and the title, open at their new messages and are read in every program', async () => {
    // Анна reads the space's general channel.
    await channelRow(anna.page, 'общий').click();
    await anna.page.locator('.header-name', { hasText: '#канал' }).waitFor({ timeout: TIMEOUT });

    await friendRow(boris.page, 'Анна').click();
    await boris.page.locator('.header-name', { hasText: 'Анна' }).waitFor({ timeout: TIMEOUT });
    await sendAll(boris.page, ['Раз', 'Два', 'Три']);
    await channelRow(boris.page, 'новости').click();
    await sendAll(boris.page, ['Новость дня', 'И ещё одна']);

    for (const who of [anna, annaElsewhere]) {
      const row = friendRow(who.page, 'Борис');
      await waitUntil(async () => (await pill(row)) === '3' && (await pill(channelRow(who.page, 'новости'))) === '2',
        'the counts of both conversations show');
      assert.equal(await row.getAttribute('class'), 'friend-row sidebar-row has-unread');
      assert.equal(await row.locator('.friend-row-name').evaluate((el) => getComputedStyle(el).fontWeight), '600');
      assert.equal(await channelRow(who.page, 'общий').locator('.unread-pill').count(), 0, 'the open conversation is read');
      assert.equal(await who.page.title(), '(2) Tovik');
      await who.page.locator('.rail-dot').waitFor({ timeout: TIMEOUT });
    }
    await inBothThemes(anna.page, 'unread-sidebar');

    // Анна opens the conversation: the divider above the first of the three, and it is read.
    await friendRow(anna.page, 'Борис').click();
    await anna.page.locator('.header-name', { hasText: 'Борис' }).waitFor({ timeout: TIMEOUT });
    const divider = anna.page.locator('.new-messages-divider');
    await divider.waitFor({ timeout: TIMEOUT });
    assert.equal(await divider.textContent(), 'Новые сообщения');
    const firstNew = anna.page.locator('.message-row', { has: divider });
    assert.equal(await firstNew.locator('.message-text').textContent(), 'Раз');
    const [line, bubble] = [await divider.boundingBox(), await firstNew.locator('.message-body').boundingBox()];
    assert.ok(line.y + line.height <= bubble.y, 'the divider stands above the message');
    for (const who of [anna, annaElsewhere]) {
      await waitUntil(async () => (await pill(friendRow(who.page, 'Борис'))) === null, 'the conversation is read');
      assert.equal(await who.page.title(), '(1) Tovik');
      assert.equal(await who.page.locator('.rail-dot').count(), 0);
    }
    const spaces = await apiAs(anna.token, 'GET', '/spaces');
    const direct = spaces.find((s) => s.isDm).channels.find((c) => c.type === 'TEXT');
    assert.equal(direct.unreadCount, 0);
    await inBothThemes(anna.page, 'unread-divider');

    // The other program reads the news: the first one's mark goes too, and its title is plain.
    await channelRow(annaElsewhere.page, 'новости').click();
    await waitUntil(async () => (await pill(channelRow(anna.page, 'новости'))) === null, 'the news are read everywhere');
    await waitUntil(async () => (await anna.page.title()) === 'Tovik', 'the title counts nothing');

    for (const who of [anna, annaElsewhere, boris]) assert.deepEqual(pageProblems(who), []);
  });

  it('that do not fit on one screen open at the divider, are read at the end and can be gone back to', async () => {
    await channelRow(anna.page, 'общий').click();
    await anna.page.locator('.header-name', { hasText: '#канал' }).waitFor({ timeout: TIMEOUT });
    await friendRow(boris.page, 'Анна').click();
    await boris.page.locator('.header-name', { hasText: 'Анна' }).waitFor({ timeout: TIMEOUT });
    const texts = Array.from({ length: 30 }, (_, i) => `Сообщение ${i + 1}`);
    await sendAll(boris.page, texts);
    const row = friendRow(anna.page, 'Борис');
    await waitUntil(async () => (await pill(row)) === '30', 'thirty new messages counted');

    await row.click();
    const list = anna.page.locator('.message-list');
    const divider = anna.page.locator('.new-messages-divider');
    await divider.waitFor({ timeout: TIMEOUT });
    assert.equal(await anna.page.locator('.message-row', { has: divider }).locator('.message-text').textContent(), 'Сообщение 1');
    const [top, line] = [await list.boundingBox(), await divider.boundingBox()];
    assert.ok(Math.abs(line.y - top.y - 16) <= 1, `the divider stands at the top: ${line.y - top.y}`);
    const atEnd = () => list.evaluate((el) => el.scrollHeight - el.scrollTop - el.clientHeight <= 1);
    assert.equal(await atEnd(), false, 'the list opened at its new messages, not at the end');
    assert.equal(await pill(row), '30', 'not read before the end is seen');

    await list.evaluate((el) => { el.scrollTop = el.scrollHeight; });
    await waitUntil(async () => (await pill(row)) === null, 'read once the end is seen');
    const jump = anna.page.getByRole('button', { name: 'Перейти к новым' });
    await jump.waitFor({ timeout: TIMEOUT });
    await inBothThemes(anna.page, 'unread-jump');
    await jump.click();
    await jump.waitFor({ state: 'detached', timeout: TIMEOUT });
    const back = await divider.boundingBox();
    assert.ok(Math.abs(back.y - (await list.boundingBox()).y - 16) <= 1, `the divider is back at the top: ${back.y}`);
    for (const who of [anna, boris]) assert.deepEqual(pageProblems(who), []);
  });
});
