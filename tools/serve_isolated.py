#!/usr/bin/env python3
"""Serves a folder (by default build-web/) on 127.0.0.1 with the two headers that make the
page cross-origin isolated, so that the browser gives it shared memory and the page loads the
threaded module (vortrel-threads.js):

    Cross-Origin-Opener-Policy: same-origin
    Cross-Origin-Embedder-Policy: require-corp

    python3 tools/serve_isolated.py [--port 8765] [--bind 127.0.0.1] [FOLDER]

Any other static server does for the single-thread page; this one only adds the headers."""

import argparse
import functools
import http.server
import sys

ISOLATION_HEADERS = {
    "Cross-Origin-Opener-Policy": "same-origin",
    "Cross-Origin-Embedder-Policy": "require-corp",
}


class IsolatedHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript"}

    def end_headers(self):
        for name, value in ISOLATION_HEADERS.items():
            self.send_header(name, value)
        # A page kept from a server without the headers must not stand in for this one.
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("folder", nargs="?", default="build-web")
    parser.add_argument("--port", type=int, default=8765)
    parser.add_argument("--bind", default="127.0.0.1")
    args = parser.parse_args(argv)
    handler = functools.partial(IsolatedHandler, directory=args.folder)
    with http.server.ThreadingHTTPServer((args.bind, args.port), handler) as server:
        print(f"Serving {args.folder} cross-origin isolated on http://{args.bind}:{args.port}/",
              flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
