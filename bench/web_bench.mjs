// The browser build's pacing: one whole run of a puzzle in headless Chromium at pause scale 1,
// timed on the page's clock from the click that starts the search to the last character of
// the echo, against the sum of the pauses the run makes (quillo-check's show length). Prints
// one table row in the layout of scripts/bench.sh and asserts nothing.
// Usage: node bench/web_bench.mjs SITE_DIR PUZZLE_FILE LABEL QUILLO_CHECK
import {execFileSync} from 'node:child_process';
import path from 'node:path';
import {launchBrowser, serveFolders} from '../tests/web/browser.mjs';

const TARGET = 1.01;
const [site, puzzle, label, check] = process.argv.slice(2);
if (!site || !puzzle || !label || !check) {
  console.error('usage: node bench/web_bench.mjs SITE_DIR PUZZLE_FILE LABEL QUILLO_CHECK');
  process.exit(2);
}

const row = (...cells) => {
  const widths = [14, 44, 30, 18];
  console.log(cells.map((c, i) => (i < widths.length ? String(c).padEnd(widths[i]) : c)).join(' '));
};
const figure = 'browser run, scale 1: wall / sum of pauses';

const counted = JSON.parse(execFileSync(check, ['--json', puzzle], {encoding: 'utf8'}).trim());
const server = await serveFolders({'/': path.resolve(site), '/bench/': path.dirname(path.resolve(puzzle))});
const browser = await launchBrowser();
try {
  const page = await browser.newPage();
  await page.setViewport({width: 800, height: 1000, deviceScaleFactor: 1});
  // The page's clock at the release that starts the search, and at every change of the console.
  await page.evaluateOnNewDocument(() => {
    window.quilloBench = {start: null, lastOutput: null};
    document.addEventListener('mouseup', () => {
      if (window.quilloBench.start === null) window.quilloBench.start = performance.now();
    }, true);
    document.addEventListener('DOMContentLoaded', () => {
      new MutationObserver(() => { window.quilloBench.lastOutput = performance.now(); })
          .observe(document.getElementById('console'),
                   {childList: true, characterData: true, subtree: true});
    });
  });
  const name = encodeURIComponent('bench/' + path.basename(puzzle));
  await page.goto(`${server.url}index.html?puzzle=${name}`);
  await page.waitForFunction(
      () => document.getElementById('console').textContent.endsWith('to begin!'), {timeout: 20000});
  await page.click('#board');
  const limit = counted.showMs * 2 + 30000;
  await page.waitForSelector('#again:not([hidden])', {timeout: limit});
  const times = await page.evaluate(() => window.quilloBench);
  const wallMs = times.lastOutput - times.start;
  const ratio = wallMs / counted.showMs;
  row(label, figure,
      `${(wallMs / 1000).toFixed(2)} s / ${(counted.showMs / 1000).toFixed(2)} s = ${ratio.toFixed(4)}`,
      `<= ${TARGET.toFixed(2)}`, ratio <= TARGET ? 'PASS' : 'MISS');
  const version = await browser.version();
  console.log(`${''.padEnd(14)}   ${version}; ${counted.entered} cells entered, ${counted.deadEnds} dead ends`);
} finally {
  await browser.close();
  await server.close();
}
