// The page's looks in headless Chromium: at a phone's 320 and 390 px, a tablet's 768 and a
// desktop's 1280, in the light and the dark scheme, nothing runs off the side, the toolbars'
// controls are of one height, the browser's own file picker is not seen, axe-core finds no
// fault (colour contrast included) and the board's canvas shows exactly the pixels it showed
// before the page had a design; the link previews' tags and picture; the legend's colours; a
// focus ring on every control; and the printed page.
// Usage: node design_test.mjs SITE_DIR FIXTURES_DIR
import {after, before, describe, test} from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import {createRequire} from 'node:module';
import path from 'node:path';
import {PNG} from 'pngjs';
import {canvasShot, launchBrowser, serveFolders} from './browser.mjs';

const [site, fixtures] = process.argv.slice(2).map(p => path.resolve(p));
if (!site || !fixtures) {
  console.error('usage: node design_test.mjs SITE_DIR FIXTURES_DIR');
  process.exit(2);
}
const here = path.dirname(new URL(import.meta.url).pathname);
const repo = path.resolve(here, '../..');

const PROMPT = 'Welcome to the Quillo puzzle solver.\nClick the mouse anywhere to begin!';
const PUZZLE = 'solvable-7x5.txt';
// The canvas at the click wait on PUZZLE, 7 columns by 5 rows, at a pixel ratio of 1, taken
// from the page as it was before it had a design of its own.
const BOARD_BEFORE = PNG.sync.read(fs.readFileSync(path.join(here, 'board-click-wait-7x5.png')));
const WIDTHS = [320, 390, 768, 1280];
const SCHEMES = ['light', 'dark'];
// Every control of the chooser and of the show's toolbar, as far as it is shown.
const TOOLBAR_CONTROLS = '.chooser > select, .chooser > button, .chooser > .file-button, ' +
                         '.show button, .show select';

let server;
let browser;

before(async () => {
  server = await serveFolders({'/': site, '/fixtures/': fixtures});
  browser = await launchBrowser();
});

after(async () => {
  if (browser) await browser.close();
  if (server) await server.close();
});

async function openAt(width, scheme, query = `?puzzle=fixtures/${PUZZLE}&scale=0`) {
  const page = await browser.newPage();
  await page.setViewport({width, height: 900, deviceScaleFactor: 1});
  await page.emulateMediaFeatures([{name: 'prefers-color-scheme', value: scheme}]);
  const problems = [];
  page.on('pageerror', e => problems.push(String(e)));
  page.problems = problems;
  await page.goto(server.url + 'index.html' + query);
  await page.waitForFunction(t => document.getElementById('console').textContent === t,
                             {timeout: 15000, polling: 20}, PROMPT);
  return page;
}

const axeSource = createRequire(import.meta.url).resolve('axe-core/axe.min.js');
async function accessibilityFaults(page) {
  await page.addScriptTag({path: axeSource});
  return page.evaluate(async () => {
    const results = await window.axe.run(document);
    return results.violations.flatMap(v => v.nodes.map(n => `${v.id}: ${n.target.join(' ')}`))
        .join('\n');
  });
}

// The canvas's own bitmap.
async function canvasBitmap(page) {
  const url = await page.$eval('#board', c => c.toDataURL('image/png'));
  return PNG.sync.read(Buffer.from(url.slice(url.indexOf(',') + 1), 'base64'));
}

// How many pixels of two pictures differ; a picture of another size differs everywhere.
function differingPixels(a, b) {
  if (a.width !== b.width || a.height !== b.height) return Infinity;
  let count = 0;
  for (let i = 0; i < a.data.length; i += 4) {
    if (a.data[i] !== b.data[i] || a.data[i + 1] !== b.data[i + 1] || a.data[i + 2] !== b.data[i + 2]) {
      count++;
    }
  }
  return count;
}

