// The playground in headless Chromium, served on 127.0.0.1: a formula from
// the address, typing, the diagnostic with its caret and hint, the decimal
// setting, a formula filled down a pasted table, the sheet's grid, the
// function list and its search.
import assert from 'node:assert/strict';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { packageDir } from './package.js';
import { serve } from './server.js';

const playground = process.env.KALVEN_PLAYGROUND ?? path.join(packageDir, '..', 'playground');
let launchChromium;
try {
    ({ launchChromium } = await import('./browser.js'));
} catch (error) {
    throw new Error(`puppeteer-core is missing: npm ci --prefix wasm/test (${error.message})`);
}

let server;
let chromium;
let page;
const problems = [];

before(async () => {
    server = await serve(playground);
    chromium = await launchChromium();
    page = await chromium.browser.newPage();
    page.on('pageerror', (error) => problems.push(error.message));
    page.on('console', (message) => {
        if (message.type() === 'error') problems.push(message.text());
    });
});

after(async () => {
    await chromium?.close();
    await server?.close();
});

async function open(query) {
    await page.goto(`${server.url}index.html${query}`);
    await page.waitForSelector('body[data-ready]');
    assert.equal(await page.$eval('body', (b) => b.dataset.ready), 'true');
}

// The text of the element itself, without its children's.
const ownText = (id) =>
    page.$eval(id, (e) =>
        Array.from(e.childNodes)
            .filter((n) => n.nodeType === Node.TEXT_NODE)
            .map((n) => n.textContent)
            .join('')
    );

async function type(formula) {
    await page.$eval('#formula', (box) => {
        box.value = '';
    });
    await page.type('#formula', formula);
}

test('a formula from the address is evaluated', async () => {
    await open(`?formula=${encodeURIComponent('@PMT(1000,0.01,12)')}`);
    assert.equal(await ownText('#result'), '88.848788678');
    assert.equal(await page.$eval('#result', (e) => e.firstChild?.nodeType), 3); // a text node first
    assert.equal(await page.$eval('#value', (e) => e.textContent), 'number 88.84878867834168');
    assert.equal(await page.$eval('#diagnostic', (e) => e.hidden), true);
});

test('a failure from the address shows its column and a caret', async () => {
    await open(`?formula=${encodeURIComponent('+1+*2')}`);
    assert.equal(await ownText('#result'), '');
    const diagnostic = await page.$eval('#diagnostic', (e) => e.textContent);
    assert.equal(diagnostic, 'column 4: operand expected\n+1+*2\n   ^');
    assert.equal(await page.$eval('#hint', (e) => e.hidden), true);
});

test('a formula written as other spreadsheets write it gets its hint', async () => {
    await open(`?formula=${encodeURIComponent('=SUM(1,2)')}`);
    assert.equal(await page.$eval('#diagnostic', (e) => e.textContent), 'column 1: not a formula\n=SUM(1,2)\n^');
    assert.equal(await page.$eval('#hint', (e) => [e.hidden, e.textContent].join(' ')),
        'false Hint: formulas begin with + or @; functions are written @SUM(: @SUM(1,2)');
    await type('@SUM(1,2)');
    assert.equal(await ownText('#result'), '3');
    assert.equal(await page.$eval('#hint', (e) => e.hidden), true);
});

test('typed formulas are evaluated as they are typed', async () => {
    await open('');
    const cases = [
        ['+10/4', '2.5'],
        ['2*(3+4)', '14'],
        ['+"é"&"x"', 'ÉX'],
        ['@NA', 'NA'],
        ['+1/0', 'ERR'],
    ];
    for (const [formula, result] of cases) {
        await type(formula);
        assert.equal(await ownText('#result'), result, formula);
    }
    await type('2*(3+4)');
    assert.equal(await page.$eval('#bytecode', (e) => e.textContent), '05 02 00 05 03 00 05 04 00 09 04 0B 03');
    await type('@SQRT(2');
    assert.match(await page.$eval('#diagnostic', (e) => e.textContent), /^column 8: missing closing parenthesis\n/);
    await type('+"€"');
    assert.match(await page.$eval('#diagnostic', (e) => e.textContent), /^column 3: .*"€" \(U\+20AC\)/);
    assert.equal(new URL(page.url()).searchParams.get('formula'), '+"€"');
});

test('the decimal setting switches between point and comma', async () => {
    await open(`?formula=${encodeURIComponent('@SUM(1,2)/8')}`);
    assert.equal(await ownText('#result'), '0.375');
    await page.click('input[name=decimal][value=comma]');
    await page.waitForFunction(() => document.getElementById('result').textContent === '0,15');
    await type('@SUM(1;2,5)');
    assert.equal(await ownText('#result'), '3,5');
    await type('+1.5');
    assert.match(await page.$eval('#diagnostic', (e) => e.textContent), /^column 3: unexpected character/);
    await page.click('input[name=decimal][value=point]');
    await page.waitForFunction(() => document.getElementById('diagnostic').hidden);
    assert.equal(await ownText('#result'), '1.5');
    await open('?formula=1%2C5&decimal=comma');
    assert.equal(await ownText('#result'), '1,5');
});

