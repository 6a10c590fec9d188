// The program on the page, end to end in headless chromium: the samples
// button, an edit written back (exactly the value's two bytes, after a
// backup of the save as it was), Ctrl-Break from the key bar and from
// Ctrl+Pause, a short file's run-time error 100, pasted digits, focus.
import assert from 'node:assert/strict';
import {after, test} from 'node:test';

import {launch, openSite, screenOf, serve, site, skipUnlessBrowser, waitForText} from
  './browser.mjs';

skipUnlessBrowser();

const server = await serve(site);
const browser = await launch();
after(async () => {
  await browser.close();
  server.close();
});

// A file in the program's folder, and the files under a folder, by path.
const putFile = (page, name, bytes) =>
  page.evaluate((n, b) => window.Module.FS.writeFile(n, new Uint8Array(b)), name, bytes);
const readFile = async (page, path) =>
  Buffer.from(await page.evaluate((p) => Array.from(window.Module.FS.readFile(p)), path));
const filesUnder = (page, folder) => page.evaluate((top) => {
  const FS = window.Module.FS, found = [];
  const walk = (path) => {
    for (const name of FS.readdir(path)) {
      if (name === '.' || name === '..') continue;
      const full = `${path}/${name}`;
      if (FS.isDir(FS.stat(full).mode)) walk(full);
      else found.push(full);
    }
  };
  if (FS.analyzePath(top).exists) walk(top);
  return found;
}, folder);
const endedWith = (page) => page.waitForFunction(() => !document.getElementById('ended').hidden)
  .then(() => page.$eval('#exit-code', (element) => Number(element.textContent)));
const keyBar = (page, label) => page.$$eval('#keys button', (buttons, l) => {
  buttons.find((button) => button.textContent === l).click();
}, label);

// From the main menu to the view of site 1 of the only save, GAME1.SAV.
async function openSiteView(page) {
  await page.keyboard.press('ArrowUp');
  await page.keyboard.press('Enter');
  await waitForText(page, 8, 10, '\xb3 GAME1.SAV ');
  await page.keyboard.press('Enter');
  await waitForText(page, 24, 8, 'Enter the number of the site to edit');
  await page.keyboard.press('1');
  await page.keyboard.press('Enter');
  await waitForText(page, 24, 28, 'F2 - Edit        F9 - Exit');
}

test('the samples button fills the empty folder; the picker lists them', async () => {
  const {page, errors} = await openSite(browser, server.url);
  assert.match(await page.$eval('#status', (element) => element.textContent), /empty/);
  await page.click('#samples');
  assert.match(await page.$eval('#status', (element) => element.textContent),
               /ALPHA\.SAV, BETA\.SAV, GAMMA\.SAV, delta\.sav/);
  // Focus stays on the screen: the keys go on reaching the program.
  assert.equal(await page.evaluate(() => document.activeElement.id), 'screen');
  await page.keyboard.press('ArrowUp');
  await page.keyboard.press('Enter');
  await waitForText(page, 8, 10, '\xb3 ALPHA.SAV      BETA.SAV       GAMMA.SAV      delta.sav');
  assert.equal((await readFile(page, '/saves/ALPHA.SAV')).length, 43778);
  assert.deepEqual(errors, []);
  await page.close();
});

test('an edit writes back exactly the two bytes of the value, after a backup', async () => {
  const {page} = await openSite(browser, server.url);
  const original = Buffer.alloc(50000, 0x55);
  await putFile(page, 'GAME1.SAV', [...original]);
  await openSiteView(page);
  await waitForText(page, 4, 27, '          Ore: 21845');
  // F2 and Esc from the key bar, the rest typed; the digits pasted.
  await keyBar(page, 'F2');
  await waitForText(page, 4, 41, '\x10');
  await keyBar(page, 'Space');
  await page.$eval('#screen', (canvas) => {
    const data = new DataTransfer();
    data.setData('text/plain', '9999');
    canvas.dispatchEvent(new ClipboardEvent('paste', {clipboardData: data, bubbles: true}));
  });
  await page.keyboard.press('Enter');
  await waitForText(page, 4, 37, 'Ore:\x109999');
  await keyBar(page, 'Esc');
  await waitForText(page, 24, 21, 'F9 - Abort Changes     F10 - Save Changes');
  await keyBar(page, 'F10');
  await waitForText(page, 24, 8, 'Enter the number of the site to edit');
  const written = await readFile(page, '/saves/GAME1.SAV');
  assert.equal(written.length, original.length);
  const changed = [];
  for (let i = 0; i < written.length; i++) {
    if (written[i] !== original[i]) changed.push([i + 1, written[i]]);
  }
  // 9999 little-endian at the first site's Ore (bytes 9113 and 9114 from 1).
  assert.deepEqual(changed, [[9113, 0x0f], [9114, 0x27]]);
  const backups = (await filesUnder(page, '/home')).filter((path) => path.endsWith('.bak'));
  assert.equal(backups.length, 1, backups.join(' '));
  assert.ok((await readFile(page, backups[0])).equals(original), 'the backup is not the save as it was');
  await page.close();
});

