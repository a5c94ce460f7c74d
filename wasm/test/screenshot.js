// Takes the README's picture of the playground, docs/images/playground.png,
// with headless Chromium: node wasm/test/screenshot.js (after
// tools/build-wasm and npm ci --prefix wasm/test).
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { launchChromium } from './browser.js';
import { serve } from './server.js';

const root = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
const server = await serve(path.join(root, 'build-wasm', 'playground'));
const chromium = await launchChromium();
try {
    const page = await chromium.browser.newPage();
    await page.setViewport({ width: 900, height: 760, deviceScaleFactor: 1 });
    await page.goto(`${server.url}index.html?formula=${encodeURIComponent('@PMT(1000,0.01,12)*12-1000')}`);
    await page.waitForSelector('body[data-ready]');
    await page.type('#search', 'payment');
    await page.screenshot({ path: path.join(root, 'docs', 'images', 'playground.png') });
} finally {
    await chromium.close();
    await server.close();
}
