// The playground: one engine of the kalven package, the formula evaluated as
// it is typed, and a formula filled down a pasted table.
// index.html?formula=TEXT opens with TEXT evaluated; &decimal=comma with the
// comma settings.
import { createEngine, NA, ERR, CompileError } from './kalven/index.js';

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

let engine;
let decimal = 'point';

async function useSettings(name) {
    const next = await createEngine(settings[name]);
    engine?.dispose();
    engine = next;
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
        });
    }
    evaluate();
    fillDown();
    listFunctions();
    document.body.dataset.ready = 'true';
}

start().catch((error) => {
    diagnostic.textContent = `The engine could not be loaded: ${error.message}`;
    diagnostic.hidden = false;
    document.body.dataset.ready = 'failed';
});
