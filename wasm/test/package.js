// The package under test: the folder KALVEN_PACKAGE names (CTest sets it),
// else build-wasm/package of this tree.
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
export const packageDir = process.env.KALVEN_PACKAGE ?? path.join(here, '..', '..', 'build-wasm', 'package');
export const kalven = await import(pathToFileURL(path.join(packageDir, 'index.js')).href);
