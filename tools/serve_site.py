#!/usr/bin/env python3
"""Serves the web page's folder on one address: each file compressed, from
the .gz the build puts beside it, to a browser that accepts gzip.
   tools/serve_site.py FOLDER [PORT] [ADDRESS]
PORT 0 takes a free port; the first line printed names the address served."""
import http.server
import os
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      '.wasm': 'application/wasm', '.js': 'text/javascript', '.CFG': 'text/plain'}

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            path = os.path.join(path, 'index.html')
        packed = path + '.gz'
        accepts = 'gzip' in self.headers.get('Accept-Encoding', '')
        if not (accepts and os.path.isfile(path) and os.path.isfile(packed)):
            return super().send_head()
        f = open(packed, 'rb')
        self.send_response(200)
        self.send_header('Content-Type', self.guess_type(path))
        self.send_header('Content-Encoding', 'gzip')
        self.send_header('Vary', 'Accept-Encoding')
        self.send_header('Content-Length', str(os.fstat(f.fileno()).st_size))
        self.send_header('Cache-Control', 'no-cache')
        self.end_headers()
        return f


def main():
    folder = sys.argv[1]
    port = int(sys.argv[2]) if len(sys.argv) > 2 else 8000
    address = sys.argv[3] if len(sys.argv) > 3 else '127.0.0.1'
    handler = lambda *a, **k: Handler(*a, directory=folder, **k)
    with http.server.ThreadingHTTPServer((address, port), handler) as server:
        print(f'serving http://{address}:{server.server_address[1]}/', flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass


if __name__ == '__main__':
    main()
