// The npm tarball (KALVEN_TARBALL): what it holds, and that it installs
// offline into an empty folder and works there, in an ES module.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { test } from 'node:test';

import { packageDir } from './package.js';

const tarball = process.env.KALVEN_TARBALL ?? path.join(packageDir, '..', 'kalven-1.1.0.tgz');

test('the tarball holds the module, its declarations and kalven.wasm', () => {
    const files = execFileSync('tar', ['-tzf', tarball], { encoding: 'utf8' }).trim().split('\n').sort();
    assert.deepEqual(files, [
        'package/LICENSE',
        'package/README.md',
        'package/index.d.ts',
        'package/index.js',
        'package/kalven.wasm',
        'package/package.json',
    ]);
    assert.ok(statSync(path.join(packageDir, 'kalven.wasm')).size <= 400000);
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
    } finally {
        rmSync(folder, { recursive: true, force: true });
    }
});
