// The playground: one engine of the kalven package, the formula evaluated as
// it is typed, a formula filled down a pasted table, and a small sheet.
// index.html?formula=TEXT opens with TEXT evaluated; &decimal=comma with the
// comma settings.
import { createEngine, createSheet, NA, ERR, CompileError } from './kalven/index.js';

const settings = {
    point: {},
    comma: { decimal: ',', listSeparator: ';', thousands: '.' },
};

const $ = (id) => document.getElementById(id);
const formulaBox = $('formula');
const resultOutput = $('result');
const valueOutput = $('value');
const bytecodeOutput = $('bytecode');
const diagnostic = $('diagnostic');
const hintLine = $('hint');
const searchBox = $('search');
const tableBox = $('table');
const rowFormulaBox = $('row-formula');
const rowsTable = $('rows');
const rowsDiagnostic = $('rows-diagnostic');
const grid = $('grid');
const cellStatus = $('cell-status');

let engine;
let sheet;
let decimal = 'point';

// The sheet's grid, and what it holds to begin with.
const gridColumns = 6;
const gridRows = 10;
const firstEntries = {
    A1: 'Price', B1: 'Quantity', C1: 'Total',
    A2: 2.5, B2: 4, C2: '+A2*B2',
    A3: 4, B3: 3, C3: '+A3*B3',
    B4: 'Sum', C4: '@SUM(C2..C3)',
};

async function useSettings(name) {
    const next = await createEngine(settings[name]);
    const nextSheet = await createSheet(settings[name]);
    // The sheet keeps its entries, written as they were.
    const entries = sheet ? gridEntries() : firstEntries;
    nextSheet.batch(() => {
        for (const [cell, entry] of Object.entries(entries)) {
            if (typeof entry === 'number') nextSheet.setNumber(cell, entry);
            else nextSheet.enter(cell, entry);
        }
    });
    engine?.dispose();
    sheet?.dispose();
    engine = next;
    sheet = nextSheet;
    decimal = name;
}

function hex(bytes) {
    return Array.from(bytes, (b) => b.toString(16).toUpperCase().padStart(2, '0')).join(' ');
}

function describe(value) {
    if (value === NA) return 'NA';
    if (value === ERR) return 'ERR';
    if (typeof value === 'string') return `string ${JSON.stringify(value)}`;
    return `number ${value}`;
}

// "column 4: operand expected", the text and a caret under the column; and
// below, the hint for a habit of other spreadsheets the text shows.
function showFailure(formula, column, reason, hint) {
    const lines = [`column ${column}: ${reason}`];
    if (column !== undefined) lines.push(formula, `${' '.repeat(column - 1)}^`);
    diagnostic.textContent = lines.join('\n');
    diagnostic.hidden = false;
    if (hint) {
        hintLine.textContent = `Hint: ${hint}`;
        hintLine.hidden = false;
    }
}

function evaluate() {
    const formula = formulaBox.value;
    resultOutput.textContent = '';
    valueOutput.textContent = '';
    bytecodeOutput.textContent = '';
    diagnostic.textContent = '';
    diagnostic.hidden = true;
    hintLine.textContent = '';
    hintLine.hidden = true;
    if (formula !== '') {
        try {
            const value = engine.calc(formula);
            resultOutput.textContent = engine.text(formula);
            valueOutput.textContent = describe(value);
            bytecodeOutput.textContent = hex(engine.bytecode(formula));
        } catch (error) {
            if (error instanceof CompileError) {
                showFailure(formula, error.offset + 1, error.reason, error.hint);
            } else if (error instanceof RangeError && error.index !== undefined) {
                showFailure(formula, error.index + 1, error.message.replace(/^kalven: /, ''));
            } else {
                diagnostic.textContent = error.message;
                diagnostic.hidden = false;
            }
        }
    }
    const url = new URL(window.location.href);
    url.searchParams.set('formula', formula);
    if (decimal === 'point') url.searchParams.delete('decimal');
    else url.searchParams.set('decimal', decimal);
    window.history.replaceState(null, '', url);
}

