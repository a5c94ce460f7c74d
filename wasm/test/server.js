// A small static server on 127.0.0.1 for the playground: serve(folder)
// resolves to { url, close } on a free port.
import { createReadStream, statSync } from 'node:fs';
import { createServer } from 'node:http';
import path from 'node:path';

const types = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript; charset=utf-8',
    '.css': 'text/css; charset=utf-8',
    '.wasm': 'application/wasm',
    '.png': 'image/png',
};

export function serve(folder) {
    const root = path.resolve(folder);
    const server = createServer((request, response) => {
        const { pathname } = new URL(request.url, 'http://127.0.0.1');
        const file = path.join(root, decodeURIComponent(pathname).replace(/\/$/, '/index.html'));
        let size = -1;
        try {
            if (file.startsWith(root + path.sep)) size = statSync(file).isFile() ? statSync(file).size : -1;
        } catch {
            size = -1;
        }
        if (size < 0) {
            response.writeHead(404, { 'content-type': 'text/plain' }).end('not found\n');
            return;
        }
        response.writeHead(200, {
            'content-type': types[path.extname(file)] ?? 'application/octet-stream',
            'content-length': size,
            'cache-control': 'no-store',
        });
        createReadStream(file).pipe(response);
    });
    return new Promise((resolve, reject) => {
        server.once('error', reject);
        server.listen(0, '127.0.0.1', () => {
            resolve({
                url: `http://127.0.0.1:${server.address().port}/`,
                close: () => new Promise((done) => server.close(done)),
            });
        });
    });
}
