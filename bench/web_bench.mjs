// The browser build's figures for one puzzle, in headless Chromium, printed as table rows in
// the layout of scripts/bench.sh; it asserts nothing.
// - Pacing: one whole run at pause scale 1, timed on the page's clock from the click that
//   starts the search to the last character of the echo, against the sum of the pauses the run
//   makes (quillo-check's show length); and where the time over the pauses goes, from the
//   figures the page's backend adds up when globalThis.quilloProfile is set.
// - The first board: from the start of the page's navigation to the first board on the canvas,
//   the median of 5 loads, each in a fresh browser context (nothing cached, no worker).
// - With --editor: the editor's check of a 40 x 40 puzzle from quillo-generate (beside
//   QUILLO_CHECK), from a key typed in its grid to the check line's new figures, median of 9.
// - With --panel: only the pacing, with the inspector panel open from before the click.
// Usage: node bench/web_bench.mjs SITE_DIR PUZZLE_FILE LABEL QUILLO_CHECK [--editor] [--panel]
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {launchBrowser, serveFolders} from '../tests/web/browser.mjs';

const TARGET = 1.01;
const FIRST_BOARD_TARGET_MS = 300;
const EDITOR_TARGET_MS = 50;
const [site, puzzle, label, check, ...options] = process.argv.slice(2);
if (!site || !puzzle || !label || !check ||
    options.some(o => o !== '--editor' && o !== '--panel')) {
  console.error('usage: node bench/web_bench.mjs SITE_DIR PUZZLE_FILE LABEL QUILLO_CHECK ' +
                '[--editor] [--panel]');
  process.exit(2);
}

const row = (...cells) => {
  const widths = [14, 44, 30, 18];
  console.log(cells.map((c, i) => (i < widths.length ? String(c).padEnd(widths[i]) : c)).join(' '));
};
const note = text => console.log(`${''.padEnd(14)}   ${text}`);
const median = list => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];
const panel = options.includes('--panel');
const figure = 'browser run, scale 1: wall / sum of pauses';
const runLabel = panel ? label + ', panel' : label;

const counted = JSON.parse(execFileSync(check, ['--json', puzzle], {encoding: 'utf8'}).trim());
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'quillo-web-bench-'));
const server = await serveFolders({'/': path.resolve(site), '/bench/': path.dirname(path.resolve(puzzle)),
                                   '/editor/': scratch});
const browser = await launchBrowser();
const name = encodeURIComponent('bench/' + path.basename(puzzle));
const prompted = page => page.waitForFunction(
    () => document.getElementById('console').textContent.endsWith('to begin!'), {timeout: 20000});

async function pacing() {
  const page = await browser.newPage();
  await page.setViewport({width: 800, height: 1000, deviceScaleFactor: 1});
  // The page's clock at the release that starts the search, and at every change of the console;
  // and the backend's own measures.
  await page.evaluateOnNewDocument(() => {
    window.quilloBench = {start: null, lastOutput: null};
    window.quilloProfile = {};
    document.addEventListener('mouseup', () => {
      if (window.quilloBench.start === null) {
        window.quilloBench.start = performance.now();
        // Only the run's own waits from the click on.
        for (const key of Object.keys(window.quilloProfile)) delete window.quilloProfile[key];
      }
    }, true);
    document.addEventListener('DOMContentLoaded', () => {
      new MutationObserver(() => { window.quilloBench.lastOutput = performance.now(); })
          .observe(document.getElementById('console'),
                   {childList: true, characterData: true, subtree: true});
    });
  });
  await page.goto(`${server.url}index.html?puzzle=${name}`);
  await prompted(page);
  if (panel) {
    await page.click('#explain');
    await page.waitForFunction(
        () => document.getElementById('explain').getAttribute('aria-pressed') === 'true',
        {timeout: 20000});
  }
  await page.click('#board');
  const limit = counted.showMs * 2 + 30000;
  await page.waitForSelector('#again:not([hidden])', {timeout: limit});
  const {times, profile} = await page.evaluate(
      () => ({times: window.quilloBench, profile: window.quilloProfile}));
  await page.close();
  const wallMs = times.lastOutput - times.start;
  const ratio = wallMs / counted.showMs;
  row(runLabel, figure,
      `${(wallMs / 1000).toFixed(2)} s / ${(counted.showMs / 1000).toFixed(2)} s = ${ratio.toFixed(4)}`,
      `<= ${TARGET.toFixed(2)}`, ratio <= TARGET ? 'PASS' : 'MISS');
  note(`${await browser.version()}; ${counted.entered} cells entered, ${counted.deadEnds} dead ends`);
  // Per pause, on average: what lies outside the pauses (after a deadline, until the program
  // goes on) and what lies inside them, for comparison.
  const pauses = profile.lateCount || 0;
  if (pauses > 0) {
    const each = part => (profile[part] || 0) / pauses;
    const ms = value => value.toFixed(3);
    note(`${pauses} pauses, ${ms((wallMs - counted.showMs) / pauses)} ms over each; outside them: ` +
         `deadline to wake-up ${ms(each('late'))}, turn to resume ${ms(each('hop'))}, ` +
         `Asyncify rewind ${ms(each('rewind'))}, program from resume to next wait ` +
         `${ms(each('between'))} ms`);
    note(`within that program time or the pause: canvas upload (putImageData) ${ms(each('present'))}, ` +
         `titles ${ms(each('title'))}, glyph rendering ${ms(each('glyphs'))}, the slider's steps ` +
         `${ms(each('steps'))}, Asyncify unwind ` +
         `${ms(each('unwind'))} ms; timers fired ${ms((profile.timer || 0) / (profile.timerCount || 1))} ms ` +
         `after the time asked for (${profile.timerCount || 0} timers)`);
  }
}

