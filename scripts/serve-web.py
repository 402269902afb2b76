#!/usr/bin/env python3
"""Serves orvelo's page (build-web/site/ by default) on this computer only (127.0.0.1), with the
headers it needs: cross-origin isolation (COOP and COEP: the core's threads share memory, which
browsers allow only to an isolated page) and a Content-Security-Policy that allows nothing but
the page's own files and WebAssembly compiled from them.

  scripts/serve-web.py [--port N] [--root DIR] [--plain]

--port 0 takes any free port; the address is printed on the first line of standard output.
--plain leaves the isolation and policy headers out, as a bare static host does (the page's
service worker then adds them itself).
"""
import argparse
import functools
import http.server
import pathlib
import sys

POLICY = ("default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; "
          "img-src 'self'; connect-src 'self'; worker-src 'self'; object-src 'none'; "
          "base-uri 'none'; form-action 'none'; frame-ancestors 'none'")


class SiteHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".js": "text/javascript",
        ".mjs": "text/javascript",
        ".webmanifest": "application/manifest+json",
        ".svg": "image/svg+xml",
    }
    plain = False
    quiet = True

    def end_headers(self):
        if not self.plain:
            self.send_header("Cross-Origin-Opener-Policy", "same-origin")
            self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
            self.send_header("Cross-Origin-Resource-Policy", "same-origin")
            self.send_header("Content-Security-Policy", POLICY)
        self.send_header("X-Content-Type-Options", "nosniff")
        # Always asked again, so that a new build shows at the next reload.
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def list_directory(self, path):
        self.send_error(404)
        return None

    def log_message(self, format, *args):
        if not self.quiet:
            super().log_message(format, *args)


def main():
    root = pathlib.Path(__file__).resolve().parent.parent
    parser = argparse.ArgumentParser(description="Serves orvelo's page on 127.0.0.1.")
    parser.add_argument("--port", type=int, default=8780)
    parser.add_argument("--root", default=str(root / "build-web" / "site"))
    parser.add_argument("--plain", action="store_true",
                        help="no isolation or policy headers, as a bare static host")
    parser.add_argument("--log", action="store_true", help="print every request")
    args = parser.parse_args()
    site = pathlib.Path(args.root)
    if not (site / "index.html").is_file():
        print(f"orvelo: no page to serve in {site} (build it with scripts/build-web.sh)",
              file=sys.stderr)
        return 1
    SiteHandler.plain = args.plain
    SiteHandler.quiet = not args.log
    handler = functools.partial(SiteHandler, directory=str(site))
    try:
        server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), handler)
    except OSError as error:
        print(f"orvelo: cannot serve on 127.0.0.1:{args.port}: {error.strerror}; "
              "choose another port with --port", file=sys.stderr)
        return 1
    print(f"http://127.0.0.1:{server.server_address[1]}/", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
