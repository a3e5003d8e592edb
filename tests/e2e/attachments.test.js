'use strict';
// Photos and files, as two people use them: Анна attaches a photo taken on its side (a JPEG whose
// EXIF turns it a quarter) and a PDF, sees them upload as cards and sends them with a line of text;
// Борис sees the picture the right way up and the file card, opens the picture in the viewer and
// saves the original, and saves the PDF; both come out byte for byte as sent. A file over the limit
// is refused on its card; a pasted and a dropped picture join the tray as a chosen one does. The
// real WebAssembly build in Chromium against the reference service.

const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { after, before, describe, it } = require('node:test');
const { startWorld } = require('./harness');
const { TIMEOUT, friendsInConversation, conversation, waitUntil, inBothThemes, chooseTheme, leaveWorld } = require('./people');
const { screenshot } = require('./harness');

const PHOTO = path.join(__dirname, 'fixtures', 'rotated-photo.jpg');
const PDF = path.join(__dirname, 'fixtures', 'trip-plan.pdf');

let world;
let anna;
let boris;
let downloads;

const cards = (page) => page.locator('.upload-card');

// Saves what the press starts downloading and gives its bytes.
async function savedBytes(page, press) {
  const [download] = await Promise.all([page.waitForEvent('download', { timeout: TIMEOUT }), press()]);
  const file = path.join(downloads, `${Date.now()}-${download.suggestedFilename()}`);
  await download.saveAs(file);
  return { name: download.suggestedFilename(), bytes: fs.readFileSync(file) };
}

before(async () => {
  downloads = fs.mkdtempSync(path.join(os.tmpdir(), 'tovik-e2e-downloads-'));
  world = await startWorld();
  ({ anna, boris } = await friendsInConversation(world));
});

after(async () => {
  await leaveWorld(world, [anna, boris]);
  fs.rmSync(downloads, { recursive: true, force: true });
});