async function firstBoard() {
  const loads = [];
  for (let i = 0; i < 5; i++) {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.setViewport({width: 800, height: 1000, deviceScaleFactor: 1});
    await page.goto(`${server.url}index.html?puzzle=${name}&scale=0`);
    await page.waitForFunction(() => performance.getEntriesByName('quillo-first-board').length > 0,
                               {timeout: 20000, polling: 10});
    loads.push(await page.evaluate(() => performance.getEntriesByName('quillo-first-board')[0].startTime));
    await context.close();
  }
  const ms = median(loads);
  row(label, 'browser: first board, median of 5 loads', `${ms.toFixed(1)} ms`,
      `<= ${FIRST_BOARD_TARGET_MS} ms`, ms <= FIRST_BOARD_TARGET_MS ? 'PASS' : 'MISS');
  note(`loads: ${loads.map(t => t.toFixed(1)).join(', ')} ms, from the start of navigation`);
}

async function editor() {
  const generate = path.join(path.dirname(check), 'quillo-generate');
  fs.writeFileSync(path.join(scratch, 'grid-40x40.txt'), execFileSync(generate, ['40', '40', '--seed', '1']));
  const page = await browser.newPage();
  await page.setViewport({width: 800, height: 1000, deviceScaleFactor: 1});
  await page.goto(`${server.url}index.html?puzzle=editor/grid-40x40.txt&scale=0`);
  await prompted(page);
  await page.click('#edit');
  await page.waitForSelector('#edit-check[data-solvable]', {timeout: 20000});
  // From each key typed in the grid to the check line's change.
  await page.evaluate(() => {
    window.editorTimes = [];
    const line = document.getElementById('edit-check');
    document.getElementById('edit-grid').addEventListener('keydown', () => {
      window.typedAt = performance.now();
    }, true);
    new MutationObserver(() => {
      if (window.typedAt !== undefined) {
        window.editorTimes.push([performance.now() - window.typedAt, Number(line.dataset.checkMs)]);
        window.typedAt = undefined;
      }
    }).observe(line, {childList: true, characterData: true, subtree: true, attributes: true});
  });
  // Typing over the first cells of the second row, I and then a blank, back and forth.
  await page.focus('#edit-grid');
  await page.$eval('#edit-grid', area => {
    const at = area.value.indexOf('\n') + 1;
    area.setSelectionRange(at, at + 1);
  });
  for (let i = 0; i < 9; i++) {
    await page.keyboard.type(i % 2 === 0 ? 'I' : ' ');
    await page.keyboard.down('Shift');
    await page.keyboard.press('ArrowLeft');
    await page.keyboard.up('Shift');
    await page.waitForFunction(n => window.editorTimes.length >= n, {timeout: 5000}, i + 1);
  }
  const times = await page.evaluate(() => window.editorTimes);
  await page.close();
  const typed = median(times.map(t => t[0]));
  const checked = median(times.map(t => t[1]));
  row('40x40 grid', 'browser: editor check, key to check line', `${typed.toFixed(1)} ms`,
      `<= ${EDITOR_TARGET_MS} ms`, typed <= EDITOR_TARGET_MS ? 'PASS' : 'MISS');
  note(`median of ${times.length} keys; the check itself (reader and search) ${checked.toFixed(2)} ms`);
}

try {
  await pacing();
  if (!panel) await firstBoard();
  if (options.includes('--editor')) await editor();
} finally {
  await browser.close();
  await server.close();
  fs.rmSync(scratch, {recursive: true, force: true});
}