describe('the page\'s design in headless Chromium', {timeout: 600000}, () => {
  test('at every width, in both schemes: no sideways scroll, one control height, no native ' +
       'picker text, no axe-core finding, the board\'s pixels unchanged', {timeout: 300000},
       async () => {
    const looks = {};
    for (const width of WIDTHS) {
      for (const scheme of SCHEMES) {
        const at = `${width} px, ${scheme}`;
        const page = await openAt(width, scheme);
        const facts = await page.evaluate(selector => {
          const shown = e => e.getClientRects().length > 0 && getComputedStyle(e).visibility !== 'hidden';
          const picker = document.getElementById('file');
          const pickerStyle = getComputedStyle(picker);
          const body = getComputedStyle(document.body);
          return {
            scrollWidth: document.documentElement.scrollWidth,
            innerWidth: window.innerWidth,
            controls: [...document.querySelectorAll(selector)].filter(shown).map(e => ({
              what: e.id || e.className, height: e.getBoundingClientRect().height})),
            pickerOpacity: pickerStyle.opacity,
            pickerButton: picker.closest('.file-button').textContent.trim(),
            background: body.backgroundColor,
            text: body.color,
            canvasWidth: document.getElementById('board').clientWidth,
          };
        }, TOOLBAR_CONTROLS);
        assert.ok(facts.scrollWidth <= facts.innerWidth,
                  `${at}: the page is ${facts.scrollWidth} px wide in ${facts.innerWidth}`);
        // The chooser's four and the show's six, at least; more join them as the page grows.
        assert.ok(facts.controls.length >= 9, `${at}: ${JSON.stringify(facts.controls)}`);
        const heights = new Set(facts.controls.map(c => c.height));
        assert.equal(heights.size, 1, `${at}: ${JSON.stringify(facts.controls)}`);
        assert.ok([...heights][0] >= 24, `${at}: controls ${[...heights][0]} px high`);
        // The browser's picker, which says "No file chosen", is there but not seen; the button
        // seen in its place says what it does.
        assert.equal(facts.pickerOpacity, '0', at);
        assert.match(facts.pickerButton, /^Open a file/, at);
        assert.equal(await accessibilityFaults(page), '', at);
        // The canvas's own drawing is the one it had before, and the screen shows it unchanged
        // where it is shown at its own size.
        assert.equal(differingPixels(await canvasBitmap(page), BOARD_BEFORE), 0, `${at}: bitmap`);
        const shot = await canvasShot(page);
        if (facts.canvasWidth === BOARD_BEFORE.width) {
          assert.equal(differingPixels(shot, BOARD_BEFORE), 0, `${at}: on the screen`);
        }
        looks[at] = {background: facts.background, text: facts.text, shot};
        // The gallery shown: its buttons as high as the toolbar's, nothing sideways.
        await page.click('#gallery-toggle');
        await page.waitForSelector('#gallery[data-ready]', {timeout: 15000});
        const gallery = await page.evaluate(() => ({
          scrollWidth: document.documentElement.scrollWidth,
          heights: [...document.querySelectorAll('#gallery-list button')]
              .map(b => b.getBoundingClientRect().height),
        }));
        assert.ok(gallery.scrollWidth <= facts.innerWidth,
                  `${at}, gallery: the page is ${gallery.scrollWidth} px wide`);
        assert.ok(gallery.heights.length > 0, `${at}: an empty gallery`);
        assert.deepEqual([...new Set(gallery.heights)], [...heights], `${at}, gallery`);
        assert.equal(await accessibilityFaults(page), '', `${at}, gallery`);
        assert.deepEqual(page.problems, [], at);
        await page.close();
      }
    }
    // The dark scheme changes the page's ground and text, and not one pixel of the board.
    for (const width of WIDTHS) {
      const light = looks[`${width} px, light`];
      const dark = looks[`${width} px, dark`];
      assert.notEqual(dark.background, light.background, `${width} px`);
      assert.notEqual(dark.text, light.text, `${width} px`);
      assert.equal(differingPixels(dark.shot, light.shot), 0, `${width} px: the board in the dark`);
    }
  });

  test('in the dark scheme too, axe-core finds no violation in the page\'s other states',
       {timeout: 120000}, async () => {
    const audit = async (page, state) => assert.equal(await accessibilityFaults(page), '', state);
    const page = await openAt(390, 'dark', `?puzzle=fixtures/${PUZZLE}`);
    await page.click('#edit');
    await page.waitForSelector('#edit-check[data-solvable]', {timeout: 15000});
    await audit(page, 'with the editor open');
    await page.click('#edit-pick');
    await audit(page, 'choosing the start cell');
    await page.click('#edit-pick');
    await page.click('#edit');
    await page.click('#copy-link');
    await page.waitForSelector('#link-line:not([hidden])', {timeout: 15000});
    await audit(page, 'with the link shown');
    await page.click('#start');
    await page.click('#pause');
    await page.waitForFunction(() => /paused$/.test(document.title), {timeout: 15000});
    await page.click('#step-back');
    await audit(page, 'paused and stepped back');
    await page.close();
    const failing = await browser.newPage();
    await failing.emulateMediaFeatures([{name: 'prefers-color-scheme', value: 'dark'}]);
    await failing.goto(server.url + 'index.html?puzzle=fixtures/negative-rows.txt&scale=0');
    await failing.waitForSelector('#error[open]', {timeout: 15000});
    await audit(failing, 'with the error dialog and an error on the console');
    await failing.close();
  });

  test('the file button names the file picked, and loses the name when a bundled puzzle is chosen',
       {timeout: 60000}, async () => {
    const page = await openAt(390, 'light');
    assert.equal(await page.$eval('#file-name', e => e.hidden), true);
    await (await page.$('#file')).uploadFile(path.join(fixtures, 'no-solution-7x5.txt'));
    await page.waitForFunction(() => document.getElementById('board').dataset.puzzle === 'no-solution-7x5.txt',
                               {timeout: 15000});
    assert.deepEqual(await page.$eval('#file-name', e => [e.hidden, e.textContent]),
                     [false, 'no-solution-7x5.txt']);
    await page.select('#puzzle', 'quillo-puzzle.txt');
    assert.equal(await page.$eval('#file-name', e => e.hidden), true);
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  test('every control shows a focus ring when the keyboard reaches it', {timeout: 60000}, async () => {
    for (const scheme of SCHEMES) {
      // Paused in the middle of a run, every control of the show can be used.
      const page = await openAt(1280, scheme, `?puzzle=fixtures/${PUZZLE}`);
      await page.click('#start');
      await page.click('#pause');
      await page.waitForFunction(() => /paused$/.test(document.title), {timeout: 15000});
      // The slider is enabled on the page's next frame after the first step, not with the title.
      await page.waitForFunction(() => !document.getElementById('timeline').disabled,
                                 {timeout: 15000});
      // From the top of the page: a click on its margin puts the keyboard's starting point there.
      await page.mouse.click(2, 2);
      const seen = [];
      for (let i = 0; i < 60; i++) {
        await page.keyboard.press('Tab');
        const focused = await page.evaluate(() => {
          const e = document.activeElement;
          if (!e || e === document.body) return null;
          // The file picker is seen as the button around it.
          const drawn = e.id === 'file' ? e.closest('.file-button') : e;
          const style = getComputedStyle(drawn);
          return {what: e.id || e.tagName + ' ' + e.textContent.trim(),
                  ring: (style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) >= 2) ||
                        style.boxShadow !== 'none'};
        });
        if (!focused || seen.some(s => s.what === focused.what)) break;
        seen.push(focused);
      }
      for (const what of ['puzzle', 'file', 'edit', 'copy-link', 'board', 'step-back', 'pause',
                          'step-forward', 'slower', 'faster', 'timeline', 'console']) {
        assert.ok(seen.some(s => s.what === what), `${scheme}: Tab never reached #${what}: ${JSON.stringify(seen)}`);
      }
      assert.ok(seen.some(s => s.what.startsWith('A ')), `${scheme}: no link reached`);
      assert.deepEqual(seen.filter(s => !s.ring), [], `${scheme}: focused without a ring`);
      await page.close();
    }
  });

  test('the link preview\'s tags are there, and the picture they name is 1200 x 630', {timeout: 60000},
       async () => {
    const page = await openAt(1280, 'light');
    const tags = await page.evaluate(() => {
      const meta = key => {
        const e = document.querySelector(`meta[name="${key}"], meta[property="${key}"]`);
        return e ? e.content : null;
      };
      return Object.fromEntries(['description', 'og:type', 'og:title', 'og:description', 'og:image',
                                 'og:image:width', 'og:image:height', 'og:image:alt', 'twitter:card',
                                 'twitter:title', 'twitter:description', 'twitter:image']
                                    .map(key => [key, meta(key)]));
    });
    for (const [key, value] of Object.entries(tags)) {
      assert.ok(value && value.length > 0 && !value.includes('@'), `${key}: ${value}`);
    }
    assert.equal(tags['twitter:card'], 'summary_large_image');
    assert.equal(tags['og:image'], tags['twitter:image']);
    assert.equal(tags['og:description'], tags.description);
    const image = new URL(tags['og:image'], page.url());
    const response = await fetch(image);
    assert.equal(response.status, 200, String(image));
    const picture = PNG.sync.read(Buffer.from(await response.arrayBuffer()));
    assert.deepEqual([picture.width, picture.height], [1200, 630]);
    assert.deepEqual([tags['og:image:width'], tags['og:image:height']], ['1200', '630']);
    // Made from a recorded board: the walk's and a dead end's colours are in it.
    const colours = new Set();
    for (let i = 0; i < picture.data.length; i += 4) {
      colours.add((picture.data[i] << 16) | (picture.data[i + 1] << 8) | picture.data[i + 2]);
    }
    for (const hex of ['#ccccff', '#ff4444']) {
      assert.ok(colours.has(parseInt(hex.slice(1), 16)), `${hex} is not in the preview`);
    }
    await page.close();
  });

  test('the legend shows the colours the board is drawn in', {timeout: 60000}, async () => {
    const source = fs.readFileSync(path.join(repo, 'src/display/puzzle_display.cpp'), 'utf8');
    const constant = name => {
      const found = source.match(new RegExp(`const std::string ${name} = "(#[0-9a-fA-F]{6})";`));
      assert.ok(found, name);
      const hex = found[1];
      return `rgb(${[1, 3, 5].map(i => parseInt(hex.slice(i, i + 2), 16)).join(', ')})`;
    };
    const page = await openAt(1280, 'dark');
    const legend = await page.$$eval('.legend li', items => items.map(li => ({
      text: li.textContent.trim(),
      colour: getComputedStyle(li.querySelector('.swatch'), '::before').backgroundColor})));
    assert.deepEqual(legend.map(l => l.colour),
                     ['PATH_COLOR', 'PATH_HEAD_COLOR', 'DEAD_END_COLOR', 'PLAYBACK_HEAD_COLOR'].map(constant));
    // Beside the board on a wide screen, and under it on a phone.
    const [board, box] = await page.evaluate(() => ['#board', '.legend'].map(
        s => document.querySelector(s).getBoundingClientRect().toJSON()));
    assert.ok(box.left >= board.right && box.top < board.bottom, JSON.stringify({board, box}));
    await page.close();
  });

  test('printed, the page gives the board and the puzzle\'s text, and no control', {timeout: 60000},
       async () => {
    const page = await openAt(1280, 'light');
    await page.emulateMediaType('print');
    const printed = await page.evaluate(() => {
      const shown = e => e.getClientRects().length > 0;
      return {
        controls: [...document.querySelectorAll('button, select, input, textarea, a')]
                      .filter(shown).map(e => e.id || e.tagName),
        board: shown(document.getElementById('board')),
        text: document.querySelector('#printed-puzzle pre').textContent,
        console: shown(document.getElementById('console')),
      };
    });
    assert.deepEqual(printed.controls, []);
    assert.equal(printed.board, true);
    assert.equal(printed.console, false);
    assert.equal(printed.text, fs.readFileSync(path.join(fixtures, PUZZLE), 'latin1'));
    const pdf = await page.pdf({format: 'A4'});
    assert.ok(pdf.length > 1000);
    await page.close();
  });
});
