// kalven.wasm exports what the package calls, and of the C interface only
// that: each name index.js takes from the module's exports, and no symbol of
// the library's version script (engine/kalven.map) that index.js does not
// call. Both files are read here on their own, so a fault in the build's
// reading of them shows.
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { test } from 'node:test';

import { packageDir } from './package.js';

const here = path.dirname(fileURLToPath(import.meta.url));
const mapFile = process.env.KALVEN_MAP ?? path.join(here, '..', '..', 'engine', 'kalven.map');
const moduleSource = path.join(here, '..', 'package', 'index.js');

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

test('the module exports what the package calls, and of the version script nothing else', async () => {
    const symbols = mapSymbols(await readFile(mapFile, 'utf8'));
    assert.ok(symbols.includes('CE16CALCNOW') && symbols.includes('kalven_evaluate'), symbols.join(' '));
    const source = await readFile(moduleSource, 'utf8');
    const called = new Set([...source.matchAll(/exports\.(\w+)/g)].map((match) => match[1]));
    // A call named in a string, for exports[call].
    for (const match of source.matchAll(/['"`](\w+)['"`]/g)) {
        if (symbols.includes(match[1])) called.add(match[1]);
    }
    assert.ok(called.has('kalven_evaluate') && called.has('malloc'), [...called].join(' '));
    const module = new WebAssembly.Module(await readFile(path.join(packageDir, 'kalven.wasm')));
    const exported = new Set(WebAssembly.Module.exports(module).map((entry) => entry.name));
    assert.deepEqual([...called].filter((name) => !exported.has(name)), []);
    assert.deepEqual(symbols.filter((name) => exported.has(name) && !called.has(name)), []);
});
