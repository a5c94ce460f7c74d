// The npm tarball (KALVEN_TARBALL): what it holds, and that it installs
// offline into an empty folder and works there, in an ES module, in
// CommonJS without Node's require of ES modules (as Node 18 to 20.18 are),
// and in a program that does both.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { test } from 'node:test';

import { packageDir } from './package.js';

const tarball = process.env.KALVEN_TARBALL ?? path.join(packageDir, '..', 'kalven-1.2.0.tgz');

test('the tarball holds the module, its declarations and kalven.wasm', () => {
    const files = execFileSync('tar', ['-tzf', tarball], { encoding: 'utf8' }).trim().split('\n').sort();
    assert.deepEqual(files, [
        'package/LICENSE',
        'package/README.md',
        'package/index.cjs',
        'package/index.d.cts',
        'package/index.d.ts',
        'package/index.js',
        'package/kalven.wasm',
        'package/package.json',
    ]);
    assert.ok(statSync(path.join(packageDir, 'kalven.wasm')).size <= 480000);
});

test('it installs offline into an empty folder', () => {
    const folder = mkdtempSync(path.join(tmpdir(), 'kalven-install-'));
    try {
        const npm = process.platform === 'win32' ? 'npm.cmd' : 'npm';
        execFileSync(npm, ['install', '--offline', '--no-audit', '--no-fund', '--ignore-scripts', tarball], {
            cwd: folder,
            stdio: ['ignore', 'ignore', 'inherit'],
        });
        const installed = JSON.parse(readFileSync(path.join(folder, 'node_modules', 'kalven', 'package.json'), 'utf8'));
        assert.equal(installed.type, 'module');
        assert.equal(installed.dependencies, undefined);
        assert.equal(installed.version, path.basename(tarball).match(/^kalven-(.*)\.tgz$/)[1]);

        writeFileSync(
            path.join(folder, 'main.mjs'),
            [
                "import { createEngine, NA, CompileError } from 'kalven';",
                'const e = await createEngine({ decimal: ",", listSeparator: ";" });',
                "let failure = '';",
                "try { e.calc('+1+*2'); } catch (x) { failure = x instanceof CompileError ? x.message : 'other'; }",
                "console.log(e.text('+10/4'), e.calc('@NA') === NA, failure, e.version);",
            ].join('\n')
        );
        const output = execFileSync(process.execPath, ['main.mjs'], { cwd: folder, encoding: 'utf8' });
        assert.equal(output, `2,5 true column 4: operand expected ${installed.version}\n`);

        writeFileSync(
            path.join(folder, 'main.cjs'),
            [
                "const { createEngine, NA, ERR, CompileError } = require('kalven');",
                'createEngine({ decimal: ",", listSeparator: ";" }).then((e) => {',
                "    let failure = '';",
                "    try { e.calc('=1+1'); } catch (x) { failure = x instanceof CompileError ? x.hint : 'other'; }",
                "    console.log(e.text('+10/4'), e.calc('@NA') === NA, JSON.stringify(e.calc('+1/0')), failure);",
                '});',
            ].join('\n')
        );
        const required = execFileSync(process.execPath, ['--no-experimental-require-module', 'main.cjs'], {
            cwd: folder,
            encoding: 'utf8',
        });
        assert.equal(required, '2,5 true {"kind":"err"} formulas begin with + or @: +1+1\n');

        // Both entries in one program: two copies of the package, one NA.
        writeFileSync(
            path.join(folder, 'both.mjs'),
            [
                "import { createRequire } from 'node:module';",
                "import * as imported from 'kalven';",
                'const required = createRequire(import.meta.url)("kalven");',
                'const a = await imported.createEngine();',
                'const b = await required.createEngine();',
                'console.log(imported.createEngine !== required.createEngine, imported.NA === required.NA,',
                "    imported.ERR === required.ERR, a.calc('@NA') === required.NA, b.calc('+1/0') === imported.ERR,",
                "    a.calc('+A1', { cells: { A1: required.NA } }) === imported.NA);",
            ].join('\n')
        );
        const both = execFileSync(process.execPath, ['--no-experimental-require-module', 'both.mjs'], {
            cwd: folder,
            encoding: 'utf8',
        });
        assert.equal(both, 'true true true true true true\n');
    } finally {
        rmSync(folder, { recursive: true, force: true });
    }
});
