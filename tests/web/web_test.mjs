// The browser build in headless Chromium, driven with puppeteer-core: the page served on
// 127.0.0.1, a run of each kind read off the console pane exactly, the board read off
// screenshots of the canvas, the error dialog, the three ways of choosing a puzzle, and the
// show's controls under the board. Also the kit's own tests, built for the browser, run on the
// page's platform. Also the page's own parts: Start and Enter, links that carry the puzzle, the
// editor against quillo-check (in TOOLS_DIR, with quillo-generate), "Save as GIF" against
// quillo --record (the program in TOOLS_DIR's parent folder), errors that name what failed, and
// axe-core on every state of the page.
// Usage: node web_test.mjs SITE_DIR FIXTURES_DIR KIT_TESTS_DIR TOOLS_DIR
import {after, before, describe, test} from 'node:test';
import assert from 'node:assert/strict';
import {execFileSync, spawnSync} from 'node:child_process';
import fs from 'node:fs';
import zlib from 'node:zlib';
import {createRequire} from 'node:module';
import os from 'node:os';
import path from 'node:path';
import {boardLayoutFaults, countColours, loadPuzzle} from './board_layout.mjs';
import {canvasShot, launchBrowser, serveFolders} from './browser.mjs';

const [site, fixtures, kitTests, tools] = process.argv.slice(2).map(p => path.resolve(p));
if (!site || !fixtures || !kitTests || !tools) {
  console.error('usage: node web_test.mjs SITE_DIR FIXTURES_DIR KIT_TESTS_DIR TOOLS_DIR');
  process.exit(2);
}
// The desktop build's program, whose recordings "Save as GIF" is held to: TOOLS_DIR is its
// build folder's tools/.
const quillo = path.join(path.dirname(tools), 'quillo');
// The source tree, for the bundled puzzles; a scratch folder for files made and saved here.
const repo = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../..');
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'quillo-web-test-'));

const GREETING = 'Welcome to the Quillo puzzle solver.\n';
const PROMPT = 'Click the mouse anywhere to begin!';
const FOUND = 'A solution was found.  Watch!\n\n';
const NO_SOLUTION = 'No solution could be found.\n';
const NUMERALS =
    ' I II III IV V VI VII VIII IX X XI XII XIII XIV XV XVI XVII XVIII XIX XX XXI XXII XXIII ' +
    'XXIV XXV XXVI XXVII XXVIII XXIX XXX XXXI XXXII XXXIII XXXIV XXXV XXXVI XXXVII XXXVIII ' +
    'XXXIX XL ';
const SOLVED_RUN = GREETING + PROMPT + '\n' + FOUND + NUMERALS + '\n';

// Bounds on every wait; generous, they only decide when a stuck run counts as hung.
const CASE_LIMIT = 60000;
const STARTUP = 15000;   // page load to the prompt
const QUICK_RUN = 30000; // a whole run with no pauses

let server;
let browser;

before(async () => {
  server = await serveFolders({'/': site, '/fixtures/': fixtures, '/kit-tests/': kitTests});
  browser = await launchBrowser();
});

after(async () => {
  if (browser) await browser.close();
  if (server) await server.close();
  fs.rmSync(scratch, {recursive: true, force: true});
});

async function openPage(query, deviceScaleFactor = 1, height = 1000) {
  return openUrl(server.url + 'index.html' + query, deviceScaleFactor, height);
}

async function openUrl(url, deviceScaleFactor = 1, height = 1000) {
  const page = await browser.newPage();
  await page.setViewport({width: 800, height, deviceScaleFactor});
  const problems = [];
  page.on('pageerror', e => problems.push(String(e)));
  page.on('console', m => { if (m.type() === 'error') problems.push(m.text()); });
  page.problems = problems;
  await page.goto(url);
  return page;
}

const sleep = ms => new Promise(r => setTimeout(r, ms));
const consoleText = page => page.$eval('#console', e => e.textContent);
const errorText = page =>
    page.$$eval('#console .error', spans => spans.map(s => s.textContent).join(''));

async function waitForConsole(page, text, timeout) {
  try {
    await page.waitForFunction(t => document.getElementById('console').textContent === t,
                               {timeout, polling: 20}, text);
  } catch (e) {
    assert.fail(`the console never read ${JSON.stringify(text)}; it reads ` +
                JSON.stringify(await consoleText(page)));
  }
}

async function waitForConsoleStart(page, text, timeout) {
  await page.waitForFunction(t => document.getElementById('console').textContent.startsWith(t),
                             {timeout, polling: 10}, text);
}

// Waits for a new run of the named puzzle to reach its click wait.
async function waitForRun(page, name) {
  await page.waitForFunction((n, t) => document.getElementById('board').dataset.puzzle === n &&
                                       document.getElementById('console').textContent === t,
                             {timeout: STARTUP, polling: 20}, name, GREETING + PROMPT);
}

async function waitForRunEnd(page, timeout) {
  await page.waitForSelector('#again:not([hidden])', {timeout});
}

async function clickBoard(page) {
  await page.click('#board');
}

const fixture = name => path.join(fixtures, name);

// quillo-check's facts about a puzzle file; its exit status says only whether it can be solved.
function quilloCheck(file) {
  const result = spawnSync(path.join(tools, 'quillo-check'), ['--json', file], {encoding: 'utf8'});
  assert.ok(result.status === 0 || result.status === 1, result.stderr);
  return JSON.parse(result.stdout);
}

// No run has started: nothing on the board, no program text on the console.
async function nothingRuns(page) {
  await sleep(300);
  assert.equal(await page.$eval('#board', b => b.dataset.puzzle), undefined);
  assert.ok(!(await consoleText(page)).includes(GREETING));
  assert.equal(await page.$eval('#start', b => b.disabled), true);
}

// A new folder that the page's downloads are saved into.
let downloads = 0;
async function downloadFolder(page) {
  const folder = path.join(scratch, 'downloads-' + (++downloads));
  fs.mkdirSync(folder);
  const session = await page.createCDPSession();
  await session.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: folder});
  return folder;
}

// The one file saved into folder: {name, bytes}. The browser may show the file under its own
// name before it has written it: it is taken once it holds bytes and has stopped growing. (No
// file saved here is empty.)
async function savedFile(folder) {
  let seen = -1;
  for (let waited = 0; waited < 10000; waited += 50) {
    const files = fs.readdirSync(folder).filter(f => !f.endsWith('.crdownload'));
    if (files.length === 1) {
      const bytes = fs.readFileSync(path.join(folder, files[0]));
      if (bytes.length > 0 && bytes.length === seen) return {name: files[0], bytes};
      seen = bytes.length;
    }
    await sleep(50);
  }
  assert.fail('nothing was downloaded');
}

// Clicks the selector and returns the bytes of the file the browser saves.
async function download(page, selector) {
  const folder = await downloadFolder(page);
  await page.click(selector);
  return (await savedFile(folder)).bytes;
}

// What quillo --record makes of puzzleFile as the page's recorder runs it: from a folder of its
// own that holds the puzzle under the name the page gives it, with the zoom at 1 and the pauses
// as they are. {status, stderr, gif} (gif null when the program made none).
function desktopRecording(puzzleFile, name, explain) {
  const folder = fs.mkdtempSync(path.join(scratch, 'record-'));
  fs.copyFileSync(puzzleFile, path.join(folder, name));
  const gifName = name.replace(/\.txt$/, '') + '.gif';
  const env = {...process.env, QUILLO_ZOOM: '1'};
  delete env.QUILLO_PAUSE_SCALE;
  delete env.QUILLO_HOLD_AT_STEP;
  const args = ['--record', gifName, ...(explain ? ['--explain'] : []), '--', name];
  const result = spawnSync(quillo, args, {cwd: folder, env, encoding: 'utf8',
                                          stdio: ['ignore', 'ignore', 'pipe']});
  const gif = path.join(folder, gifName);
  return {status: result.status, stderr: result.stderr,
          gif: fs.existsSync(gif) ? fs.readFileSync(gif) : null};
}

const axeSource = createRequire(import.meta.url).resolve('axe-core/axe.min.js');

// axe-core's findings on the whole page, as "rule: element" lines.
async function accessibilityFaults(page) {
  if (!(await page.evaluate(() => typeof window.axe === 'object'))) {
    await page.addScriptTag({path: axeSource});
  }
  const violations = await page.evaluate(async () => {
    const results = await window.axe.run(document);
    return results.violations.map(v => v.id + ': ' + v.nodes.map(n => n.target.join(' ')).join(', '));
  });
  return violations.join('\n');
}

const statusText = page => page.$eval('#status', e => e.textContent);

// Waits for the status line, which shows the title, to match.
async function waitForStatus(page, pattern, timeout = STARTUP) {
  try {
    await page.waitForFunction(p => new RegExp(p).test(document.getElementById('status').textContent),
                               {timeout, polling: 10}, pattern.source);
  } catch (e) {
    assert.fail(`the status line never matched ${pattern}; it reads ` +
                JSON.stringify(await statusText(page)));
  }
}

// The step the status line names, and the steps so far: "... - step 12 of 40 so far - ...".
async function namedStep(page) {
  const match = / - step (\d+) of (\d+) so far/.exec(await statusText(page));
  return match ? [Number(match[1]), Number(match[2])] : null;
}

const samePicture = (a, b) => a.width === b.width && a.height === b.height && a.data.equals(b.data);

