// The user's saves in headless chromium: a sample save opened through the
// folder picker (replaced by one that gives a folder of the origin's
// private file system, which has the same handles as the user's disk), an
// edit that writes exactly its two bytes after its backup is in the
// browser's storage, the changed-on-disk question and F9, the backups
// after a reload, the download fallback's bytes, and one page at a time.
import assert from 'node:assert/strict';
import {mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {after, test} from 'node:test';

import {launch, openSite, serve, site, waitForText, skipUnlessBrowser} from './browser.mjs';

skipUnlessBrowser();

const server = await serve(site);
const browser = await launch();
const scratch = mkdtempSync(join(tmpdir(), 'qvu-web-saves-'));
after(async () => {
  await browser.close();
  server.close();
  rmSync(scratch, {recursive: true, force: true});
});

const centred = (text) => 41 - Math.floor(text.length / 2);
const Changed = 'Changed on disk since loaded, backed up.  F9 - Abort Changes  F10 - Overwrite';
const Roster = 'Enter the number of the site to edit';

// The folder "saves" of the origin's private file system, its file NAME
// written with the bytes, or read back.
const writeOpfs = (page, name, bytes) => page.evaluate(async (n, b) => {
  const folder = await (await navigator.storage.getDirectory()).getDirectoryHandle('saves', {create: true});
  const writable = await (await folder.getFileHandle(n, {create: true})).createWritable();
  await writable.write(new Uint8Array(b));
  await writable.close();
}, name, [...bytes]);
const readOpfs = async (page, name) => Buffer.from(await page.evaluate(async (n) => {
  const folder = await (await navigator.storage.getDirectory()).getDirectoryHandle('saves');
  return [...new Uint8Array(await (await (await folder.getFileHandle(n)).getFile()).arrayBuffer())];
}, name));
// The page's folder picker gives that folder; each file's writes are
// logged with the backups then in the browser's storage (IndexedDB), or
// fail with the DOMException named `failure`.
async function openOpfsFolder(page, failure = null) {
  await page.evaluate((fails) => {
    window.writesSeen = [];
    const stored = () => new Promise((resolve) => {
      const request = indexedDB.open('/home/web_user/.local/state');
      request.onsuccess = () => {
        const keys = request.result.transaction('FILE_DATA').objectStore('FILE_DATA').getAllKeys();
        keys.onsuccess = () => resolve(keys.result.filter((key) => key.endsWith('.bak')));
      };
    });
    window.showDirectoryPicker = async () => {
      const folder = await (await navigator.storage.getDirectory()).getDirectoryHandle('saves');
      const entries = folder.entries.bind(folder);
      folder.entries = async function* () {
        for await (const [name, handle] of entries()) {
          if (handle.kind === 'file') {
            const create = handle.createWritable.bind(handle);
            handle.createWritable = async (...options) => {
              window.writesSeen.push({name, backups: await stored()});
              if (fails) throw new DOMException('refused by the test', fails);
              return create(...options);
            };
          }
          yield [name, handle];
        }
      };
      return folder;
    };
  }, failure);
  await page.$eval('#open-folder', (button) => button.click());
  await page.waitForFunction(() => /holds/.test(document.getElementById('status').textContent));
}
async function sampleBytes(page) {
  await page.$eval('#samples', (button) => button.click());
  return Buffer.from(await page.evaluate(() => [...window.Module.FS.readFile('/saves/ALPHA.SAV')]));
}
// From the main menu to the view of the first site of the only save.
async function toSiteOne(page, save) {
  await page.keyboard.press('ArrowUp');
  await page.keyboard.press('Enter');
  await waitForText(page, 8, 10, `\xb3 ${save} `);
  await page.keyboard.press('Enter');
  await waitForText(page, 24, 8, Roster);
  await page.keyboard.press('1');
  await page.keyboard.press('Enter');
  await waitForText(page, 24, 28, 'F2 - Edit        F9 - Exit');
}
// Ore of site 1 set to 9999, then F10 at the question after Esc.
async function setOre(page) {
  await page.keyboard.press('F2');
  await waitForText(page, 4, 41, '\x10');
  await page.keyboard.press('Space');
  for (const digit of '9999') await page.keyboard.press(digit);
  await page.keyboard.press('Enter');
  await waitForText(page, 4, 37, 'Ore:\x109999');
  await page.keyboard.press('Escape');
  await waitForText(page, 24, 21, 'F9 - Abort Changes     F10 - Save Changes');
}
const differences = (a, b) => {
  const found = [];
  for (let i = 0; i < Math.max(a.length, b.length); i++) if (a[i] !== b[i]) found.push(i + 1);
  return found;
};

test('a sample save in a folder: an edit writes its two bytes, after its backup', async () => {
  const {page, errors} = await openSite(browser, server.url);
  const original = await sampleBytes(page);
  await writeOpfs(page, 'ALPHA.SAV', original);
  await openOpfsFolder(page);
  assert.match(await page.$eval('#status', (element) => element.textContent), /holds ALPHA\.SAV\.$/);
  await toSiteOne(page, 'ALPHA.SAV');
  await setOre(page);
  await page.keyboard.press('F10');
  await waitForText(page, 24, 8, Roster);
  const written = await readOpfs(page, 'ALPHA.SAV');
  assert.equal(written.length, original.length);
  assert.deepEqual(differences(written, original), [9113, 9114]);
  assert.deepEqual([...written.subarray(9112, 9114)], [0x0f, 0x27]);
  // The save was written once, with its backup already in IndexedDB.
  const writes = await page.evaluate(() => window.writesSeen);
  assert.equal(writes.length, 1, JSON.stringify(writes));
  assert.equal(writes[0].backups.length, 1, JSON.stringify(writes));
  // The backup is the save as it was, and stays after a reload.
  await page.reload();
  await waitForText(page, 1, 1, '\xd5');
  await openOpfsFolder(page);
  await page.$eval('#show-backups', (button) => button.click());
  const paths = await page.evaluate(() => [...document.querySelectorAll('#backup-list tr')].length);
  assert.equal(paths, 1);
  const kept = await page.evaluate(() => {
    const found = [];
    const walk = (path) => {
      for (const name of window.Module.FS.readdir(path)) {
        if (name === '.' || name === '..') continue;
        const full = `${path}/${name}`;
        if (window.Module.FS.isDir(window.Module.FS.stat(full).mode)) walk(full);
        else if (name.endsWith('.bak')) found.push([...window.Module.FS.readFile(full)]);
      }
    };
    walk('/home/web_user/.local/state');
    return found;
  });
  assert.equal(kept.length, 1);
  assert.ok(Buffer.from(kept[0]).equals(original), 'the backup is not the save as it was');
  assert.deepEqual(errors, []);
  await page.close();
});

// A push that fails is a failed write: the run-time error of the
// write-back, with the DOS number of the fault.
for (const [failure, number] of [['QuotaExceededError', 101], ['NotReadableError', 160]]) {
  test(`a write into the user's file refused with ${failure}: run-time error ${number}`, async () => {
    const {page} = await openSite(browser, server.url);
    await writeOpfs(page, 'ALPHA.SAV', await sampleBytes(page));
    await openOpfsFolder(page, failure);
    await toSiteOne(page, 'ALPHA.SAV');
    await setOre(page);
    await page.keyboard.press('F10');
    await page.waitForFunction(() => !document.getElementById('ended').hidden);
    assert.equal(await page.$eval('#exit-code', (element) => Number(element.textContent)), number);
    const cells = await page.evaluate(() => window.qvuTest.cells());
    const text = Array.from({length: 25}, (_, row) =>
      String.fromCharCode(...cells.filter((_, i) => i % 2 === 0).slice(row * 80, row * 80 + 80)));
    const pattern = new RegExp(`^Runtime error ${number} at [0-9A-F]{4}:[0-9A-F]{4}\\.`);
    assert.ok(text.some((row) => pattern.test(row)), text.join('\n'));
    await page.close();
  });
}

test('a save changed on disk since it was loaded: the question, and F9 leaves it', async () => {
  const {page} = await openSite(browser, server.url);
  const original = await sampleBytes(page);
  await writeOpfs(page, 'ALPHA.SAV', original);
  await openOpfsFolder(page);
  await toSiteOne(page, 'ALPHA.SAV');
  // The game writes the save meanwhile: one byte of another site.
  const changed = Buffer.from(original);
  changed[30000] ^= 0xff;
  await writeOpfs(page, 'ALPHA.SAV', changed);
  await setOre(page);
  await page.keyboard.press('F10');
  await waitForText(page, 24, centred(Changed), Changed);
  await page.keyboard.press('F9');
  await waitForText(page, 24, 8, Roster);
  assert.ok((await readOpfs(page, 'ALPHA.SAV')).equals(changed), 'F9 wrote the save');
  await page.close();
});

test("a backup the browser's storage refuses: the question, and F9 leaves the save", async () => {
  const {page} = await openSite(browser, server.url);
  const original = await sampleBytes(page);
  await writeOpfs(page, 'ALPHA.SAV', original);
  await openOpfsFolder(page);
  // IndexedDB full: every write of the store fails.
  await page.evaluate(() => {
    window.Module.FS.syncfs = (populate, done) =>
      done(new DOMException('refused by the test', 'QuotaExceededError'));
  });
  await toSiteOne(page, 'ALPHA.SAV');
  await setOre(page);
  await page.keyboard.press('F10');
  await page.waitForFunction(() => {
    const cells = window.qvuTest.cells();
    let row = '';
    for (let column = 0; column < 80; column++) row += String.fromCharCode(cells[(23 * 80 + column) * 2]);
    return /No backup possible \(.+\)\.  F9 - Abort Changes  F10 - Save Anyway/.test(row);
  });
  await page.keyboard.press('F9');
  await waitForText(page, 24, 8, Roster);
  assert.ok((await readOpfs(page, 'ALPHA.SAV')).equals(original), 'F9 wrote the save');
  await page.close();
});

test('without a folder picker: the save opened from a file, the edit downloaded', async () => {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport({width: 1000, height: 760});
  await page.evaluateOnNewDocument(() => { delete window.showDirectoryPicker; });
  const downloads = mkdtempSync(join(scratch, 'downloads-'));
  const cdp = await page.createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: downloads,
                                                 browserContextId: context.id});
  await page.goto(server.url);
  await waitForText(page, 1, 1, '\xd5');
  assert.equal(await page.$eval('#open-folder', (button) => button.hidden), true);
  const original = Buffer.alloc(43778, 0x33);
  const file = join(scratch, 'GAME7.SAV');
  writeFileSync(file, original);
  const [chooser] = await Promise.all([page.waitForFileChooser(),
                                       page.$eval('#open-save', (button) => button.click())]);
  await chooser.accept([file]);
  await page.waitForFunction(() => /holds GAME7\.SAV/.test(document.getElementById('status').textContent));
  assert.equal(await page.$eval('#download-note', (note) => note.hidden), false);
  await page.focus('#screen');
  await toSiteOne(page, 'GAME7.SAV');
  await setOre(page);
  await page.keyboard.press('F10');
  await waitForText(page, 24, 8, Roster);
  const downloaded = join(downloads, 'GAME7.SAV');
  for (let tries = 0; tries < 100 && !readdirSync(downloads).includes('GAME7.SAV'); tries++) {
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  const bytes = readFileSync(downloaded);
  assert.deepEqual(differences(bytes, original), [9113, 9114]);
  assert.deepEqual([...bytes.subarray(9112, 9114)], [0x0f, 0x27]);
  assert.ok(readFileSync(file).equals(original), 'the file opened was changed');
  await context.close();
});

test('a second page waits while the first runs, and starts once it is closed', async () => {
  const context = await browser.createBrowserContext();
  const first = await context.newPage();
  await first.goto(server.url);
  await waitForText(first, 1, 1, '\xd5');
  const second = await context.newPage();
  await second.goto(server.url);
  await second.waitForFunction(() => /another tab/.test(document.getElementById('status').textContent));
  // No program there: no title screen's frame.
  assert.notEqual((await second.evaluate(() => window.qvuTest.cells()) || [0])[0], 0xd5);
  await first.close();
  await waitForText(second, 1, 1, '\xd5');
  await context.close();
});
