// Debian's Chromium, headless, driven with puppeteer-core: shared by the browser tests and the
// browser bench.
import puppeteer from 'puppeteer-core';
import {PNG} from 'pngjs';

export {serveFolders} from './static_server.mjs';

export function launchBrowser() {
  return puppeteer.launch({
    executablePath: process.env.QUILLO_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    // As root Chromium runs only without its sandbox. The colour profile is fixed so that
    // screenshots hold the canvas's own pixel values.
    args: ['--no-sandbox', '--force-color-profile=srgb', '--disable-gpu'],
  });
}

// The board canvas's pixels as the screen shows them.
export async function canvasShot(page) {
  const clip = await page.$eval('#board', canvas => {
    const box = canvas.getBoundingClientRect();
    return {x: box.left + canvas.clientLeft, y: box.top + canvas.clientTop,
            width: canvas.clientWidth, height: canvas.clientHeight};
  });
  return PNG.sync.read(Buffer.from(await page.screenshot({clip, type: 'png'})));
}