for (const [how, press] of [
  ['the key bar', (page) => keyBar(page, 'Ctrl-Break')],
  ['Ctrl+Pause', async (page) => {
    await page.keyboard.down('Control');
    await page.keyboard.press('Pause');
    await page.keyboard.up('Control');
  }],
]) {
  test(`Ctrl-Break from ${how} at the site view ends with ^C and 255`, async () => {
    const {page} = await openSite(browser, server.url);
    await putFile(page, 'GAME1.SAV', new Array(43778).fill(0));
    await openSiteView(page);
    await press(page);
    assert.equal(await endedWith(page), 255);
    const screen = await screenOf(page);
    assert.ok(screen.rows.some((row) => row.startsWith('^C ')), screen.rows.join('\n'));
    await page.close();
  });
}

test("a short file's load ends with run-time error 100", async () => {
  const {page} = await openSite(browser, server.url);
  await putFile(page, 'GAME1.SAV', new Array(43777).fill(7));
  await page.keyboard.press('ArrowUp');
  await page.keyboard.press('Enter');
  await waitForText(page, 8, 10, '\xb3 GAME1.SAV ');
  await page.keyboard.press('Enter');
  assert.equal(await endedWith(page), 100);
  const screen = await screenOf(page);
  assert.ok(screen.rows.some((row) => /^Runtime error 100 at [0-9A-F]{4}:[0-9A-F]{4}\. /.test(row)),
            screen.rows.join('\n'));
  await page.close();
});

test('away from the screen the page says to click it; a click brings the keys back', async () => {
  const {page} = await openSite(browser, server.url);
  assert.equal(await page.$eval('#focus-hint', (element) => element.hidden), true);
  await page.$eval('#screen', (canvas) => canvas.blur());
  assert.equal(await page.$eval('#focus-hint', (element) => element.hidden), false);
  await page.click('#screen-box');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'screen');
  await page.keyboard.press('ArrowUp');
  await page.keyboard.press('ArrowUp');
  const screen = await screenOf(page);
  assert.equal(screen.colours[7][30], 0x70, 'the highlight is not on the first item');
  await page.close();
});

test("the backups panel lists a save's backups; Restore brings one back", async () => {
  const {page} = await openSite(browser, server.url);
  const original = Buffer.alloc(43778, 0x21);
  await putFile(page, 'GAME1.SAV', [...original]);
  await openSiteView(page);
  await page.keyboard.press('F2');
  await waitForText(page, 4, 41, '\x10');
  await page.keyboard.press('Space');
  for (const digit of '42') await page.keyboard.press(digit);
  await page.keyboard.press('Enter');
  await page.keyboard.press('Escape');
  await waitForText(page, 24, 21, 'F9 - Abort Changes     F10 - Save Changes');
  await page.keyboard.press('F10');
  await waitForText(page, 24, 8, 'Enter the number of the site to edit');
  assert.ok(!(await readFile(page, '/saves/GAME1.SAV')).equals(original));

  await page.$eval('#show-backups', (button) => button.click());
  const rows = () => page.$$eval('#backup-list tr', (trs) => trs.map((tr) => tr.textContent));
  assert.equal((await rows()).length, 1, await page.$eval('#backup-list', (list) => list.textContent));
  assert.match(await page.$eval('#backup-list h3', (h) => h.textContent), /^GAME1\.SAV$/);
  // Restore, run by the program while it waits at the roster's prompt.
  await page.$$eval('#backup-list button', (buttons) =>
    buttons.find((button) => button.textContent === 'Restore').click());
  await page.waitForFunction(() => /^Restored/.test(document.getElementById('status').textContent));
  assert.ok((await readFile(page, '/saves/GAME1.SAV')).equals(original), 'the save is not as it was');
  // What the restore replaced is kept too, marked so.
  const after = await rows();
  assert.equal(after.length, 2, after.join(' | '));
  assert.match(after[0], /replaced by a restore/);
  // The program goes on at its prompt.
  await page.keyboard.press('Escape');
  await waitForText(page, 3, 26, 'QUORVANTELIS VIEWING UTILITIES');
  await page.close();
});