// The fill-down table: each row's cells and result.
const filled = () =>
    page.$$eval('#rows tr', (rows) => rows.map((row) => Array.from(row.children, (cell) => cell.textContent)));

async function replace(id, text) {
    await page.$eval(id, (box) => {
        box.value = '';
    });
    await page.type(id, text);
}

test('a formula is filled down a pasted table', async () => {
    await open('');
    assert.deepEqual(await filled(), [
        ['', 'A', 'B', 'C', '+A1*B1+C1'],
        ['1', '2.5', '4', '1', '11'],
        ['2', '4', '3', '', '12'],
        ['3', '10', '0.5', '-2', '3'],
        ['4', '7', 'text', '1', '1'],
    ]);
    await replace('#row-formula', '@IF(A1>B1,"more",A1/$A$1)');
    assert.deepEqual((await filled()).map((row) => row.at(-1)), ['@IF(A1>B1,"more",A1/$A$1)', '1', 'MORE', 'MORE', 'MORE']);
    await replace('#table', '1,2\n3,4\n');
    await replace('#row-formula', '@SUM(A1..B1)');
    assert.deepEqual(await filled(), [['', 'A', 'B', '@SUM(A1..B1)'], ['1', '1', '2', '3'], ['2', '3', '4', '7']]);
    await replace('#row-formula', '=A1*2');
    assert.equal(await page.$eval('#rows-diagnostic', (e) => e.textContent), 'column 1: not a formula\nHint: formulas begin with + or @: +A1*2');
    assert.deepEqual(await filled(), []);
    await page.click('input[name=decimal][value=comma]');
    await replace('#table', '1,5;2\n');
    await replace('#row-formula', '+A1*B1');
    await page.waitForFunction(() => document.querySelectorAll('#rows tr').length === 2);
    assert.deepEqual((await filled())[1], ['1', '1,5', '2', '3']);
});

// The grid's boxes as they show, row by row, the first four columns.
const gridShown = () =>
    page.$$eval('#grid tr', (rows) =>
        rows.slice(1).map((row) => Array.from(row.querySelectorAll('input'), (box) => box.value).slice(0, 4))
    );

async function enterCell(cell, text) {
    await page.click(`#grid input[data-cell=${cell}]`);
    await page.$eval(`#grid input[data-cell=${cell}]`, (box) => {
        box.value = '';
    });
    await page.type(`#grid input[data-cell=${cell}]`, text);
    await page.keyboard.press('Enter');
}

test('the sheet: cells typed into, values and dependents updated', async () => {
    await open('');
    assert.deepEqual((await gridShown()).slice(0, 5), [
        ['Price', 'Quantity', 'Total', ''],
        ['2.5', '4', '10', ''],
        ['4', '3', '12', ''],
        ['', 'Sum', '22', ''],
        ['', '', '', ''],
    ]);
    await enterCell('B2', '10');
    assert.deepEqual((await gridShown()).slice(1, 4).map((row) => row[2]), ['25', '12', '37']);
    await enterCell('D4', '+C4*2');
    assert.equal((await gridShown())[3][3], '74');
    await page.click('#grid input[data-cell=D4]');
    assert.equal(await page.$eval('#grid input[data-cell=D4]', (box) => box.value), '+C4*2');
    assert.equal(await page.$eval('#cell-status', (e) => e.textContent), 'D4: +C4*2 = 74');
    await page.keyboard.press('Escape');
    await enterCell('A5', '+A5+1');
    assert.equal(await page.$eval('#cell-status', (e) => e.textContent), 'On a cycle: A5 (ERR until it is broken)');
    assert.equal((await gridShown())[4][0], 'ERR');
    await enterCell('A5', '+1+*2');
    await page.click('#grid input[data-cell=A5]');
    assert.equal(await page.$eval('#cell-status', (e) => e.textContent), 'A5: +1+*2: column 4: operand expected');
    await page.keyboard.press('Escape');
    await page.click('input[name=decimal][value=comma]');
    await page.waitForFunction(() => document.querySelector('#grid input[data-cell=A2]').value === '2,5');
    assert.deepEqual((await gridShown())[1], ['2,5', '10', '25', '']);
    await page.click('input[name=decimal][value=point]');
});

test('the function list shows every function and finds them', async () => {
    await open('');
    const all = await page.$$eval('#functions li', (items) => items.length);
    assert.ok(all >= 90, `${all} functions`);
    await page.type('#search', 'pmt');
    const rows = await page.$$eval('#functions li', (items) =>
        items.map((i) => [i.querySelector('.signature').textContent, i.querySelector('.description').textContent])
    );
    assert.deepEqual(rows.map(([signature]) => signature), ['@PMT(principal, rate, term)']);
    assert.match(rows[0][1], /payment per period/);
    await page.click('#functions li');
    assert.match(await page.$eval('#formula', (box) => box.value), /@PMT\($/);
    await page.$eval('#search', (box) => {
        box.value = '';
    });
    await page.type('#search', 'depreciation');
    assert.equal(await page.$$eval('#functions li', (items) => items.length), 3);
});

test('the page reported no error', () => {
    assert.deepEqual(problems, []);
});
