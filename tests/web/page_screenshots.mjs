// The page's pictures in docs/browser.md: the page at 1280 x 1000 on the bundled puzzle, paused
// in the middle of its search, once in the light scheme and once in the dark one.
// Usage: node page_screenshots.mjs SITE_DIR OUTPUT_DIR
import fs from 'node:fs';
import path from 'node:path';
import {launchBrowser, serveFolders} from './browser.mjs';

const [site, output] = process.argv.slice(2).map(p => path.resolve(p));
if (!site || !output) {
  console.error('usage: node page_screenshots.mjs SITE_DIR OUTPUT_DIR');
  process.exit(2);
}

const server = await serveFolders({'/': site});
const browser = await launchBrowser();
try {
  for (const scheme of ['light', 'dark']) {
    const page = await browser.newPage();
    await page.setViewport({width: 1280, height: 1000, deviceScaleFactor: 1});
    await page.emulateMediaFeatures([{name: 'prefers-color-scheme', value: scheme}]);
    await page.goto(server.url + 'index.html');
    await page.waitForFunction(() => !document.getElementById('start').disabled, {timeout: 15000});
    await page.click('#start');
    // A hundred steps into the search, paused: the walk, its head and the marks under the slider.
    await page.waitForFunction(() => Number(document.getElementById('timeline').max) >= 100,
                               {timeout: 15000, polling: 10});
    await page.click('#pause');
    await page.waitForFunction(() => /paused$/.test(document.title), {timeout: 5000});
    await page.evaluate(() => document.activeElement.blur());
    await page.mouse.move(0, 0);
    const file = path.join(output, `page-${scheme}.png`);
    fs.writeFileSync(file, await page.screenshot({type: 'png', fullPage: true}));
    console.log(`${file}: ${fs.statSync(file).size} bytes`);
    await page.close();
  }
} finally {
  await browser.close();
  await server.close();
}
