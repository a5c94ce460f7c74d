// The playground: one engine of the kalven package, the formula evaluated as
// it is typed. index.html?formula=TEXT opens with TEXT evaluated;
// &decimal=comma with the comma settings.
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
    searchBox.addEventListener('input', listFunctions);
    for (const radio of document.querySelectorAll('input[name=decimal]')) {
        radio.addEventListener('change', async () => {
            await useSettings(radio.value);
            evaluate();
        });
    }
    evaluate();
    listFunctions();
    document.body.dataset.ready = 'true';
}

start().catch((error) => {
    diagnostic.textContent = `The engine could not be loaded: ${error.message}`;
    diagnostic.hidden = false;
    document.body.dataset.ready = 'failed';
});
