// What the browser tests share: the site served on 127.0.0.1, Debian's
// chromium driven headless by puppeteer-core, and the screen read back.
import {spawnSync} from 'node:child_process';
import {createReadStream, existsSync, mkdtempSync, rmSync, statSync} from 'node:fs';
import {createServer} from 'node:http';
import {createRequire} from 'node:module';
import {tmpdir} from 'node:os';
import {extname, join, normalize} from 'node:path';

const Types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.bin': 'application/octet-stream', '.txt': 'text/plain; charset=utf-8',
};

// The site's folder and the folder of puppeteer-core, from the build (set
// by ctest); the reason the browser tests cannot run, or null.
export const site = process.env.QVU_SITE;
const modules = process.env.QVU_NODE_MODULES;
export function chromiumPath() {
  if (process.env.QVU_CHROMIUM) return process.env.QVU_CHROMIUM;
  const found = spawnSync('sh', ['-c', 'command -v chromium || command -v chromium-browser'],
                          {encoding: 'utf8'});
  return found.status === 0 ? found.stdout.trim() : null;
}
function whyNot() {
  if (!site || !existsSync(join(site, 'qvu.wasm'))) return 'the site is not built (QVU_SITE)';
  if (!modules || !existsSync(join(modules, 'puppeteer-core')))
    return 'puppeteer-core is not installed (npm or its network missing when setup.sh ran)';
  if (!chromiumPath()) return 'no chromium on PATH (or QVU_CHROMIUM)';
  return null;
}

// Ends a test program as skipped (ctest's 77), saying why, where a browser
// test cannot run here.
export function skipUnlessBrowser() {
  const why = whyNot();
  if (why) {
    console.log(`skipped: ${why}`);
    process.exit(77);
  }
}

// A static server of the folder on 127.0.0.1, on a port of its own.
export async function serve(folder) {
  const server = createServer((request, response) => {
    const path = normalize(decodeURIComponent(new URL(request.url, 'http://x').pathname));
    let file = join(folder, path.endsWith('/') ? `${path}index.html` : path);
    if (!file.startsWith(folder) || !existsSync(file) || !statSync(file).isFile()) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, {'Content-Type': Types[extname(file)] || 'application/octet-stream'});
    createReadStream(file).pipe(response);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {url: `http://127.0.0.1:${server.address().port}/`, close: () => server.close()};
}

// Chromium headless with a profile of its own, removed at close.
export async function launch() {
  const puppeteer = createRequire(join(modules, 'x.js'))('puppeteer-core');
  const profile = mkdtempSync(join(tmpdir(), 'qvu-chromium-'));
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
                '--disable-background-networking', '--disable-component-update', '--disable-sync',
                `--user-data-dir=${profile}`];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({executablePath: chromiumPath(), headless: true, args,
                                          ignoreDefaultArgs: ['--user-data-dir']});
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    rmSync(profile, {recursive: true, force: true});
  };
  return browser;
}

// The screen as the page last drew it: rows of text (code page 437 bytes as
// Latin-1 characters, which the tests compare) and colour bytes.
export async function screenOf(page) {
  const cells = await page.evaluate(() => window.qvuTest.cells());
  if (!cells) return null;
  const rows = [], colours = [];
  for (let row = 0; row < 25; row++) {
    let text = '';
    const attributes = [];
    for (let column = 0; column < 80; column++) {
      const at = (row * 80 + column) * 2;
      text += String.fromCharCode(cells[at]);
      attributes.push(cells[at + 1]);
    }
    rows.push(text);
    colours.push(attributes);
  }
  return {rows, colours, cells};
}

// Waits until row (1-based) shows the text from column (1-based); a
// timeout says what the screen showed.
export async function waitForText(page, row, column, text, timeout = 10000) {
  try {
    await page.waitForFunction((r, c, t) => {
      const cells = window.qvuTest && window.qvuTest.cells();
      if (!cells) return false;
      for (let i = 0; i < t.length; i++) {
        if (cells[((r - 1) * 80 + c - 1 + i) * 2] !== t.charCodeAt(i)) return false;
      }
      return true;
    }, {timeout, polling: 'raf'}, row, column, text);
  } catch (error) {
    const screen = await screenOf(page);
    // A trap in the program (an unwind through a frame ASYNCIFY left out)
    // shows here, not on the screen.
    const errors = page.qvuErrors?.length ? `\nthe page's errors:\n${page.qvuErrors.join('\n')}` : '';
    throw new Error(`no "${text}" at row ${row} column ${column} (${error.message}); the screen:\n` +
                    (screen ? screen.rows.join('\n') : '(none)') + errors);
  }
}

// Opens the site's page in a browser context of its own (its own storage,
// so that no backups are left from another test) and waits for the main
// menu.
export async function openSite(browser, url, viewport = {width: 1000, height: 760}) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  page.once('close', () => context.close().catch(() => {}));
  await page.setViewport({deviceScaleFactor: 1, ...viewport});
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.stack || error.message));
  page.qvuErrors = errors;
  await page.goto(url);
  await waitForText(page, 1, 1, '\xd5');  // the title frame's corner
  await page.focus('#screen');
  return {page, errors};
}
