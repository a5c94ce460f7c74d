// kalven.wasm exports the whole C interface: every symbol of the library's
// version script (engine/kalven.map, read here on its own, so a fault in the
// build's reading of it shows), the binding's calls and the allocator.
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { test } from 'node:test';

import { packageDir } from './package.js';

const here = path.dirname(fileURLToPath(import.meta.url));
const mapFile = process.env.KALVEN_MAP ?? path.join(here, '..', '..', 'engine', 'kalven.map');

// The names in each version node's global: list.
function mapSymbols(text) {
    const symbols = [];
    const withoutComments = text.replace(/\/\*[\s\S]*?\*\//g, '');
    for (const node of withoutComments.matchAll(/[\w.]+\s*\{([^}]*)\}/g)) {
        const global = node[1].split(/local\s*:/)[0].replace(/global\s*:/, '');
        for (const entry of global.split(';')) {
            if (entry.trim() !== '') symbols.push(entry.trim());
        }
    }
    return symbols;
}

test('the module exports every symbol of the version script, the binding and the allocator', async () => {
    const symbols = mapSymbols(await readFile(mapFile, 'utf8'));
    assert.ok(symbols.includes('CE16CALCNOW') && symbols.includes('kalven_evaluate'), symbols.join(' '));
    const module = new WebAssembly.Module(await readFile(path.join(packageDir, 'kalven.wasm')));
    const exported = new Set(WebAssembly.Module.exports(module).map((entry) => entry.name));
    const binding = ['kalven_wasm_start', 'kalven_wasm_take_message', 'kalven_wasm_evaluate_cells', 'malloc', 'free'];
    const missing = [...symbols, ...binding].filter((name) => !exported.has(name));
    assert.deepEqual(missing, []);
});
