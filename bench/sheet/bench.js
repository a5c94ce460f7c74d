// HyperFormula on the sheets kalven_sheet_bench measures (bench/sheet_bench.cpp):
// the chain sheet and the grid of SUM over the row above, built with
// buildFromArray until the last cell reads its value, and changed at A1 with
// setCellContents until it reads the new one. Prints one JSON object of
// milliseconds per operation, the median of the runs.
//
//     npm ci --prefix bench/sheet
//     node bench/sheet/bench.js [--runs 7]
import { parseArgs } from 'node:util';

import { HyperFormula } from 'hyperformula';

const { values: options } = parseArgs({ options: { runs: { type: 'string', default: '7' } } });
const runs = Number(options.runs);
const columns = 13;
const rows = 8192;
const letter = (c) => String.fromCharCode(65 + c);

function chainSheet() {
    const sheet = [];
    for (let r = 0; r < rows; r++) {
        const line = [];
        for (let c = 0; c < columns; c++) {
            if (c === 0 && r === 0) line.push(1);
            else if (r === 0) line.push(`=${letter(c - 1)}${rows}+1`);
            else line.push(`=${letter(c)}${r}+1`);
        }
        sheet.push(line);
    }
    return sheet;
}

function sumGrid() {
    const sheet = [];
    for (let r = 0; r < rows; r++) {
        const line = [];
        for (let c = 0; c < columns; c++) line.push(r === 0 ? c + 1 : `=SUM(A${r}:M${r})/13`);
        sheet.push(line);
    }
    return sheet;
}

const options_ = { licenseKey: 'gpl-v3' };
const last = { sheet: 0, col: columns - 1, row: rows - 1 };

function median(times) {
    times.sort((a, b) => a - b);
    return times[Math.floor(times.length / 2)];
}

function expect(hf, value) {
    const got = hf.getCellValue(last);
    if (got !== value) throw new Error(`M8192 reads ${got}, not ${value}`);
}

function build(array, value) {
    const times = [];
    for (let i = 0; i < runs + 1; i++) {
        const start = process.hrtime.bigint();
        const hf = HyperFormula.buildFromArray(array, options_);
        expect(hf, value);
        const elapsed = Number(process.hrtime.bigint() - start) / 1e6;
        hf.destroy();
        if (i > 0) times.push(elapsed);  // the first run warms up
    }
    return median(times);
}

function change(array, values) {
    const hf = HyperFormula.buildFromArray(array, options_);
    const times = [];
    for (let i = 0; i < 2 * runs + 2; i++) {
        const [a1, value] = values[i % 2];
        const start = process.hrtime.bigint();
        hf.setCellContents({ sheet: 0, col: 0, row: 0 }, [[a1]]);
        expect(hf, value);
        const elapsed = Number(process.hrtime.bigint() - start) / 1e6;
        if (i > 1) times.push(elapsed);
    }
    hf.destroy();
    return median(times);
}

const chain = chainSheet();
const grid = sumGrid();
const result = {
    chain_build: build(chain, 106496),
    chain_change: change(chain, [[2, 106497], [1, 106496]]),
    sum_grid_build: build(grid, 7),
    sum_grid_change: change(grid, [[14, 8], [1, 7]]),
};
console.log(JSON.stringify(result));
