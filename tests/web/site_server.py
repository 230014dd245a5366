"""A folder served on 127.0.0.1 for the page's tests and its measuring script."""
import http.server
import os
import sys
import threading
import time


class Site:
    """A folder served on 127.0.0.1, on a free port, from a thread. A file with a .gz copy goes
    as that copy, with Content-Encoding: gzip, to a browser that takes it; files asked for and
    not there are kept in missing; delays holds seconds to wait before sending a file. Like many
    static hosts it sends Last-Modified and no Cache-Control; the folder it serves may be changed
    while it runs (folder)."""

    def __init__(self, folder, delays=None, host="127.0.0.1"):
        site = self
        self.folder = folder
        self.missing, self.gzipped, self.delays = [], [], dict(delays or {})
        self.sent = []  # (file, bytes) in the order they were sent

        class Handler(http.server.SimpleHTTPRequestHandler):
            extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map,
                                  **{".wasm": "application/wasm",
                                     ".webmanifest": "application/manifest+json",
                                     ".js": "text/javascript"})

            def log_message(self, *args):
                pass

            def send_head(self):
                name = self.path.split("?", 1)[0].lstrip("/") or "index.html"
                time.sleep(site.delays.get(name, 0))
                folder = site.folder
                packed = os.path.join(folder, name + ".gz")
                if "gzip" in self.headers.get("Accept-Encoding", "") and os.path.isfile(packed):
                    site.gzipped.append(name)
                    f = open(packed, "rb")
                    self.send_response(200)
                    self.send_header("Content-Type", self.guess_type(name))
                    self.send_header("Content-Encoding", "gzip")
                    self.send_header("Last-Modified",
                                     self.date_time_string(os.fstat(f.fileno()).st_mtime))
                    size = os.fstat(f.fileno()).st_size
                    site.sent.append((name, size))
                    self.send_header("Content-Length", str(size))
                    self.end_headers()
                    return f
                path = os.path.join(folder, name)
                if not os.path.exists(path):
                    site.missing.append(name)
                elif os.path.isfile(path):
                    site.sent.append((name, os.path.getsize(path)))
                return super().send_head()

        def handler(*args, **kw):
            return Handler(*args, directory=site.folder, **kw)

        class Server(http.server.ThreadingHTTPServer):
            def handle_error(self, request, client_address):
                # A browser that drops a request it no longer needs is no fault of the page.
                if not isinstance(sys.exc_info()[1], (BrokenPipeError, ConnectionResetError)):
                    super().handle_error(request, client_address)

        self.server = Server((host, 0), handler)
        self.url = f"http://{host}:{self.server.server_address[1]}/"
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def stop(self):
        self.server.shutdown()
        self.server.server_close()