// The pasted table as columns of cell values ({ A: [...], B: [...] }) and
// its rows of texts as pasted: tabs separate cells when there are any, else
// commas (semicolons with the decimal comma); a number is a number, an empty
// cell null, anything else a string.
function readTable(text) {
    const lines = text.split(/\r?\n/);
    while (lines.length > 0 && lines[lines.length - 1].trim() === '') lines.pop();
    const separator = text.includes('\t') ? '\t' : decimal === 'comma' ? ';' : ',';
    const rows = lines.map((line) => line.split(separator).map((cell) => cell.trim()));
    const width = Math.min(26, Math.max(0, ...rows.map((cells) => cells.length)));
    const columns = {};
    for (let c = 0; c < width; c++) {
        columns[String.fromCharCode(65 + c)] = rows.map((cells) => {
            const cell = cells[c] ?? '';
            if (cell === '') return null;
            const number = decimal === 'comma' ? cell.replace(',', '.') : cell;
            return /^[-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?$/.test(number) ? Number(number) : cell;
        });
    }
    return { rows, width, columns };
}

function cellElement(tag, text, className) {
    const cell = document.createElement(tag);
    cell.textContent = text;
    if (className) cell.className = className;
    return cell;
}

// Fills the formula down the table: compiled once for row 1, run for every
// row; each result as the engine writes it.
function fillDown() {
    rowsTable.replaceChildren();
    rowsDiagnostic.hidden = true;
    const text = rowFormulaBox.value;
    if (text === '') return;
    const { rows, width, columns } = readTable(tableBox.value);
    let results;
    try {
        const formula = engine.compile(text);
        try {
            results = formula.runRows(columns, { texts: 'all' });
        } finally {
            formula.dispose();
        }
    } catch (error) {
        rowsDiagnostic.textContent =
            error instanceof CompileError ? `column ${error.offset + 1}: ${error.reason}` : error.message;
        if (error.hint) rowsDiagnostic.textContent += `\nHint: ${error.hint}`;
        rowsDiagnostic.hidden = false;
        return;
    }
    const head = document.createElement('tr');
    head.append(cellElement('th', ''));
    for (let c = 0; c < width; c++) head.append(cellElement('th', String.fromCharCode(65 + c)));
    head.append(cellElement('th', text, 'result'));
    const body = rows.map((cells, k) => {
        const row = document.createElement('tr');
        row.append(cellElement('th', String(k + 1)));
        for (let c = 0; c < width; c++) row.append(cellElement('td', cells[c] ?? ''));
        row.append(cellElement('td', results.texts[k], 'result'));
        return row;
    });
    rowsTable.replaceChildren(head, ...body);
}

const gridCell = (column, row) => `${String.fromCharCode(65 + column)}${row}`;

// The grid's entries, numbers as numbers (they are written with the
// decimal character of the sheet that holds them).
function gridEntries() {
    const entries = {};
    for (let row = 1; row <= gridRows; row++) {
        for (let column = 0; column < gridColumns; column++) {
            const cell = gridCell(column, row);
            const entry = sheet.formula(cell);
            const value = sheet.value(cell);
            const number = Number(decimal === 'comma' ? entry.replace(',', '.') : entry);
            if (entry !== '') entries[cell] = typeof value === 'number' && number === value ? value : entry;
        }
    }
    return entries;
}

// Builds the grid: a box per cell, which shows the cell's value, and its
// entry while it has the focus.
function buildGrid() {
    const head = document.createElement('tr');
    head.append(cellElement('th', ''));
    for (let column = 0; column < gridColumns; column++) head.append(cellElement('th', String.fromCharCode(65 + column)));
    const rows = [head];
    for (let row = 1; row <= gridRows; row++) {
        const line = document.createElement('tr');
        line.append(cellElement('th', String(row)));
        for (let column = 0; column < gridColumns; column++) {
            const box = document.createElement('input');
            box.type = 'text';
            box.spellcheck = false;
            box.autocomplete = 'off';
            box.dataset.cell = gridCell(column, row);
            box.setAttribute('aria-label', box.dataset.cell);
            box.addEventListener('focus', () => {
                box.value = sheet.formula(box.dataset.cell);
                showCell(box.dataset.cell);
            });
            box.addEventListener('keydown', (event) => {
                if (event.key === 'Enter') box.blur();
                if (event.key === 'Escape') {
                    box.value = sheet.formula(box.dataset.cell);
                    box.blur();
                }
            });
            box.addEventListener('change', () => {
                sheet.enter(box.dataset.cell, box.value);
                refreshGrid();
            });
            box.addEventListener('blur', () => refreshGrid());
            const holder = document.createElement('td');
            holder.append(box);
            line.append(holder);
        }
        rows.push(line);
    }
    grid.replaceChildren(...rows);
}

// Every box but the one being typed in shows its cell's value, right
// aligned when it is a number; the status line, the last cell entered.
function refreshGrid() {
    for (const box of grid.querySelectorAll('input')) {
        const cell = box.dataset.cell;
        const value = sheet.value(cell);
        box.classList.toggle('number', typeof value === 'number');
        box.classList.toggle('error', value === ERR || value === NA);
        if (box !== document.activeElement) box.value = sheet.text(cell);
    }
    const cycles = sheet.cycles();
    if (cycles.length > 0) cellStatus.textContent = `On a cycle: ${cycles.join(', ')} (ERR until it is broken)`;
    else if (document.activeElement?.dataset.cell) showCell(document.activeElement.dataset.cell);
}

// "C2: +A2*B2 = 10", or why its formula does not compile.
function showCell(cell) {
    const entry = sheet.formula(cell);
    const failure = sheet.diagnosis(cell);
    if (failure) {
        cellStatus.textContent = `${cell}: ${entry}: column ${failure.offset + 1}: ${failure.reason}` +
            (failure.hint ? ` (hint: ${failure.hint})` : '');
    } else {
        cellStatus.textContent = entry === '' ? `${cell}: empty` : `${cell}: ${entry} = ${sheet.text(cell)}`;
    }
}

function listFunctions() {
    const list = $('functions');
    const words = searchBox.value.trim().toLowerCase().split(/\s+/).filter(Boolean);
    const rows = engine.functions().filter((f) => {
        const haystack = `${f.signature} ${f.description}`.toLowerCase();
        return words.every((w) => haystack.includes(w));
    });
    list.replaceChildren(
        ...rows.map((f) => {
            const item = document.createElement('li');
            if (f.description.startsWith('Not computed')) item.className = 'not-computed';
            const signature = document.createElement('span');
            signature.className = 'signature';
            signature.textContent = f.signature;
            const description = document.createElement('span');
            description.className = 'description';
            description.textContent = f.description;
            item.append(signature, description);
            item.title = `Insert ${f.name}`;
            item.addEventListener('click', () => insert(f.name));
            return item;
        })
    );
    $('function-count').textContent = `${rows.length} of ${engine.functions().length} functions`;
}

// Puts a function's name into the formula at the cursor.
function insert(name) {
    const start = formulaBox.selectionStart ?? formulaBox.value.length;
    const end = formulaBox.selectionEnd ?? start;
    formulaBox.setRangeText(name, start, end, 'end');
    formulaBox.focus();
    evaluate();
}

async function start() {
    const query = new URLSearchParams(window.location.search);
    const wanted = query.get('decimal') === 'comma' ? 'comma' : 'point';
    await useSettings(wanted);
    document.querySelector(`input[name=decimal][value=${wanted}]`).checked = true;
    formulaBox.value = query.get('formula') ?? '@PMT(1000,0.01,12)';
    $('version').textContent = engine.version;
    formulaBox.addEventListener('input', evaluate);
    tableBox.addEventListener('input', fillDown);
    rowFormulaBox.addEventListener('input', fillDown);
    searchBox.addEventListener('input', listFunctions);
    for (const radio of document.querySelectorAll('input[name=decimal]')) {
        radio.addEventListener('change', async () => {
            await useSettings(radio.value);
            evaluate();
            fillDown();
            refreshGrid();
        });
    }
    evaluate();
    fillDown();
    buildGrid();
    refreshGrid();
    listFunctions();
    document.body.dataset.ready = 'true';
}

start().catch((error) => {
    diagnostic.textContent = `The engine could not be loaded: ${error.message}`;
    diagnostic.hidden = false;
    document.body.dataset.ready = 'failed';
});