describe('photos and files', () => {
  it('go up as cards, are sent with the text, and reach the other side upright and whole', async () => {
    const { page } = anna;
    await page.locator('input[type="file"]').setInputFiles([PHOTO, PDF]);
    await cards(page).nth(1).waitFor({ timeout: TIMEOUT });
    await waitUntil(async () => (await page.locator('.upload-card-status', { hasText: 'Загрузка' }).count()) === 0, 'both are uploaded');
    assert.deepEqual(await page.locator('.upload-card-name').allTextContents(), ['rotated-photo.jpg', 'trip-plan.pdf']);
    assert.equal(await page.locator('.upload-card-status').nth(1).textContent(), `${fs.statSync(PDF).size} Б`);
    await conversation(page).field.fill('фото с моря и план');
    await inBothThemes(page, 'attachments-composer-cards');
    await conversation(page).field.press('Enter');
    await waitUntil(async () => (await cards(page).count()) === 0, 'the cards go with the message');

    const other = boris.page;
    const picture = other.locator('.attachment-picture');
    await picture.waitFor({ timeout: TIMEOUT });
    // The place is the upright size, kept before the thumbnail arrives.
    const box = await picture.evaluate((el) => [el.offsetWidth, el.offsetHeight]);
    assert.deepEqual(box, [160, 240]);
    const image = picture.locator('img');
    await waitUntil(() => image.evaluate((img) => img.complete && img.naturalWidth > 0), 'the thumbnail is shown');
    assert.deepEqual(await image.evaluate((img) => [img.naturalWidth, img.naturalHeight]), [160, 240], 'turned upright');
    const fileCard = other.getByRole('button', { name: 'Сохранить файл trip-plan.pdf' });
    await fileCard.waitFor({ timeout: TIMEOUT });
    assert.match(await fileCard.textContent(), /trip-plan\.pdf/);
    assert.ok(await other.locator('.message-text', { hasText: 'фото с моря и план' }).count());
    await inBothThemes(other, 'attachments-bubble');

    const viewer = other.getByRole('dialog', { name: 'Просмотр картинки' });
    const large = viewer.locator('.picture-viewer-image');
    // The viewer covers the settings' button: it is opened afresh in each theme.
    for (const theme of ['light', 'dark']) {
      await chooseTheme(other, theme);
      await picture.click();
      await viewer.waitFor({ timeout: TIMEOUT });
      await waitUntil(() => large.evaluate((img) => img.complete && img.naturalWidth > 0), 'the original is shown');
      await screenshot(other, `attachments-viewer-${theme}`);
      if (theme === 'light') {
        await other.mouse.click(5, 400);
        await viewer.waitFor({ state: 'detached' });
      }
    }
    assert.deepEqual(await large.evaluate((img) => [img.naturalWidth, img.naturalHeight]), [160, 240], 'the original shown upright');
    const original = await savedBytes(other, () => viewer.getByRole('button', { name: 'Сохранить оригинал' }).click());
    assert.equal(original.name, 'rotated-photo.jpg');
    assert.ok(original.bytes.equals(fs.readFileSync(PHOTO)), 'the saved original is the sent file');
    await other.keyboard.press('Escape');
    await viewer.waitFor({ state: 'detached' });
    assert.equal(await picture.evaluate((el) => el === document.activeElement), true, 'the focus goes back to the picture');

    const pdf = await savedBytes(other, () => fileCard.click());
    assert.equal(pdf.name, 'trip-plan.pdf');
    assert.ok(pdf.bytes.equals(fs.readFileSync(PDF)));
    await inBothThemes(other, 'attachments-file-card');
  });

  it('refuses a file over the limit on its card and holds the message until it is removed', async () => {
    const { page } = anna;
    await page.locator('input[type="file"]').setInputFiles([{ name: 'huge.bin', mimeType: 'application/octet-stream', buffer: Buffer.alloc(26 * 1024 * 1024) }]);
    await page.locator('.upload-card.is-failed', { hasText: 'Файл слишком большой (больше 25 МБ)' }).waitFor({ timeout: TIMEOUT });
    await conversation(page).field.fill('без файла');
    assert.equal(await page.getByRole('button', { name: 'Отправить', exact: true }).isDisabled(), true);
    await page.getByRole('button', { name: 'Убрать файл huge.bin' }).click();
    await waitUntil(async () => (await cards(page).count()) === 0, 'the card is gone');
    await conversation(page).field.press('Enter');
    await boris.page.locator('.message-text', { hasText: 'без файла' }).waitFor({ timeout: TIMEOUT });
  });

  it('takes a pasted and a dropped picture as it takes a chosen one', async () => {
    const { page } = anna;
    const bytes = [...fs.readFileSync(PHOTO)];
    await page.evaluate((data) => {
      const file = (name) => new File([new Uint8Array(data)], name, { type: 'image/jpeg' });
      const pasted = new DataTransfer();
      pasted.items.add(file('pasted.jpg'));
      document.querySelector('.composer-input').dispatchEvent(new ClipboardEvent('paste', { clipboardData: pasted, bubbles: true, cancelable: true }));
      const dropped = new DataTransfer();
      dropped.items.add(file('dropped.jpg'));
      const target = document.querySelector('.message-list') || document.querySelector('.conversation');
      target.dispatchEvent(new DragEvent('dragover', { dataTransfer: dropped, bubbles: true, cancelable: true }));
      target.dispatchEvent(new DragEvent('drop', { dataTransfer: dropped, bubbles: true, cancelable: true }));
    }, bytes);
    await cards(page).nth(1).waitFor({ timeout: TIMEOUT });
    assert.deepEqual(await page.locator('.upload-card-name').allTextContents(), ['pasted.jpg', 'dropped.jpg']);
    await waitUntil(async () => (await page.locator('.upload-card-status', { hasText: 'Загрузка' }).count()) === 0, 'both are uploaded');
    await conversation(page).field.press('Enter');
    await waitUntil(async () => (await boris.page.locator('.attachment-picture').count()) === 3, 'both pictures arrive');
    assert.deepEqual(anna.browser.problems.filter((p) => !p.includes('Failed to load resource')), []);
    assert.deepEqual(boris.browser.problems.filter((p) => !p.includes('Failed to load resource')), []);
  });
});
