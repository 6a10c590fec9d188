// The site's size as a browser fetches it compressed: every file gzipped
// at level 9, against the goal of 150 KB (150,000 bytes) in all.
import assert from 'node:assert/strict';
import {readdirSync, readFileSync} from 'node:fs';
import {join} from 'node:path';
import {test} from 'node:test';
import {gzipSync} from 'node:zlib';

const site = process.env.QVU_SITE;
const Goal = 150000;

test(`the site gzipped is at most ${Goal} bytes`, () => {
  let total = 0, raw = 0;
  for (const name of readdirSync(site).sort()) {
    const bytes = readFileSync(join(site, name));
    const packed = gzipSync(bytes, {level: 9}).length;
    console.log(`${name.padEnd(20)} ${String(bytes.length).padStart(8)} B  ${String(packed).padStart(7)} B gzipped`);
    total += packed;
    raw += bytes.length;
  }
  console.log(`${'the site'.padEnd(20)} ${String(raw).padStart(8)} B  ${String(total).padStart(7)} B gzipped (goal: at most ${Goal})`);
  assert.ok(total <= Goal, `${total} B gzipped, over the goal of ${Goal}`);
});
