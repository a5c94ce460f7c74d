// The JavaScript examples of the package's README and of the project's
// README run as they are written, against the package under test: each
// ```js block is an ES module whose import of 'kalven' is pointed at the
// package.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { describe, test } from 'node:test';
import { fileURLToPath, pathToFileURL } from 'node:url';

import { packageDir } from './package.js';

const root = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
const entry = pathToFileURL(path.join(packageDir, 'index.js')).href;

function examples(file) {
    const text = readFileSync(path.join(root, file), 'utf8');
    return Array.from(text.matchAll(/^```js\n([\s\S]*?)^```$/gm), (match) => ({
        line: text.slice(0, match.index).split('\n').length,
        code: match[1],
    }));
}

for (const file of ['wasm/package/README.md', 'README.md']) {
    describe(file, () => {
        const blocks = examples(file);
        test('has examples', () => assert.ok(blocks.length > 0));
        for (const { line, code } of blocks) {
            test(`the example at line ${line} runs`, async () => {
                assert.match(code, /from 'kalven'/, 'it imports the package');
                const module = code.replaceAll("from 'kalven'", `from ${JSON.stringify(entry)}`);
                await import(`data:text/javascript,${encodeURIComponent(module)}`);
            });
        }
    });
}