describe('the page in headless Chromium', {timeout: CASE_LIMIT * 36}, () => {
  test('the board at the click wait is laid out as on the desktop', {timeout: CASE_LIMIT},
       async () => {
    const page = await openPage('?puzzle=fixtures/solvable-7x5.txt&scale=0');
    await waitForConsole(page, GREETING + PROMPT, STARTUP);
    const shot = await canvasShot(page);
    assert.equal(boardLayoutFaults(shot, loadPuzzle(fixture('solvable-7x5.txt'))), '');
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  test('on a screen of twice the pixel density the board is drawn at twice the resolution',
       {timeout: CASE_LIMIT}, async () => {
    const page = await openPage('?puzzle=fixtures/solvable-7x5.txt&scale=0', 2);
    await waitForConsole(page, GREETING + PROMPT, STARTUP);
    const size = await page.$eval('#board', c => [c.width, c.height, c.clientWidth, c.clientHeight]);
    assert.deepEqual(size, [1008, 1008, 504, 504]);
    const shot = await canvasShot(page);
    assert.equal(boardLayoutFaults(shot, loadPuzzle(fixture('solvable-7x5.txt')), 2), '');
    // A click anywhere on the board still starts the search.
    await clickBoard(page);
    await waitForRunEnd(page, QUICK_RUN);
    assert.equal(await consoleText(page), SOLVED_RUN);
    await page.close();
  });

  test('the kit\'s tests pass on the browser\'s platform', {timeout: CASE_LIMIT}, async () => {
    const page = await browser.newPage();
    await page.setViewport({width: 800, height: 600, deviceScaleFactor: 1});
    await page.goto(server.url + 'kit-tests/index.html');
    await page.waitForSelector('body[data-status]', {timeout: CASE_LIMIT - 5000});
    const status = await page.$eval('body', b => b.dataset.status);
    const output = await consoleText(page);
    assert.equal(status, '0', output);
    assert.match(output, /\[  PASSED  \] \d+ tests?\./);
    await page.close();
  });

  test('the program is under 1 MB', () => {
    const bytes = ['quillo.js', 'quillo.wasm']
                      .map(f => fs.statSync(path.join(site, f)).size)
                      .reduce((a, b) => a + b);
    assert.ok(bytes < 1000000, `quillo.js and quillo.wasm hold ${bytes} bytes`);
  });

  test('a solvable puzzle: the whole story on the console, then "Run again"',
       {timeout: CASE_LIMIT}, async () => {
    const page = await openPage('?puzzle=fixtures/solvable-7x5.txt&scale=0');
    await waitForConsole(page, GREETING + PROMPT, STARTUP);
    // Nothing but a click starts the search: not the pointer's motion, nor keys.
    await page.mouse.move(100, 100);
    await page.mouse.move(300, 420);
    for (const key of ['a', 'Enter', 'Space', 'ArrowRight']) await page.keyboard.press(key);
    await new Promise(r => setTimeout(r, 300));
    assert.equal(await consoleText(page), GREETING + PROMPT);
    await clickBoard(page);
    await waitForRunEnd(page, QUICK_RUN);
    assert.equal(await consoleText(page), SOLVED_RUN);
    assert.equal(await errorText(page), '');
    assert.equal(await page.$eval('#board', c => c.dataset.status), '0');
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  test('the Start button, and Enter on the focused board, start the run as a click does',
       {timeout: CASE_LIMIT}, async () => {
    const page = await openPage('?puzzle=fixtures/no-solution-7x5.txt&scale=0');
    const starts = [
      ['the Start button', async () => page.click('#start')],
      ['Enter on the board', async () => { await page.focus('#board'); await page.keyboard.press('Enter'); }],
      ['Tab to the board, then Enter', async () => {
        // From the top of the page the board is reached by the keyboard alone.
        await page.focus('#file');
        let focused = '';
        for (let i = 0; i < 5 && focused !== 'board'; i++) {
          await page.keyboard.press('Tab');
          focused = await page.evaluate(() => document.activeElement.id);
        }
        assert.equal(focused, 'board');
        await page.keyboard.press('Enter');
      }],
    ];
    for (const [how, start] of starts) {
      await waitForConsole(page, GREETING + PROMPT, STARTUP);
      assert.equal(await page.$eval('#start', b => b.disabled), false, how);
      // Enter with the focus elsewhere on the page starts nothing.
      await page.evaluate(() => document.activeElement.blur());
      await page.keyboard.press('Enter');
      await sleep(200);
      assert.equal(await consoleText(page), GREETING + PROMPT, how);
      await start();
      await waitForRunEnd(page, QUICK_RUN);
      assert.equal(await consoleText(page), GREETING + PROMPT + '\n' + NO_SOLUTION, how);
      assert.equal(await page.$eval('#start', b => b.disabled), true, how);
      await page.click('#again');
    }
    // Start stands on the toolbar's line, just before the show's buttons.
    const [start, controls] = await page.evaluate(() =>
        ['start', 'controls'].map(id => document.getElementById(id).getBoundingClientRect().toJSON()));
    assert.ok(start.right <= controls.left && Math.abs(start.top - controls.top) < 2 &&
              controls.left - start.right < 16, JSON.stringify({start, controls}));
    const name = await page.$eval('#board', b => [b.tabIndex, b.getAttribute('aria-label')]);
    assert.equal(name[0], 0);
    assert.ok(name[1] && name[1].length > 0);
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  test('at 320 and 390 px wide the whole board and console fit, and a tap starts the run',
       {timeout: CASE_LIMIT}, async () => {
    for (const width of [320, 390]) {
      const page = await browser.newPage();
      await page.setViewport({width, height: 800, deviceScaleFactor: 2, isMobile: true, hasTouch: true});
      await page.goto(server.url + 'index.html?puzzle=fixtures/solvable-7x5.txt&scale=0');
      await waitForConsole(page, GREETING + PROMPT, STARTUP);
      const fit = await page.evaluate(() => {
        const box = id => document.getElementById(id).getBoundingClientRect();
        const board = document.getElementById('board');
        return {scrollWidth: document.documentElement.scrollWidth, inner: window.innerWidth,
                board: box('board').toJSON(), console: box('console').toJSON(),
                show: box('show').toJSON(),
                buttons: [...document.querySelectorAll('#show button')].map(b => ({
                  id: b.id, box: b.getBoundingClientRect().toJSON()})),
                editor: (document.getElementById('edit').click(), box('editor').toJSON()),
                pixels: [board.width, board.height]};
      });
      assert.ok(fit.scrollWidth <= width, `${width} px: the page is ${fit.scrollWidth} px wide`);
      for (const part of ['board', 'console', 'show', 'editor']) {
        assert.ok(fit[part].left >= 0 && fit[part].right <= width,
                  `${width} px: the ${part} spans ${fit[part].left} to ${fit[part].right}`);
      }
      // Start and the show's buttons wrap rather than run off the page.
      assert.equal(fit.buttons.length, 8);
      for (const {id, box} of fit.buttons) {
        assert.ok(box.left >= 0 && box.right <= width && box.width > 0,
                  `${width} px: #${id} spans ${box.left} to ${box.right}`);
      }
      // Square, scaled by its size on the page alone: the drawing keeps its resolution.
      assert.ok(Math.abs(fit.board.width - fit.board.height) < 1, JSON.stringify(fit.board));
      assert.ok(fit.board.width < width && fit.board.width > width - 40, JSON.stringify(fit.board));
      assert.deepEqual(fit.pixels, [1008, 1008]);
      await page.evaluate(() => document.getElementById('edit').click());
      const box = await page.$eval('#board', b => b.getBoundingClientRect().toJSON());
      await page.touchscreen.tap(box.left + box.width * 0.9, box.top + box.height * 0.9);
      await waitForRunEnd(page, QUICK_RUN);
      assert.equal(await consoleText(page), SOLVED_RUN);
      assert.deepEqual(await page.evaluate(() => document.documentElement.scrollWidth <= innerWidth), true);
      await page.close();
    }
  });

  test('at 320 and 1280 px every control is at least 24 px square, nothing overflows sideways, ' +
       'the link line waits for Copy link, the console breaks at blanks and a run ends with ' +
       'the focus on a control', {timeout: CASE_LIMIT * 2}, async () => {
    for (const width of [320, 1280]) {
      const page = await browser.newPage();
      await page.setViewport({width, height: 900, isMobile: width < 400, hasTouch: width < 400});
      page.problems = [];
      page.on('pageerror', e => page.problems.push(String(e)));
      await page.goto(server.url + 'index.html?puzzle=fixtures/solvable-7x5.txt&scale=0.1');
      await waitForConsole(page, GREETING + PROMPT, STARTUP);
      // Every control the page shows, the editor's included, as laid out.
      const controls = () => page.evaluate(() => [...document.querySelectorAll(
          'button, input, select, textarea, [tabindex]')].filter(e => e.getClientRects().length > 0)
          .map(e => {
            const box = e.getBoundingClientRect();
            return {id: e.id || e.tagName, width: box.width, height: box.height,
                    left: box.left, right: box.right};
          }));
      // Before Copy link the link line is neither shown nor a Tab stop.
      const tabStops = await page.evaluate(() => {
        const stops = [];
        for (const e of document.querySelectorAll('button, input, select, textarea, [tabindex]')) {
          e.focus();
          if (document.activeElement === e) stops.push(e.id);
        }
        return stops;
      });
      assert.ok(!tabStops.includes('link'), `${width} px: the link field is a Tab stop`);
      assert.equal(await page.$eval('#link-line', e => e.getClientRects().length), 0,
                   `${width} px: the link line shows before Copy link`);
      await page.click('#edit');
      await page.waitForSelector('#edit-check[data-solvable]', {timeout: STARTUP});
      await page.click('#copy-link');
      await page.waitForSelector('#link-line:not([hidden])', {timeout: STARTUP});
      assert.ok((await page.$eval('#link-line', e => e.getBoundingClientRect().height)) > 0);
      const shown = await controls();
      assert.ok(shown.some(c => c.id === 'link') && shown.some(c => c.id === 'edit-cols'),
                JSON.stringify(shown.map(c => c.id)));
      for (const c of shown) {
        assert.ok(c.width >= 24 && c.height >= 24,
                  `${width} px: #${c.id} is ${c.width} x ${c.height} px`);
        assert.ok(c.left >= 0 && c.right <= width, `${width} px: #${c.id} spans ${c.left} to ${c.right}`);
      }
      assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= innerWidth),
                `${width} px: the page scrolls sideways`);
      await page.click('#edit');

      // A run paused and resumed with the toolbar: its button has the focus when the run ends
      // and is disabled, and the focus goes to a live control, not to the page's body.
      await clickBoard(page);
      await waitForConsoleStart(page, GREETING + PROMPT + '\n', QUICK_RUN);
      await page.click('#pause');
      await waitForStatus(page, /paused$/);
      await page.click('#pause');
      assert.equal(await page.evaluate(() => document.activeElement.id), 'pause');
      await waitForRunEnd(page, QUICK_RUN);
      assert.equal(await consoleText(page), SOLVED_RUN);
      const focused = await page.evaluate(() => {
        const e = document.activeElement;
        return {id: e.id, tag: e.tagName, disabled: !!e.disabled, shown: e.getClientRects().length > 0};
      });
      assert.ok(focused.tag !== 'BODY' && !focused.disabled && focused.shown, JSON.stringify(focused));
      // The console's lines break only at blanks: no numeral is cut in two.
      const cuts = await page.$eval('#console', pane => {
        const found = [];
        const walker = document.createTreeWalker(pane, NodeFilter.SHOW_TEXT);
        const range = document.createRange();
        let top = null;
        let before = '';
        for (let node = walker.nextNode(); node; node = walker.nextNode()) {
          for (let i = 0; i < node.length; i++) {
            range.setStart(node, i);
            range.setEnd(node, i + 1);
            const box = range.getClientRects()[0];
            const ch = node.data[i];
            if (box && ch !== '\n') {
              if (top !== null && box.top > top + 1 && before !== ' ' && before !== '\n') {
                found.push(node.data.slice(Math.max(0, i - 6), i) + '|' + node.data.slice(i, i + 6));
              }
              top = box.top;
            }
            before = ch;
          }
        }
        return found;
      });
      assert.deepEqual(cuts, [], `${width} px: lines broken inside a word`);
      assert.deepEqual(page.problems, []);
      await page.close();
    }
  });

  test('the editor refuses a grid too large to edit, saying the largest it takes',
       {timeout: CASE_LIMIT}, async () => {
    const page = await openPage('?puzzle=fixtures/solvable-7x5.txt&scale=0');
    await waitForConsole(page, GREETING + PROMPT, STARTUP);
    await page.click('#edit');
    await page.waitForSelector('#edit-check[data-solvable]', {timeout: STARTUP});
    const type = (id, value) => page.evaluate((i, v) => {
      const field = document.getElementById(i);
      field.value = v;
      field.dispatchEvent(new Event('input', {bubbles: true}));
    }, id, value);
    const line = () => page.$eval('#edit-check', e => e.textContent);
    for (const [cols, rows, expected] of [
      ['100000', '100000', 'Too large to edit: 100,000 x 100,000 is 10,000,000,000 cells; the ' +
                           'editor takes at most 1,000,000 cells (1,000 x 1,000)'],
      ['1001', '1000', 'Too large to edit: 1,001 x 1,000 is 1,001,000 cells; the editor takes ' +
                       'at most 1,000,000 cells (1,000 x 1,000)'],
    ]) {
      await type('edit-cols', cols);
      await type('edit-rows', rows);
      assert.equal(await line(), expected);
      assert.deepEqual(await page.$$eval('#edit-run, #edit-download', b => b.map(e => e.disabled)),
                       [true, true]);
    }
    // Back within the limit the check line is live again.
    await type('edit-cols', '7');
    await type('edit-rows', '5');
    assert.match(await line(), /^7 x 5: solvable, /);
    assert.deepEqual(await page.$$eval('#edit-run, #edit-download', b => b.map(e => e.disabled)),
                     [false, false]);
    // The largest it takes is checked as any other: the short lines are filled out with blanks.
    await type('edit-cols', '1000');
    await type('edit-rows', '1000');
    assert.match(await line(), /^1000 x 1000: /);
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  test('docs/browser.md gives the bundled puzzle\'s link length',
       {timeout: CASE_LIMIT}, async () => {
    const doc = fs.readFileSync(path.join(repo, 'docs/browser.md'), 'utf8').replace(/\s+/g, ' ');
    const length = /so the bundled puzzle is `#p=(\d)\.` followed by (\d+) characters/.exec(doc);
    assert.ok(length, 'docs/browser.md no longer states the link\'s length as this test reads it');
    const page = await openPage('?scale=0');
    await waitForConsole(page, GREETING + PROMPT, STARTUP);
    await page.click('#copy-link');
    await page.waitForSelector('#link-line:not([hidden])', {timeout: STARTUP});
    const link = await page.$eval('#link', f => f.value);
    const data = link.slice(link.indexOf('#p=') + 3);
    assert.equal(data.slice(0, 2), length[1] + '.');
    assert.equal(data.length - 2, Number(length[2]), link);
    await page.close();
  });

  test('50 runs in a row leave the heap and the renderer\'s memory as after the first',
       {timeout: CASE_LIMIT * 3}, async () => {
    const page = await openPage('?puzzle=fixtures/solvable-7x5.txt&scale=0');
    const session = await page.createCDPSession();
    const browserSession = await browser.target().createCDPSession();
    await session.send('Performance.enable');
    const renderers = async () => (await browserSession.send('SystemInfo.getProcessInfo'))
                                        .processInfo.filter(p => p.type === 'renderer');
    const before = await renderers();
    const heap = async () => {
      await session.send('HeapProfiler.collectGarbage');
      const {metrics} = await session.send('Performance.getMetrics');
      return metrics.find(m => m.name === 'JSHeapUsedSize').value;
    };
    const resident = pid => Number(/VmRSS:\s+(\d+)/.exec(
                                 fs.readFileSync(`/proc/${pid}/status`, 'utf8'))[1]) * 1024;
    let pid = null;
    let first = null;
    for (let run = 1; run <= 50; run++) {
      await waitForConsole(page, GREETING + PROMPT, STARTUP);
      await clickBoard(page);
      await waitForRunEnd(page, QUICK_RUN);
      assert.equal(await consoleText(page), SOLVED_RUN, `run ${run}`);
      if (run === 1) {
        // The page's renderer is the one that has been at work since.
        const after = await renderers();
        const worked = after.map(p => [p.id, p.cpuTime - ((before.find(b => b.id === p.id) || {}).cpuTime || 0)]);
        worked.sort((a, b) => b[1] - a[1]);
        pid = worked[0][0];
        await heap();
        first = {heap: await heap(), resident: resident(pid)};
      }
      if (run % 10 === 0) console.log(`# after run ${run}: renderer ${(resident(pid) / 1048576).toFixed(1)} MB, heap ${((await heap()) / 1048576).toFixed(2)} MB`);
      await page.click('#again');
    }
    await waitForConsole(page, GREETING + PROMPT, STARTUP);
    await heap();
    const last = {heap: await heap(), resident: resident(pid)};
    const mb = bytes => (bytes / 1048576).toFixed(1) + ' MB';
    const report = `heap ${mb(first.heap)} then ${mb(last.heap)}, ` +
                   `renderer ${mb(first.resident)} then ${mb(last.resident)}`;
    console.log('# 50 runs: ' + report);
    assert.ok(last.heap - first.heap < 1048576, report);
    assert.ok(last.resident - first.resident < 10 * 1048576, report);
    await page.close();
  });

  test('axe-core finds no violation in any state of the page', {timeout: CASE_LIMIT * 2},
       async () => {
    const audit = async (page, state) => assert.equal(await accessibilityFaults(page), '', state);
    const page = await openPage('?puzzle=fixtures/solvable-7x5.txt&scale=0.2');
    await audit(page, 'loading');
    await waitForConsole(page, GREETING + PROMPT, STARTUP);
    await audit(page, 'at the click wait');
    await page.click('#edit');
    await page.waitForSelector('#edit-check[data-solvable]', {timeout: STARTUP});
    await audit(page, 'with the editor open');
    await page.click('#edit-pick');
    await audit(page, 'choosing the start cell');
    await page.click('#edit-pick');
    await page.click('#edit');
    await page.click('#copy-link');
    await page.waitForSelector('#link-line:not([hidden])', {timeout: STARTUP});
    await audit(page, 'with the link shown');
    await clickBoard(page);
    await waitForConsoleStart(page, GREETING + PROMPT + '\n', QUICK_RUN);
    await audit(page, 'during the run');
    await page.click('#pause');
    await waitForStatus(page, /paused$/);
    await page.waitForFunction(() => !document.getElementById('timeline').disabled,
                               {timeout: STARTUP, polling: 10});
    await page.click('#step-back');
    await page.click('#faster');
    await waitForStatus(page, /, 2x speed - paused$/);
    await audit(page, 'paused, stepped back on the toolbar');
    await page.click('#pause');
    await waitForRunEnd(page, QUICK_RUN);
    await audit(page, 'after the run');
    await page.close();
    const failing = await openPage('?puzzle=fixtures/negative-rows.txt&scale=0');
    await failing.waitForSelector('#error[open]', {timeout: STARTUP});
    await audit(failing, 'with the error dialog');
    await failing.close();
    const refused = await openPage('#p=2.abcd');
    await refused.waitForSelector('#console .error', {timeout: STARTUP});
    await audit(refused, 'with a refused link');
    await refused.close();
    const narrow = await browser.newPage();
    await narrow.setViewport({width: 320, height: 700, isMobile: true, hasTouch: true});
    await narrow.goto(server.url + 'index.html?scale=0');
    await waitForConsole(narrow, GREETING + PROMPT, STARTUP);
    await narrow.click('#edit');
    await audit(narrow, 'at 320 px with the editor open');
    await narrow.close();
  });

  test('installed once, the page runs with the network switched off', {timeout: CASE_LIMIT},
       async () => {
    // A server of its own, which is then shut down: nothing can come from the network.
    const own = await serveFolders({'/': site});
    const context = await browser.createBrowserContext();
    try {
      const page = await context.newPage();
      await page.setViewport({width: 800, height: 1000});
      await page.goto(own.url + 'index.html?scale=0');
      await waitForConsole(page, GREETING + PROMPT, STARTUP);
      const manifest = await page.$eval('link[rel=manifest]', l => l.href);
      assert.match(manifest, /manifest\.webmanifest$/);
      await page.evaluate(() => navigator.serviceWorker.ready.then(() => true));
      await page.reload();
      await page.waitForFunction(() => navigator.serviceWorker.controller !== null, {timeout: STARTUP});
      await waitForConsole(page, GREETING + PROMPT, STARTUP);
      await own.close();
      await page.setOfflineMode(true);
      await page.reload();
      await waitForConsole(page, GREETING + PROMPT, STARTUP);
      await clickBoard(page);
      await waitForRunEnd(page, QUICK_RUN);
      assert.equal(await consoleText(page), SOLVED_RUN);
      // The editor's check is there too.
      await page.click('#edit');
      await page.waitForSelector('#edit-check[data-solvable="yes"]', {timeout: STARTUP});
      await page.close();
    } finally {
      await context.close();
      await own.close().catch(() => {});
    }
  });

  test('an unsolvable puzzle is reported', {timeout: CASE_LIMIT}, async () => {
    const page = await openPage('?puzzle=fixtures/no-solution-7x5.txt&scale=0');
    await waitForConsole(page, GREETING + PROMPT, STARTUP);
    await clickBoard(page);
    await waitForRunEnd(page, QUICK_RUN);
    assert.equal(await consoleText(page), GREETING + PROMPT + '\n' + NO_SOLUTION);
    assert.equal(await errorText(page), '');
    await page.close();
  });

  test('a negative size: the error line, marked, then the "Error!" dialog until OK',
       {timeout: CASE_LIMIT}, async () => {
    const page = await openPage('?puzzle=fixtures/negative-rows.txt&scale=0');
    const message = 'Error: Attempt to resize grid to invalid size (-3, 5)';
    await page.waitForSelector('#error[open]', {timeout: STARTUP});
    assert.equal(await consoleText(page), GREETING + message + '\n');
    assert.equal(await errorText(page), message + '\n');
    assert.equal(await page.$eval('#error [data-caption]', e => e.textContent), 'Error!');
    assert.equal(await page.$eval('#error [data-message]', e => e.textContent), message);
    // The run waits on the dialog, as the desktop waits on its box.
    assert.equal(await page.$eval('#again', e => e.hidden), true);
    await page.click('#error button');
    await waitForRunEnd(page, STARTUP);
    assert.equal(await page.$eval('#error', e => e.open), false);
    assert.equal(await consoleText(page), GREETING + message + '\n');
    await page.close();
  });

  test('the search\'s colours, then the playback\'s, are seen on the canvas',
       {timeout: CASE_LIMIT}, async () => {
    const page = await openPage('?puzzle=fixtures/solvable-7x5.txt&scale=1');
    await waitForConsole(page, GREETING + PROMPT, STARTUP);
    await clickBoard(page);
    // The second after the search found its walk shows that walk; then the board is redrawn
    // clean and the playback flashes one cell at a time.
    const found = GREETING + PROMPT + '\n' + FOUND;
    await waitForConsoleStart(page, found, QUICK_RUN);
    const searched = countColours(await canvasShot(page), ['#2222aa', '#ccccff', '#44aa44']);
    assert.ok(searched['#2222aa'] > 0 && searched['#ccccff'] > 0, JSON.stringify(searched));
    assert.equal(searched['#44aa44'], 0);
    await waitForConsoleStart(page, found + NUMERALS.slice(0, 3), QUICK_RUN);
    const played = countColours(await canvasShot(page), ['#44aa44', '#2222aa', '#ccccff']);
    assert.ok(played['#44aa44'] > 0, JSON.stringify(played));
    assert.equal(played['#2222aa'] + played['#ccccff'], 0, JSON.stringify(played));
    await page.close();
  });

  test('Space pauses the playback and resumes it, without scrolling the page; the title says so',
       {timeout: CASE_LIMIT}, async () => {
    // A viewport shorter than the page, so that a Space the page took would scroll it.
    const page = await openPage('?puzzle=fixtures/solvable-7x5.txt&scale=0.5', 1, 500);
    await waitForConsole(page, GREETING + PROMPT, STARTUP);
    // The list, focused before the click, does not keep the keys from the run.
    await page.focus('#puzzle');
    await clickBoard(page);
    await waitForConsoleStart(page, GREETING + PROMPT + '\n' + FOUND + NUMERALS.slice(0, 3),
                              QUICK_RUN);
    // From the top, where the growing console does not move the page either.
    const top = () => page.evaluate(() => { window.scrollTo(0, 0); return window.scrollY; });
    assert.equal(await top(), 0);
    await page.keyboard.press('Space');
    // The step under way when the key came ends its pause only once resumed; allow the key its
    // way to the program, then the echo must stand still.
    await sleep(300);
    const paused = await consoleText(page);
    assert.ok(paused.length < SOLVED_RUN.length, 'the playback ended before the key');
    await sleep(1000);
    assert.equal(await consoleText(page), paused, 'the echo went on while paused');
    const title = await page.title();
    assert.ok(title.startsWith('Quillo - playing back - step ') && title.endsWith(', paused'),
              title);
    assert.equal(await page.evaluate(() => window.scrollY), 0, 'Space scrolled the page');

    await page.keyboard.press('Space');
    try {
      await page.waitForFunction(n => document.getElementById('console').textContent.length > n,
                                 {timeout: 5000, polling: 20}, paused.length + 2);
    } catch (e) {
      assert.fail('the echo did not go on after the second Space');
    }
    await waitForRunEnd(page, QUICK_RUN);
    assert.equal(await consoleText(page), SOLVED_RUN);
    assert.equal(await page.$eval('#board', c => c.dataset.status), '0');
    // Once the run is over, Space is the page's own again.
    assert.equal(await top(), 0);
    await page.keyboard.press('Space');
    try {
      await page.waitForFunction(() => window.scrollY > 0, {timeout: 5000, polling: 20});
    } catch (e) {
      assert.fail('Space did not scroll the page once the run was over');
    }
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  test('q, and Escape, during the search end the run as closing the window does',
       {timeout: CASE_LIMIT}, async () => {
    // At the normal pace this search goes on for many seconds before it gives up.
    const page = await openPage('?puzzle=fixtures/no-solution-7x5.txt&scale=1');
    for (const key of ['q', 'Escape']) {
      await waitForConsole(page, GREETING + PROMPT, STARTUP);
      assert.equal(await page.title(), 'Quillo - waiting for a click');
      await clickBoard(page);
      await page.waitForFunction(() => document.title.startsWith('Quillo - searching - walk '),
                                 {timeout: STARTUP, polling: 20});
      assert.match(await page.title(),
                   /^Quillo - searching - walk \d+\/183, \d+ cells? entered, \d+ dead ends?$/);
      await page.keyboard.press(key);
      await waitForRunEnd(page, STARTUP);
      assert.equal(await consoleText(page), GREETING + PROMPT + '\n', key);
      assert.equal(await errorText(page), '');
      assert.equal(await page.$eval('#board', c => c.dataset.status), '0');
      // The window is gone: the page is named as itself again.
      assert.equal(await page.title(), 'Quillo');
      if (key === 'q') await page.click('#again');
    }
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  test('the page answers while the program pauses', {timeout: CASE_LIMIT}, async () => {
    // Each search step pauses 20 s here; a page held by the pause would answer only after it.
    const page = await openPage('?puzzle=fixtures/solvable-7x5.txt&scale=1000');
    await waitForConsole(page, GREETING + PROMPT, STARTUP);
    await clickBoard(page);
    await waitForConsole(page, GREETING + PROMPT + '\n', STARTUP);
    for (let i = 0; i < 5; i++) {
      const start = Date.now();
      await page.evaluate(() => new Promise(r => setTimeout(r, 10)));
      assert.ok(Date.now() - start < 5000, `the page took ${Date.now() - start} ms to answer`);
    }
    await page.close();
  });

  test('choosing another puzzle during a pause ends the search at once', {timeout: CASE_LIMIT},
       async () => {
    // Each search step pauses 20 s, longer than the new run is given to start: only the close
    // path can end the pause in time.
    const page = await openPage('?puzzle=fixtures/solvable-7x5.txt&scale=1000');
    await waitForConsole(page, GREETING + PROMPT, STARTUP);
    await clickBoard(page);
    await waitForConsole(page, GREETING + PROMPT + '\n', STARTUP);
    await page.select('#puzzle', 'puzzles/no-solution.txt');
    await waitForRun(page, 'puzzles/no-solution.txt');
    assert.equal(await errorText(page), '');
    await page.close();
  });

  test('without ?puzzle= the bundled quillo-puzzle.txt runs', {timeout: CASE_LIMIT}, async () => {
    const page = await openPage('?scale=0');
    await waitForConsole(page, GREETING + PROMPT, STARTUP);
    assert.equal(await page.$eval('#puzzle', s => s.value), 'quillo-puzzle.txt');
    await clickBoard(page);
    await waitForRunEnd(page, QUICK_RUN);
    assert.equal(await consoleText(page), SOLVED_RUN);
    // "Run again" starts the same puzzle afresh.
    await page.click('#again');
    await waitForConsole(page, GREETING + PROMPT, STARTUP);
    assert.equal(await page.$eval('#again', e => e.hidden), true);
    await page.close();
  });

  test('a puzzle picked from the disk replaces the run in progress', {timeout: CASE_LIMIT},
       async () => {
    const page = await openPage('?scale=0');
    await waitForConsole(page, GREETING + PROMPT, STARTUP);
    const picker = await page.$('#file');
    await picker.uploadFile(fixture('no-solution-7x5.txt'));
    await waitForRun(page, 'no-solution-7x5.txt');
    assert.equal(await page.$eval('#puzzle', s => s.selectedOptions[0].textContent),
                 'no-solution-7x5.txt');
    await clickBoard(page);
    await waitForRunEnd(page, QUICK_RUN);
    assert.equal(await consoleText(page), GREETING + PROMPT + '\n' + NO_SOLUTION);
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  test('a bundled puzzle chosen from the list runs, the last of two chosen at once', {timeout: CASE_LIMIT}, async () => {
    const page = await openPage('?scale=0');
    await waitForConsole(page, GREETING + PROMPT, STARTUP);
    // Two choices in quick succession: the second one is what runs.
    await page.select('#puzzle', 'puzzles/small.txt');
    await page.select('#puzzle', 'puzzles/no-solution.txt');
    await waitForRun(page, 'puzzles/no-solution.txt');
    await clickBoard(page);
    await waitForRunEnd(page, QUICK_RUN);
    assert.equal(await consoleText(page), GREETING + PROMPT + '\n' + NO_SOLUTION);
    await page.close();
  });

  test('the gallery lists every bundled puzzle with quillo-check\'s figures, and a click runs it ' +
       'as the chooser does; axe-core finds no violation with it shown',
       {timeout: CASE_LIMIT * 4}, async () => {
    const bundled = ['quillo-puzzle.txt',
                     ...fs.readdirSync(path.join(repo, 'puzzles')).filter(f => f.endsWith('.txt'))
                         .sort().map(f => 'puzzles/' + f)];
    const page = await openPage('?scale=0');
    await waitForConsole(page, GREETING + PROMPT, STARTUP);
    assert.equal(await page.$eval('#gallery', g => g.hidden), true);
    await page.click('#gallery-toggle');
    await page.waitForSelector('#gallery[data-ready]', {timeout: STARTUP});
    assert.equal(await page.$eval('#gallery-toggle', b => b.getAttribute('aria-expanded')), 'true');
    const entries = await page.$$eval('#gallery-list li', items => items.map(li => ({
      ...li.dataset, name: li.querySelector('button').textContent,
      facts: li.querySelector('.gallery-facts').textContent})));
    assert.deepEqual(entries.map(e => e.puzzle), bundled);
    for (const entry of entries) {
      const expected = quilloCheck(path.join(repo, entry.puzzle));
      const seconds = `${Math.floor(expected.showMs / 1000)}.` +
                      String(Math.floor(expected.showMs % 1000 / 10)).padStart(2, '0');
      assert.deepEqual(
          [entry.name, Number(entry.cols), Number(entry.rows), entry.solvable, Number(entry.showMs),
           entry.facts],
          [entry.puzzle, expected.cols, expected.rows, expected.solvable ? 'yes' : 'no',
           expected.showMs, `${expected.cols} x ${expected.rows}, ` +
           `${expected.solvable ? 'solvable' : 'not solvable'}, show ${seconds} s`], entry.puzzle);
    }
    assert.equal(await accessibilityFaults(page), '', 'with the gallery shown');
    // Each entry, the last first so that every click changes the puzzle, runs as the chooser's
    // choice of it runs in a page of its own.
    const order = [...bundled].reverse();
    const byGallery = [];
    for (const name of order) {
      await page.click(`#gallery-list li[data-puzzle="${name}"] button`);
      await waitForRun(page, name);
      assert.equal(await page.$eval('#puzzle', s => s.value), name);
      await clickBoard(page);
      await waitForRunEnd(page, QUICK_RUN);
      byGallery.push(await consoleText(page));
    }
    assert.deepEqual(page.problems, []);
    await page.close();
    const chooserPage = await openPage('?scale=0');
    await waitForConsole(chooserPage, GREETING + PROMPT, STARTUP);
    const byChooser = [];
    for (const name of order) {
      await chooserPage.select('#puzzle', name);
      await waitForRun(chooserPage, name);
      await clickBoard(chooserPage);
      await waitForRunEnd(chooserPage, QUICK_RUN);
      byChooser.push(await consoleText(chooserPage));
    }
    await chooserPage.close();
    assert.deepEqual(byGallery, byChooser);
    assert.ok(byGallery.includes(GREETING + PROMPT + '\n' + NO_SOLUTION), byGallery.join('\n--\n'));
  });

  test('?puzzle= on another site is refused and never fetched', {timeout: CASE_LIMIT},
       async () => {
    const other = await serveFolders({'/': fixtures});
    try {
      const page = await openPage('?puzzle=' + encodeURIComponent(other.url + 'solvable-7x5.txt'));
      await page.waitForSelector('#console .error', {timeout: STARTUP});
      assert.match(await errorText(page), /^Only a puzzle on this site can be run: /);
      await new Promise(r => setTimeout(r, 300));
      assert.equal(other.requests.length, 0);
      await page.close();
    } finally {
      await other.close();
    }
  });

  test('the show\'s controls: each button names its key, and axe-core finds no violation',
       {timeout: CASE_LIMIT}, async () => {
    const page = await openPage('?puzzle=fixtures/solvable-7x5.txt&scale=1');
    await waitForConsole(page, GREETING + PROMPT, STARTUP);
    const buttons = await page.$$eval('#controls button', list => list.map(b => ({
      id: b.id, title: b.title, label: b.getAttribute('aria-label'), disabled: b.disabled,
    })));
    assert.deepEqual(buttons, [
      {id: 'step-back', title: 'Step back (Left arrow or ,)', label: 'Step back', disabled: false},
      {id: 'pause', title: 'Pause or resume (Space)', label: 'Pause or resume', disabled: false},
      {id: 'step-forward', title: 'Step forward (Right arrow or .)', label: 'Step forward',
       disabled: false},
      {id: 'slower', title: 'Slower (-)', label: 'Slower', disabled: false},
      {id: 'faster', title: 'Faster (+ or =)', label: 'Faster', disabled: false},
      {id: 'explain', title: 'Inspector panel (i)', label: 'Explain the search', disabled: false},
      {id: 'memo', title: 'Shade the memo on the board (m)', label: 'Memo shading',
       disabled: false},
    ]);
    // Before the search there is nothing to move through.
    assert.equal(await page.$eval('#timeline', s => s.disabled), true);
    assert.equal(await accessibilityFaults(page), '');
    // And during it, paused, with the slider in use.
    await clickBoard(page);
    await page.click('#pause');
    await waitForStatus(page, /paused$/);
    await page.waitForFunction(() => !document.getElementById('timeline').disabled,
                               {timeout: STARTUP, polling: 10});
    // One step on, so that there is a step to go back to.
    const reached = await page.$eval('#timeline', s => Number(s.max));
    await page.click('#step-forward');
    await page.waitForFunction(n => Number(document.getElementById('timeline').max) === n,
                               {timeout: STARTUP, polling: 10}, reached + 1);
    await page.click('#step-back');
    await waitForStatus(page, new RegExp(` - step ${reached} of ${reached + 1} so far - .* - paused$`));
    assert.equal(await page.$eval('#status', e => e.textContent), await page.title());
    assert.equal(await accessibilityFaults(page), '');
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  test('the Explain button and i open and close the inspector panel, whose words at a step ' +
       'are the desktop panel\'s text there; axe-core finds no violation with it open',
       {timeout: CASE_LIMIT}, async () => {
    // The desktop's text at a few steps (held against the desktop's panel by its own tests).
    const expected = new Map(
        fs.readFileSync(path.join(fixtures, 'solvable-7x5-explained.txt'), 'utf8')
            .split('\n\n').map(block => block.endsWith('\n') ? block : block + '\n')
            .map(block => [Number(/^Step (\d+),/.exec(block)[1]), block]));
    const page = await openPage('?puzzle=fixtures/solvable-7x5.txt&scale=1');
    await waitForConsole(page, GREETING + PROMPT, STARTUP);
    const panel = () => page.evaluate(() => ({
      pressed: document.getElementById('explain').getAttribute('aria-pressed'),
      hidden: document.getElementById('explanation').hidden,
      width: document.getElementById('board').width,
    }));
    assert.deepEqual(await panel(), {pressed: 'false', hidden: true, width: 504});
    await clickBoard(page);
    await page.click('#pause');
    await waitForStatus(page, /paused$/);
    await page.waitForFunction(() => !document.getElementById('timeline').disabled,
                               {timeout: STARTUP, polling: 10});
    const last = Math.max(...expected.keys());
    while (await page.$eval('#timeline', s => Number(s.max)) < last) {
      const before = await page.$eval('#timeline', s => Number(s.max));
      await page.click('#step-forward');
      await page.waitForFunction(n => Number(document.getElementById('timeline').max) > n,
                                 {timeout: STARTUP, polling: 10}, before);
    }
    const open = async (how, want) => {
      await how();
      await page.waitForFunction(
          w => document.getElementById('explain').getAttribute('aria-pressed') === w,
          {timeout: STARTUP, polling: 10}, want);
    };
    const wordsAt = async step => {
      await page.$eval('#timeline', (s, k) => {
        s.value = String(k);
        s.dispatchEvent(new Event('input', {bubbles: true}));
      }, step);
      try {
        await page.waitForFunction(
            t => document.getElementById('explanation').textContent === t,
            {timeout: STARTUP, polling: 10}, expected.get(step));
      } catch (e) {
        assert.fail(`at step ${step} the panel's words are ` +
                    JSON.stringify(await page.$eval('#explanation', e => e.textContent)));
      }
    };
    await open(() => page.click('#explain'), 'true');
    assert.deepEqual(await panel(), {pressed: 'true', hidden: false, width: 504 + 360});
    assert.equal(await page.$eval('#explanation', e => e.getAttribute('aria-live')), 'polite');
    for (const step of [5, 1, last, 12]) await wordsAt(step);
    assert.equal(await accessibilityFaults(page), '');
    // i closes it and opens it again, at the step the board shows.
    await open(() => page.keyboard.press('i'), 'false');
    assert.deepEqual(await panel(), {pressed: 'false', hidden: true, width: 504});
    await open(() => page.keyboard.press('i'), 'true');
    assert.equal(await page.$eval('#explanation', e => e.textContent), expected.get(12));
    // The memo's shading: the button and m.
    await page.click('#memo');
    await page.waitForFunction(
        () => document.getElementById('memo').getAttribute('aria-pressed') === 'true',
        {timeout: STARTUP, polling: 10});
    await page.keyboard.press('m');
    await page.waitForFunction(
        () => document.getElementById('memo').getAttribute('aria-pressed') === 'false',
        {timeout: STARTUP, polling: 10});
    assert.equal(await consoleText(page), GREETING + PROMPT + '\n');
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  test('the status line is a polite live region that changes at most once a second',
       {timeout: CASE_LIMIT}, async () => {
    const page = await openPage('?puzzle=fixtures/solvable-7x5.txt&scale=0.25');
    await waitForConsole(page, GREETING + PROMPT, STARTUP);
    assert.equal(await page.$eval('#status', e => e.getAttribute('aria-live')), 'polite');
    // Every change of the line's text, on the page's clock, and every title set meanwhile.
    await page.evaluate(() => {
      window.statusChanges = [];
      window.titles = 0;
      new MutationObserver(records => {
        for (const record of records) {
          if (record.type === 'childList' || record.type === 'characterData') {
            window.statusChanges.push(performance.now());
          }
        }
      }).observe(document.getElementById('status'),
                 {childList: true, characterData: true, subtree: true});
      new MutationObserver(() => {
        window.titles++;
        // The page's own title comes back once the run is over.
        if (document.title !== 'Quillo') window.lastTitle = document.title;
      })
          .observe(document.querySelector('title'), {childList: true, characterData: true,
                                                     subtree: true});
    });
    const started = await page.evaluate(() => performance.now());
    await clickBoard(page);
    await waitForRunEnd(page, QUICK_RUN);
    const ended = await page.evaluate(() => performance.now());
    // The run's last title still reaches the line once its second is up.
    const last = await page.evaluate(() => window.lastTitle);
    // The run's final state, however fast its last steps came.
    assert.equal(last, 'Quillo - playing back - step 183/183');
    await page.waitForFunction(t => document.getElementById('status').textContent === t,
                               {timeout: 2000, polling: 10}, last);
    const {changes, titles} = await page.evaluate(
        () => ({changes: window.statusChanges, titles: window.titles}));
    const seconds = (ended - started) / 1000;
    const gaps = changes.slice(1).map((t, i) => t - changes[i]);
    assert.ok(Math.min(...gaps) >= 995, `changes ${Math.min(...gaps).toFixed(1)} ms apart`);
    // Live all along: a change in about every second of the run, out of many more titles.
    assert.ok(changes.length >= Math.floor(seconds) - 1 && changes.length <= Math.ceil(seconds) + 2,
              `${changes.length} changes in ${seconds.toFixed(2)} s`);
    assert.ok(titles > 2 * changes.length, `${titles} titles, ${changes.length} changes`);
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  test('the panel\'s words change at most once a second while the run goes, and at once at ' +
       'each step moved by hand', {timeout: CASE_LIMIT}, async () => {
    const page = await openPage('?puzzle=fixtures/solvable-7x5.txt&scale=1');
    await waitForConsole(page, GREETING + PROMPT, STARTUP);
    await page.evaluate(() => {
      window.wordChanges = [];
      const words = document.getElementById('explanation');
      new MutationObserver(() => window.wordChanges.push({at: performance.now(),
                                                          text: words.textContent}))
          .observe(words, {childList: true, characterData: true, subtree: true});
    });
    await clickBoard(page);
    await page.click('#explain');
    await page.waitForFunction(
        () => document.getElementById('explain').getAttribute('aria-pressed') === 'true',
        {timeout: STARTUP, polling: 10});
    const opened = await page.evaluate(() => performance.now());
    await new Promise(resolve => setTimeout(resolve, 3500));
    await page.click('#pause');
    await waitForStatus(page, /paused$/);
    const paused = await page.evaluate(() => performance.now());
    // A change held back within its second still comes, once.
    await new Promise(resolve => setTimeout(resolve, 1100));
    const held = await page.$eval('#timeline', s => Number(s.value));
    const running = await page.evaluate(() => window.wordChanges);
    const gaps = running.slice(1).map((c, i) => c.at - running[i].at);
    assert.ok(Math.min(...gaps) >= 995, `changes ${Math.min(...gaps).toFixed(1)} ms apart`);
    // Live all along, not only at the open.
    const seconds = (paused - opened) / 1000;
    assert.ok(running.length >= Math.floor(seconds) - 1,
              `${running.length} changes in ${seconds.toFixed(2)} s`);
    // Stepped by hand, each step is told at once, however close the steps come.
    const steps = [() => page.click('#step-back'), () => page.keyboard.press('ArrowLeft'),
                   () => page.click('#step-forward'), () => page.keyboard.press('ArrowRight'),
                   () => page.keyboard.press('ArrowLeft')];
    for (const step of steps) {
      const before = await page.evaluate(() => window.wordChanges.length);
      await step();
      await page.waitForFunction(n => window.wordChanges.length > n,
                                 {timeout: 2000, polling: 10}, before);
    }
    const byHand = (await page.evaluate(() => window.wordChanges)).slice(running.length);
    assert.equal(byHand.length, steps.length);
    const handGaps = byHand.slice(1).map((c, i) => c.at - byHand[i].at);
    assert.ok(Math.max(...handGaps) < 995, `steps told ${handGaps.map(g => g.toFixed(0))} ms apart`);
    assert.deepEqual(byHand.map(c => Number(/^Step (\d+),/.exec(c.text)?.[1])),
                     [held - 1, held - 2, held - 1, held, held - 1]);
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  test('the slider takes the board to any step reached, as the run showed it; the buttons ' +
       'step, pause and change the speed; the echo stays exact', {timeout: CASE_LIMIT * 2},
       async () => {
    const page = await openPage('?puzzle=fixtures/solvable-7x5.txt&scale=1');
    await waitForConsole(page, GREETING + PROMPT, STARTUP);
    await clickBoard(page);
    await page.click('#pause');
    await waitForStatus(page, /paused$/);
    const reached = () => page.$eval('#timeline', s => Number(s.max));
    await page.waitForFunction(() => !document.getElementById('timeline').disabled,
                               {timeout: STARTUP, polling: 10});

    // The run's own pictures, one step forward at a time.
    const pictures = new Map();
    const first = await reached();
    for (let i = 0; i < 25; i++) {
      pictures.set(first + i, await canvasShot(page));
      await page.click('#step-forward');
      await page.waitForFunction(n => Number(document.getElementById('timeline').max) === n,
                                 {timeout: STARTUP, polling: 10}, first + i + 1);
    }
    const last = first + 25;
    pictures.set(last, await canvasShot(page));
    assert.equal(await consoleText(page), GREETING + PROMPT + '\n');

    // Each step chosen on the slider: at once, the run's picture of that step.
    for (const step of [first + 3, first + 17, first, first + 24, last, first + 1]) {
      await page.$eval('#timeline', (s, k) => {
        s.value = String(k);
        s.dispatchEvent(new Event('input', {bubbles: true}));
      }, step);
      await waitForStatus(page, new RegExp(` - step ${step} of ${last} so far - .* - paused$`));
      assert.ok(samePicture(await canvasShot(page), pictures.get(step)), `step ${step}`);
    }

    // Dragged with the mouse, from the thumb to the middle of the steps seen.
    const box = await page.$eval('#timeline', s => {
      const r = s.getBoundingClientRect();
      return {left: r.left, top: r.top, width: r.width, height: r.height};
    });
    const target = first + 12;
    const thumb = 16;  // Chromium's range thumb, about
    const xOf = step => box.left + thumb / 2 + (step - 1) / (last - 1) * (box.width - thumb);
    await page.mouse.move(xOf(first + 1), box.top + box.height / 2);
    await page.mouse.down();
    await page.mouse.move(xOf(target), box.top + box.height / 2, {steps: 5});
    await page.mouse.up();
    const dragged = await page.$eval('#timeline', s => Number(s.value));
    assert.ok(Math.abs(dragged - target) <= 1, `dragged to ${dragged}, not about ${target}`);
    await waitForStatus(page, new RegExp(` - step ${dragged} of ${last} so far - `));
    assert.ok(samePicture(await canvasShot(page), pictures.get(dragged)), `dragged to ${dragged}`);

    // The buttons, and the keys, step back and forward over the steps seen.
    await page.click('#step-back');
    await waitForStatus(page, new RegExp(` - step ${dragged - 1} of ${last} so far - `));
    assert.ok(samePicture(await canvasShot(page), pictures.get(dragged - 1)));
    await page.keyboard.press('ArrowLeft');
    await waitForStatus(page, new RegExp(` - step ${dragged - 2} of ${last} so far - `));
    await page.click('#step-forward');
    await waitForStatus(page, new RegExp(` - step ${dragged - 1} of ${last} so far - `));
    assert.ok(samePicture(await canvasShot(page), pictures.get(dragged - 1)));
    await page.keyboard.press('End');
    await waitForStatus(page, new RegExp(` - step ${last} of ${last} so far - `));
    await page.click('#faster');
    await waitForStatus(page, /, 2x speed - paused$/);
    await page.click('#slower');
    await page.click('#slower');
    await waitForStatus(page, /, 1\/2x speed - paused$/);
    assert.equal(await consoleText(page), GREETING + PROMPT + '\n', 'the echo moved');

    // Resumed, the run goes on to its end with the echo exact, and the strip shows the dead
    // ends and the solution found.
    await page.click('#pause');
    await waitForStatus(page, /^(?!.* - paused$)/);
    await page.click('#faster');
    await page.click('#faster');
    await page.click('#faster');
    await waitForRunEnd(page, QUICK_RUN);
    assert.equal(await consoleText(page), SOLVED_RUN);
    assert.equal(await page.$eval('#board', c => c.dataset.status), '0');
    const strip = await page.$eval('#marks', canvas => {
      const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      let red = 0, green = 0;
      for (let i = 0; i < data.length; i += 4) {
        if (data[i + 3] === 0) continue;
        if (data[i] > 150 && data[i + 1] < 80) red++;
        else if (data[i + 1] > 100 && data[i] < 80) green++;
      }
      return {red, green};
    });
    assert.ok(strip.red > 0 && strip.green > 0, JSON.stringify(strip));
    assert.equal(await page.$eval('#step-back', b => b.disabled), true);
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  test('?scale= follows the rule of QUILLO_PAUSE_SCALE, and a bad one is named as itself',
       {timeout: CASE_LIMIT}, async () => {
    for (const scale of ['-1', 'abc', '1e999', '0x10']) {
      const page = await openPage('?puzzle=fixtures/solvable-7x5.txt&scale=' + scale);
      await page.waitForSelector('#console .error', {timeout: STARTUP});
      assert.equal(await consoleText(page), `?scale= must be a non-negative number, not "${scale}"\n`);
      await nothingRuns(page);
      await page.close();
    }
    // The numbers QUILLO_PAUSE_SCALE takes run.
    const page = await openPage('?puzzle=fixtures/solvable-7x5.txt&scale=.0');
    await waitForConsole(page, GREETING + PROMPT, STARTUP);
    await page.close();
  });

  test('a puzzle URL that fails is named with its HTTP status, and nothing runs',
       {timeout: CASE_LIMIT}, async () => {
    const page = await openPage('?puzzle=fixtures/missing.txt&scale=0');
    await page.waitForSelector('#console .error', {timeout: STARTUP});
    assert.match(await consoleText(page),
                 /^Cannot load the puzzle http:\/\/127\.0\.0\.1:\d+\/fixtures\/missing\.txt: HTTP 404\b/);
    await nothingRuns(page);
    await page.close();
  });

  test('errors about a picked file name the file', {timeout: CASE_LIMIT}, async () => {
    const page = await openPage('?scale=0');
    await waitForConsole(page, GREETING + PROMPT, STARTUP);
    const file = path.join(scratch, 'short-rows.txt');
    fs.writeFileSync(file, '3 2\n0 0\nab\n');
    await (await page.$('#file')).uploadFile(file);
    await page.waitForSelector('#error[open]', {timeout: STARTUP});
    assert.equal(await errorText(page), 'Error: short-rows.txt, line 3: the row line has 2 ' +
                                        'characters, but the grid has 3 columns\n');
    await page.click('#error button');
    await waitForRunEnd(page, STARTUP);
    await page.close();
  });

  test('a puzzle goes through a link and the editor unchanged, byte for byte',
       {timeout: CASE_LIMIT * 2}, async () => {
    const tall = '1 169\n0 0\n' + Array.from({length: 169}, (_, i) => 'IVXL '[i % 5] + '\n').join('');
    const cases = [
      ['solvable-7x5.txt', fs.readFileSync(fixture('solvable-7x5.txt'))],
      ['crlf.txt', Buffer.from(fs.readFileSync(fixture('solvable-7x5.txt'), 'latin1')
                                   .replace(/\n/g, '\r\n'), 'latin1')],
      ['blanks-at-ends.txt', Buffer.from('4 3  \n0 0 \t\n I  \nII  \n   X   \ntrailing text\n')],
      ['tall-1x169.txt', Buffer.from(tall)],
      ['latin-1.txt', Buffer.from([0x32, 0x20, 0x31, 0x0a, 0x30, 0x20, 0x30, 0x0a, 0x20, 0xe9, 0x0a])],
    ];
    for (const [name, bytes] of cases) {
      const file = path.join(scratch, name);
      fs.writeFileSync(file, bytes);
      const first = await openPage('?scale=0');
      await waitForConsole(first, GREETING + PROMPT, STARTUP);
      await (await first.$('#file')).uploadFile(file);
      await first.waitForFunction(n => document.getElementById('board').dataset.puzzle === n,
                                  {timeout: STARTUP}, name);
      await first.click('#copy-link');
      await first.waitForSelector('#link-line:not([hidden])', {timeout: STARTUP});
      const link = await first.$eval('#link', f => f.value);
      assert.match(link, /#p=2\.[A-Za-z0-9_-]+$/, name);
      await first.close();

      // The link alone opens the puzzle: nothing but the page is fetched. So does the link of
      // version 1 that the page made before, raw deflate alone.
      const older = link.slice(0, link.indexOf('#p=')) + '#p=1.' +
                    zlib.deflateRawSync(bytes).toString('base64url');
      for (const opened of [link, older]) {
        const requests = server.requests.length;
        const second = await openUrl(opened);
        await second.waitForFunction(() => document.getElementById('board').dataset.puzzle !== undefined,
                                     {timeout: STARTUP});
        await second.waitForFunction(t => document.getElementById('console').textContent.startsWith(t),
                                     {timeout: STARTUP}, GREETING);
        const fetched = server.requests.slice(requests);
        assert.deepEqual(fetched.filter(u => u.endsWith('.txt')), [], name);
        await second.click('#edit');
        // The first check comes a moment after the editor opens, and its line pushes Download
        // down: a click aimed before it lands on the check line.
        await second.waitForSelector('#edit-check[data-solvable]', {timeout: STARTUP});
        const saved = await download(second, '#edit-download');
        assert.deepEqual(saved, bytes, `${name}: ${opened}`);
        await second.close();
      }
    }
  });

  test('a damaged link, or one of an unknown version, is named and nothing runs',
       {timeout: CASE_LIMIT}, async () => {
    const cases = [
      ['#p=3.abcd', /^Cannot open the puzzle link "#p=3\.abcd": its version 3 is unknown/],
      ['#p=2.abcd', /^Cannot open the puzzle link "#p=2\.abcd": it is damaged/],
      ['#p=1.%%%%', /^Cannot open the puzzle link "#p=1\.%%%%": it is damaged/],
      ['#p=1.AAAAAAAA', /^Cannot open the puzzle link "#p=1\.AAAAAAAA": it is damaged/],
      ['#p=abcdef', /^Cannot open the puzzle link "#p=abcdef": it is damaged/],
      ['#p=1.' + 'A'.repeat(80), /^Cannot open the puzzle link "#p=1\.A{40}\.\.\.": it is damaged/],
    ];
    for (const [hash, expected] of cases) {
      const page = await openPage('?scale=0' + hash);
      await page.waitForSelector('#console .error', {timeout: STARTUP});
      assert.match(await consoleText(page), expected, hash);
      await nothingRuns(page);
      await page.close();
    }
  });

  test('a link of version 2 with any one character changed, removed or added is refused',
       {timeout: CASE_LIMIT * 2}, async () => {
    const tall = '1 169\n0 0\n' + Array.from({length: 169}, (_, i) => 'IVXL '[i % 5] + '\n').join('');
    const page = await openPage('?scale=0');
    await waitForConsole(page, GREETING + PROMPT, STARTUP);
    const alphabet = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_';
    for (const [name, bytes] of [['quillo-puzzle.txt', fs.readFileSync(path.join(repo, 'quillo-puzzle.txt'))],
                                 ['tall-1x169.txt', Buffer.from(tall)]]) {
      const file = path.join(scratch, 'damage-' + name);
      fs.writeFileSync(file, bytes);
      await (await page.$('#file')).uploadFile(file);
      await page.waitForFunction(n => document.getElementById('board').dataset.puzzle === n,
                                 {timeout: STARTUP}, 'damage-' + name);
      // The field still holds the link of the puzzle before until Copy link fills it anew.
      await page.$eval('#link', f => { f.value = ''; });
      await page.click('#copy-link');
      await page.waitForFunction(() => document.getElementById('link').value.includes('#p=2.'),
                                 {timeout: STARTUP});
      const link = await page.$eval('#link', f => f.value);
      const hash = link.slice(link.indexOf('#p='));
      const data = hash.slice(3);
      // Every one-character change: each character replaced by its neighbours in the base64url
      // alphabet (which differ in the lowest bits, those a last character may leave unused) and
      // by one far from it, removed, or with a character put before it or at the end.
      const damaged = new Set();
      for (let i = 0; i <= data.length; i++) {
        if (i < data.length) {
          const at = alphabet.indexOf(data[i]);
          const others = at < 0 ? ['3', 'x'] : [1, 2, 32].map(d => alphabet[at ^ d]);
          for (const other of others) damaged.add(data.slice(0, i) + other + data.slice(i + 1));
          damaged.add(data.slice(0, i) + data.slice(i + 1));
        }
        for (const added of ['A', 'w']) damaged.add(data.slice(0, i) + added + data.slice(i));
      }
      damaged.delete(data);
      const results = await page.evaluate(async (good, bad) => {
        const read = async h => {
          try {
            return {bytes: Array.from(await window.quilloPage.readLink('#p=' + h))};
          } catch (e) {
            return {refused: e.message};
          }
        };
        const accepted = [];
        const messages = [];
        for (const h of bad) {
          const result = await read(h);
          if (result.bytes) accepted.push(h);
          else messages.push(result.refused);
        }
        return {good: await read(good), accepted, messages};
      }, data, [...damaged]);
      assert.deepEqual(results.good.bytes, [...bytes], name);
      assert.deepEqual(results.accepted, [], `${name}: damaged links that opened`);
      assert.equal(results.messages.length, damaged.size);
      for (const message of results.messages) {
        assert.match(message, /^Cannot open the puzzle link "#p=.*": (it is damaged|its version)/);
      }
    }
    // Opened as a link, a damaged one is named on the console and nothing runs.
    await page.click('#copy-link');
    const link = await page.$eval('#link', f => f.value);
    await page.close();
    const at = link.length - 10;
    const broken = link.slice(0, at) + (link[at] === 'A' ? 'B' : 'A') + link.slice(at + 1);
    const opened = await openUrl(broken);
    await opened.waitForSelector('#console .error', {timeout: STARTUP});
    assert.match(await consoleText(opened), /^Cannot open the puzzle link "#p=2\..*": it is damaged \(/);
    await nothingRuns(opened);
    await opened.close();
  });

  test('seed links and "New puzzle" give quillo-generate\'s bytes, and a seed link runs its puzzle',
       {timeout: CASE_LIMIT * 3}, async () => {
    // Non-square boards both ways, the largest seed, shows of a chosen length among them.
    const cases = [
      [16, 12, null, 42], [7, 29, null, 5], [40, 3, null, 0], [16, 12, '24', 2],
      [12, 16, '60', 4294967295], [29, 29, '120.5', 9],
    ];
    const generateHere = (cols, rows, seconds, seed) => execFileSync(
        path.join(tools, 'quillo-generate'),
        [String(cols), String(rows), ...(seconds ? ['--seconds', seconds] : []), '--seed', String(seed)]);
    for (const [cols, rows, seconds, seed] of cases) {
      const name = `${cols}x${rows}${seconds ? ' ' + seconds + ' s' : ''} seed ${seed}`;
      const expected = generateHere(cols, rows, seconds, seed);
      const hash = `#g=1.${cols}x${rows}.${seconds ? seconds + 's.' : ''}${seed}`;
      const page = await openPage('?scale=0' + hash);
      await waitForConsole(page, GREETING + PROMPT, STARTUP);
      await clickBoard(page);
      await waitForRunEnd(page, QUICK_RUN);
      assert.equal(await consoleText(page), SOLVED_RUN, name);
      await page.click('#edit');
      // Its check line, once filled in, moves the buttons under it: click them after that.
      await page.waitForSelector('#edit-check[data-solvable]', {timeout: STARTUP});
      assert.deepEqual(await download(page, '#edit-download'), expected, name);
      // Copy link gives the seed link back for the puzzle as it came.
      await page.click('#copy-link');
      await page.waitForSelector('#link-line:not([hidden])', {timeout: STARTUP});
      assert.ok((await page.$eval('#link', f => f.value)).endsWith(hash), name);
      assert.deepEqual(page.problems, []);
      await page.close();
    }

    // "New puzzle" in the editor: the same bytes.
    const page = await openPage('?scale=0');
    await waitForConsole(page, GREETING + PROMPT, STARTUP);
    await page.click('#edit');
    await page.waitForSelector('#edit-check[data-solvable]', {timeout: STARTUP});
    const offered = await page.$eval('#new-seed', f => f.value);
    assert.match(offered, /^\d+$/);
    for (const [cols, rows, seconds, seed] of [[29, 29, '120.5', 9], [7, 29, null, 5]]) {
      await page.evaluate((c, r, s, n) => {
        document.getElementById('new-cols').value = c;
        document.getElementById('new-rows').value = r;
        document.getElementById('new-seconds').value = s || '';
        document.getElementById('new-seed').value = n;
      }, cols, rows, seconds, seed);
      await page.click('#new-make');
      const fileName = `generated-${cols}x${rows}${seconds ? '-' + seconds + 's' : ''}-seed-${seed}.txt`;
      await waitForRun(page, fileName);
      assert.deepEqual(await download(page, '#edit-download'), generateHere(cols, rows, seconds, seed),
                       fileName);
      await page.click('#copy-link');
      await page.waitForFunction(h => document.getElementById('link').value.endsWith(h),
                                 {timeout: STARTUP}, `#g=1.${cols}x${rows}.${seconds ? seconds + 's.' : ''}${seed}`);
    }
    // An edited puzzle is no longer the generator's: its link carries it whole.
    await page.$eval('#link', f => { f.value = ''; });
    await page.evaluate(() => {
      const grid = document.getElementById('edit-grid');
      grid.value = grid.value.replace(/^./, 'X');
      grid.dispatchEvent(new Event('input', {bubbles: true}));
    });
    await page.click('#edit-run');
    await waitForRun(page, 'edited puzzle');
    await page.click('#copy-link');
    await page.waitForFunction(() => document.getElementById('link').value.includes('#p=2.'),
                               {timeout: STARTUP});
    // Sizes the generator refuses are said so in the editor, and nothing is run.
    await page.evaluate(() => {
      document.getElementById('new-cols').value = '3';
      document.getElementById('new-rows').value = '3';
      document.getElementById('new-seconds').value = '';
    });
    await page.click('#new-make');
    await page.waitForFunction(() => document.getElementById('new-status').textContent.startsWith('Cannot'),
                               {timeout: STARTUP});
    assert.equal(await page.$eval('#new-status', e => e.textContent),
                 'Cannot generate it: 3 columns by 3 rows is too small for a walk spelling the ' +
                 'numerals; with 3 columns a board needs at least 11 rows');
    await page.evaluate(() => { document.getElementById('new-cols').value = '1001'; });
    await page.click('#new-make');
    assert.equal(await page.$eval('#new-status', e => e.textContent),
                 'Columns and rows must each be a whole number from 1 to 1000');
    assert.equal(await page.$eval('#board', b => b.dataset.puzzle), 'edited puzzle');
    assert.equal(await accessibilityFaults(page), '', 'with a puzzle refused by the generator');
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  test('a bad seed link is refused, naming what is wrong, and nothing runs', {timeout: CASE_LIMIT},
       async () => {
    const cases = [
      ['#g=1.0x5.7', /: its size "0x5" is not COLSxROWS with each from 1 to 1000$/],
      ['#g=1.1001x12.7', /: its size "1001x12" is not COLSxROWS with each from 1 to 1000$/],
      ['#g=1.16by12.7', /: its size "16by12" is not COLSxROWS/],
      ['#g=1.16x12.abc', /: its seed "abc" is not a whole number from 0 to 4294967295$/],
      ['#g=1.16x12.-3', /: its seed "-3" is not a whole number/],
      ['#g=1.16x12.4294967296', /: its seed "4294967296" is not a whole number/],
      ['#g=1.16x12.0s.7', /: its show length "0s" is not a number of seconds above 0/],
      ['#g=1.16x12.1.2345s.7', /: its show length "1.2345s" is not a number of seconds/],
      ['#g=2.16x12.7', /: its version 2 is unknown to this page, which reads version 1$/],
      ['#g=16x12.7', /: its version 16x12 is unknown|: it has no version/],
      ['#g=1.3x3.1', /: 3 columns by 3 rows is too small for a walk spelling the numerals; /],
      ['#g=1.16x12.5s.1', /: .*show/],
    ];
    for (const [hash, expected] of cases) {
      const page = await openPage('?scale=0' + hash);
      await page.waitForSelector('#console .error', {timeout: STARTUP});
      const text = (await consoleText(page)).replace(/\n$/, '');
      assert.ok(text.startsWith(`Cannot open the seed link "${hash}": `), text);
      assert.match(text, expected, hash);
      await nothingRuns(page);
      if (hash === '#g=1.0x5.7') {
        assert.equal(await accessibilityFaults(page), '', 'with a refused seed link');
      }
      await page.close();
    }
  });

  test('a link to a moment holds the show at its step exactly as a paused run shows it',
       {timeout: CASE_LIMIT * 3}, async () => {
    const link = '#g=1.16x12.42';
    // The paused run: paused at once, then on to the solution a dead end at a time.
    const page = await openPage('?scale=0.05' + link);
    await waitForConsole(page, GREETING + PROMPT, STARTUP);
    await clickBoard(page);
    await page.keyboard.press('Space');
    await page.waitForFunction(() => / paused$/.test(document.title), {timeout: STARTUP, polling: 5});
    while (!(await page.title()).startsWith('Quillo - solved')) {
      const before = await page.title();
      await page.keyboard.press('PageDown');
      await page.waitForFunction(t => document.title !== t && / paused$/.test(document.title),
                                 {timeout: STARTUP, polling: 5}, before);
    }
    const reachedNow = () => page.evaluate(() => new Promise(resolve => setTimeout(
        () => requestAnimationFrame(() => resolve(Number(document.getElementById('timeline').max))), 150)));
    const solved = await reachedNow();
    const reference = new Map();  // step: {shot, text}
    reference.set(solved, {shot: await canvasShot(page), text: await consoleText(page)});
    assert.equal(reference.get(solved).text, GREETING + PROMPT + '\n' + FOUND);
    // The search's steps, taken back to: the first, and the first dead end.
    await page.keyboard.press('Home');
    await page.waitForFunction(() => / - step 1 of \d+ so far - /.test(document.title),
                               {timeout: STARTUP, polling: 5});
    reference.set(1, {shot: await canvasShot(page), text: GREETING + PROMPT + '\n'});
    await page.keyboard.press('PageDown');
    await page.waitForFunction(() => / - step (\d+) of \d+ so far - .*, 1 dead end\b/.test(document.title),
                               {timeout: STARTUP, polling: 5});
    const deadEnd = Number(/ - step (\d+) of /.exec(await page.title())[1]);
    reference.set(deadEnd, {shot: await canvasShot(page), text: GREETING + PROMPT + '\n'});
    // "Copy link to this step" gives the step the board shows.
    await page.$eval('#link', f => { f.value = ''; });
    await page.click('#copy-step-link');
    await page.waitForFunction(() => document.getElementById('link').value !== '', {timeout: STARTUP});
    assert.ok((await page.$eval('#link', f => f.value)).endsWith(`${link}&k=${deadEnd}`));
    // The button keeps its own keys while it has the focus.
    await page.evaluate(() => document.activeElement.blur());
    // Then forward again from the solution, through the clean board and the playback to the
    // show's last step, each step on its own.
    await page.keyboard.press('End');
    await page.waitForFunction(n => document.title.startsWith(`Quillo - solved - step ${n} of ${n} so far`),
                               {timeout: STARTUP, polling: 5}, solved);
    const reached = n => page.waitForFunction(
        k => Number(document.getElementById('timeline').max) === k, {timeout: STARTUP, polling: 10}, n);
    await page.keyboard.press('ArrowRight');
    await reached(solved + 1);
    const played = solved + 1 + 183;
    for (let step = solved + 2; step <= played; step++) {
      const echoed = (await consoleText(page)).length;
      await page.keyboard.press('ArrowRight');
      if (step > solved + 2) {
        await page.waitForFunction(n => document.getElementById('console').textContent.length === n,
                                   {timeout: STARTUP, polling: 5}, echoed + 1);
      } else {
        await page.waitForFunction(() => document.title.startsWith('Quillo - playing back - ') &&
                                         document.title.includes(' step 1/183'),
                                   {timeout: STARTUP, polling: 5});
      }
      if (step === solved + 6 || step === played) {
        reference.set(step, {shot: await canvasShot(page), text: await consoleText(page)});
      }
    }
    await reached(played);
    assert.equal(reference.get(played).text, SOLVED_RUN.slice(0, -2));
    await page.close();

    // Each link to a moment: the same picture and the same console, paused.
    for (const [step, shown, note] of [
      [1, 1, 'Held at step 1.'], [deadEnd, deadEnd, `Held at step ${deadEnd}.`],
      [solved, solved, `Held at step ${solved}.`], [solved + 6, solved + 6, `Held at step ${solved + 6}.`],
      [100000, played, `Step 100000 is past the show's end: held at its last step, ${played}.`],
    ]) {
      const held = await openPage(`?scale=0.05${link}&k=${step}`);
      await held.waitForSelector('#held:not([hidden])', {timeout: STARTUP});
      assert.equal(await held.$eval('#held', e => e.textContent), note);
      assert.match(await held.title(), /(, | - )paused$/);
      assert.equal(await held.$eval('#board', b => b.dataset.held), String(shown));
      assert.equal(await consoleText(held), reference.get(shown).text, `step ${step}`);
      assert.ok(samePicture(await canvasShot(held), reference.get(shown).shot), `step ${step}`);
      if (step === solved + 6) {
        assert.equal(await accessibilityFaults(held), '', 'held at a step');
        // Resumed, the run goes on to its end as any other.
        await held.keyboard.press('Space');
        await waitForRunEnd(held, QUICK_RUN);
        assert.equal(await consoleText(held), SOLVED_RUN);
      }
      assert.deepEqual(held.problems, []);
      await held.close();
    }
  });

  test('a bad &k= is refused, naming what is wrong, and nothing runs', {timeout: CASE_LIMIT},
       async () => {
    for (const given of ['-3', 'abc', '99999999999999', '2147483648', '1.5', '0', '']) {
      const page = await openPage(`?scale=0#g=1.16x12.42&k=${given}`);
      await page.waitForSelector('#console .error', {timeout: STARTUP});
      assert.equal(await consoleText(page),
                   `&k= must be a whole number of steps from 1 to 2147483647, not "${given}"\n`);
      await nothingRuns(page);
      await page.close();
    }
  });

  test('the editor\'s check line gives quillo-check\'s figures, and its file reads on the desktop',
       {timeout: CASE_LIMIT * 2}, async () => {
    const generated = path.join(scratch, 'generated-40x40.txt');
    fs.writeFileSync(generated, execFileSync(path.join(tools, 'quillo-generate'),
                                             ['40', '40', '--seed', '7']));
    const puzzles = [fixture('solvable-7x5.txt'), fixture('no-solution-7x5.txt'),
                     path.join(repo, 'puzzles/small.txt'), path.join(repo, 'puzzles/wide.txt'),
                     generated];
    const page = await openPage('?scale=0');
    await waitForConsole(page, GREETING + PROMPT, STARTUP);
    await page.click('#edit');
    await page.waitForSelector('#edit-check[data-solvable]', {timeout: STARTUP});
    for (const puzzle of puzzles) {
      const lines = fs.readFileSync(puzzle, 'latin1').split('\n');
      const [cols, rows] = lines[0].trim().split(/\s+/).map(Number);
      const [startRow, startCol] = lines[1].trim().split(/\s+/).map(Number);
      // The fields as an author fills them in; the grid's last character typed by the keyboard.
      const body = lines.slice(2, 2 + rows).join('\n');
      await page.evaluate((c, r, sr, sc, g) => {
        const set = (id, v) => {
          const field = document.getElementById(id);
          field.value = v;
          field.dispatchEvent(new Event('input', {bubbles: true}));
        };
        set('edit-cols', c);
        set('edit-rows', r);
        set('edit-start-row', sr);
        set('edit-start-col', sc);
        set('edit-grid', g);
      }, cols, rows, startRow, startCol, body.slice(0, -1));
      await page.focus('#edit-grid');
      await page.keyboard.press('End');
      await page.evaluate(() => {
        const grid = document.getElementById('edit-grid');
        grid.selectionStart = grid.selectionEnd = grid.value.length;
      });
      await page.keyboard.type(body.slice(-1));
      const expected = quilloCheck(puzzle);
      const shown = await page.$eval('#edit-check', e => ({...e.dataset, text: e.textContent}));
      const name = path.basename(puzzle);
      assert.deepEqual([shown.solvable, Number(shown.entered), Number(shown.deadEnds), Number(shown.showMs)],
                       [expected.solvable ? 'yes' : 'no', expected.entered, expected.deadEnds,
                        expected.showMs], name + ': ' + shown.text);
      assert.ok(shown.text.startsWith(`${cols} x ${rows}: ${expected.solvable ? 'solvable' : 'not solvable'}, ` +
                                      `${expected.entered} cells entered`), shown.text);
      // The file Download saves reads on the desktop with the same figures.
      const saved = path.join(scratch, 'downloaded-' + name);
      fs.writeFileSync(saved, await download(page, '#edit-download'));
      const desktop = quilloCheck(saved);
      assert.deepEqual({...desktop, file: ''}, {...expected, file: ''}, name);
    }
    // A start cell chosen by a click in the grid: the cell under the caret.
    await page.click('#edit-pick');
    assert.equal(await page.$eval('#edit-pick', b => b.getAttribute('aria-pressed')), 'true');
    await page.evaluate(() => {
      const grid = document.getElementById('edit-grid');
      grid.value = 'abc\ndef\nghi';
      grid.setSelectionRange(6, 6);
    });
    const box = await page.$eval('#edit-grid', g => { const b = g.getBoundingClientRect(); return [b.left, b.top]; });
    await page.evaluate(() => {
      const grid = document.getElementById('edit-grid');
      grid.addEventListener('mousedown', e => e.preventDefault(), {once: true});
    });
    await page.mouse.click(box[0] + 3, box[1] + 3);
    assert.deepEqual(await page.$eval('#edit-start-row', f => f.value), '1');
    assert.deepEqual(await page.$eval('#edit-start-col', f => f.value), '2');
    assert.equal(await page.$eval('#edit-pick', b => b.getAttribute('aria-pressed')), 'false');
    // A file that does not read says why.
    await page.evaluate(() => {
      const field = document.getElementById('edit-rows');
      field.value = '-3';
      field.dispatchEvent(new Event('input', {bubbles: true}));
    });
    assert.equal(await page.$eval('#edit-check', e => e.textContent),
                 'Does not read: Attempt to resize grid to invalid size (-3, 40)');
    // "Run" shows the edited puzzle on the board.
    await page.evaluate(() => {
      const set = (id, v) => {
        const field = document.getElementById(id);
        field.value = v;
        field.dispatchEvent(new Event('input', {bubbles: true}));
      };
      set('edit-rows', '5');
    });
    const edited = fs.readFileSync(fixture('solvable-7x5.txt'), 'latin1').split('\n');
    await page.evaluate(g => {
      const set = (id, v) => {
        const field = document.getElementById(id);
        field.value = v;
        field.dispatchEvent(new Event('input', {bubbles: true}));
      };
      set('edit-cols', '7');
      set('edit-rows', '5');
      set('edit-start-row', g[1].split(' ')[0]);
      set('edit-start-col', g[1].split(' ')[1]);
      set('edit-grid', g.slice(2, 7).join('\n'));
    }, edited);
    await page.click('#edit-run');
    await waitForRun(page, 'edited puzzle');
    await clickBoard(page);
    await waitForRunEnd(page, QUICK_RUN);
    assert.equal(await consoleText(page), SOLVED_RUN);
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  test('"Save as GIF" gives quillo --record\'s bytes, named after the puzzle, with --explain ' +
       'while the panel is open; a puzzle the program refuses gets its message, and no file',
       {timeout: CASE_LIMIT * 3}, async () => {
    // [?puzzle= (none for the bundled puzzle), the puzzle's file, whether the panel is open]
    const cases = [
      [null, path.join(repo, 'quillo-puzzle.txt'), false],
      // 16 x 5: the board's letters at another size.
      ['puzzles/wide.txt', path.join(repo, 'puzzles/wide.txt'), false],
      ['fixtures/no-solution-7x5.txt', fixture('no-solution-7x5.txt'), false],
      ['fixtures/solvable-7x5.txt', fixture('solvable-7x5.txt'), true],
      ['fixtures/negative-rows.txt', fixture('negative-rows.txt'), false],
    ];
    for (const [puzzle, file, explain] of cases) {
      const name = path.basename(file);
      const at = `${name}${explain ? ', panel open' : ''}`;
      const desktop = desktopRecording(file, name, explain);
      const page = await openPage(puzzle ? `?puzzle=${puzzle}&scale=0` : '?scale=0');
      if (desktop.status === 0) {
        await waitForRun(page, puzzle || name);
      } else {
        // The run's own error dialog comes first.
        await page.waitForSelector('#error[open]', {timeout: STARTUP});
        await page.click('#error button');
        await waitForRunEnd(page, STARTUP);
      }
      if (explain) {
        await page.click('#explain');
        await page.waitForSelector('#explain[aria-pressed="true"]', {timeout: STARTUP});
      }
      const folder = await downloadFolder(page);
      await page.click('#save-gif');
      await page.waitForFunction(() => document.getElementById('gif-status').textContent !== '',
                                 {timeout: CASE_LIMIT});
      const said = await page.$eval('#gif-status', e => e.textContent);
      if (desktop.status === 0) {
        assert.equal(said, `Saved ${name.replace(/\.txt$/, '.gif')}.`, at);
        const saved = await savedFile(folder);
        assert.equal(saved.name, name.replace(/\.txt$/, '.gif'), at);
        assert.ok(saved.bytes.equals(desktop.gif),
                  `${at}: the page saved ${saved.bytes.length} bytes, quillo --record wrote ` +
                  `${desktop.gif.length}, first differing at byte ` +
                  [...saved.bytes].findIndex((b, i) => b !== desktop.gif[i]));
      } else {
        assert.equal(desktop.gif, null, at);
        assert.equal(said, desktop.stderr.trimEnd(), at);
        await sleep(500);
        assert.deepEqual(fs.readdirSync(folder), [], `${at}: a file was saved`);
      }
      assert.equal(await page.$eval('#gif-line', e => e.hidden), true, at);
      assert.equal(await page.$eval('#save-gif', e => e.disabled), false, at);
      assert.equal(await accessibilityFaults(page), '', `${at}: once recorded`);
      assert.deepEqual(page.problems, [], at);
      await page.close();
    }
  });

  test('"Save as GIF" loads its recorder only when pressed; its bar advances while the run ' +
       'goes on, at 320 and 1280 px its controls are 24 px and more and axe-core finds nothing; ' +
       'Cancel ends it, saving nothing', {timeout: CASE_LIMIT * 2}, async () => {
    for (const width of [320, 1280]) {
      const page = await browser.newPage();
      await page.setViewport({width, height: 900, isMobile: width < 400, hasTouch: width < 400});
      page.problems = [];
      page.on('pageerror', e => page.problems.push(String(e)));
      const before = server.requests.length;
      await page.goto(server.url + 'index.html?scale=0');
      await waitForRun(page, 'quillo-puzzle.txt');
      const recorderFiles = () => server.requests.slice(before).filter(u => /record/.test(u));
      assert.deepEqual(recorderFiles(), [], `${width} px`);
      // With the panel open the recording takes seconds, long enough to be watched.
      await page.click('#explain');
      await page.waitForSelector('#explain[aria-pressed="true"]', {timeout: STARTUP});
      const folder = await downloadFolder(page);
      await page.click('#save-gif');
      const progress = () => page.$eval('#gif-progress', e => e.value);
      await page.waitForFunction(() => document.getElementById('gif-progress').value > 0,
                                 {timeout: CASE_LIMIT, polling: 20});
      const first = await progress();
      assert.deepEqual(recorderFiles().sort(),
                       ['/quillo-record.js', '/quillo-record.wasm', '/record-worker.js']);
      assert.equal(await page.evaluate(() => document.activeElement.id), 'gif-cancel');
      assert.equal(await page.$eval('#save-gif', e => e.disabled), true);
      const line = await page.evaluate(() => ({
        scrollWidth: document.documentElement.scrollWidth,
        label: document.getElementById('gif-progress').labels[0].textContent,
        controls: [...document.querySelectorAll('#save-gif, #gif-line button, #gif-progress')]
            .map(e => ({id: e.id, ...e.getBoundingClientRect().toJSON()})),
      }));
      assert.equal(line.label, 'Recording the GIF');
      assert.ok(line.scrollWidth <= width, `${width} px: the page is ${line.scrollWidth} px wide`);
      for (const c of line.controls) {
        if (c.id !== 'gif-progress') {
          assert.ok(c.width >= 24 && c.height >= 24,
                    `${width} px: #${c.id} is ${c.width} x ${c.height}`);
        }
        assert.ok(c.left >= 0 && c.right <= width,
                  `${width} px: #${c.id} spans ${c.left} to ${c.right}`);
      }
      assert.equal(await accessibilityFaults(page), '', `${width} px, recording`);
      // The run goes on, and ends, while the recorder works; the bar moves on meanwhile.
      await clickBoard(page);
      await waitForRunEnd(page, QUICK_RUN);
      assert.equal(await page.$eval('#gif-line', e => e.hidden), false,
                   `${width} px: the recording ended first`);
      assert.ok((await progress()) > first, `${width} px: the bar stands at ${first}`);
      await page.click('#gif-cancel');
      assert.equal(await page.$eval('#gif-status', e => e.textContent),
                   'The recording was cancelled.');
      assert.equal(await page.$eval('#gif-line', e => e.hidden), true);
      assert.equal(await page.evaluate(() => document.activeElement.id), 'save-gif');
      assert.equal(await accessibilityFaults(page), '', `${width} px, cancelled`);
      await sleep(1000);
      assert.deepEqual(fs.readdirSync(folder), [], `${width} px: a cancelled recording was saved`);
      assert.deepEqual(page.problems, [], `${width} px`);
      await page.close();
    }
  });
});
