"""A display across a network, as ssh -X or a lab's remote X gives one: a
TCP display that forwards to a local Xvfb, each way after a delay and at a
capped rate if asked, counting what crosses, and able to cut the first
connection it carries."""
import collections
import select
import socket
import threading
import time


def _listen_on_a_display_port():
    """A listening socket on 127.0.0.1 whose port is a display's (6000 and up)."""
    while True:
        listener = socket.socket()
        listener.bind(("127.0.0.1", 0))
        listener.listen(8)
        if listener.getsockname()[1] > 6000:
            return listener
        listener.close()


class DisplayProxy:
    """A display on TCP that forwards to xvfb.

    delay: seconds each byte takes each way; rate: bytes a second each way at
    the most (None: no cap). The first connection can be cut once the server
    has sent it cut_after_bytes, or cut_after_seconds after it came; the ones
    after it go through whole. sent[0] counts the bytes from the program to
    the server, sent[1] those back."""

    def __init__(self, xvfb, delay=0.0, rate=None, cut_after_bytes=None,
                 cut_after_seconds=None):
        self.target = f"/tmp/.X11-unix/X{xvfb.name[1:]}"
        self.delay, self.rate = delay, rate
        self.cut_after_bytes, self.cut_after_seconds = cut_after_bytes, cut_after_seconds
        self.sent = [0, 0]
        self._lock = threading.Lock()
        self.listener = _listen_on_a_display_port()
        self.name = f"127.0.0.1:{self.listener.getsockname()[1] - 6000}"
        threading.Thread(target=self._serve, daemon=True).start()

    def _serve(self):
        first = True
        while True:
            try:
                client, _ = self.listener.accept()
            except OSError:
                return
            client.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            server = socket.socket(socket.AF_UNIX)
            server.connect(self.target)
            _Link(self, client, server, cut=first).start()
            first = False

    def count(self, way, n):
        with self._lock:
            self.sent[way] += n

    def take_counts(self):
        """The bytes each way since the last call (or the start), and zero from there."""
        with self._lock:
            counts, self.sent = self.sent, [0, 0]
        return counts

    def close(self):
        self.listener.close()


class _Link:
    """One connection through the proxy: two ways, each a reader that queues what comes with
    the time it is due, and a writer that sends it then, at the rate allowed."""

    def __init__(self, proxy, client, server, cut):
        self.proxy, self.client, self.server = proxy, client, server
        self.cut = cut
        self.began = time.monotonic()
        self.from_server = 0
        self.closed = threading.Event()

    def start(self):
        for way, (source, sink) in enumerate(((self.client, self.server),
                                              (self.server, self.client))):
            queue = collections.deque()
            ready = threading.Condition()
            threading.Thread(target=self._read, args=(way, source, queue, ready),
                             daemon=True).start()
            threading.Thread(target=self._write, args=(way, sink, queue, ready),
                             daemon=True).start()
        if self.cut and self.proxy.cut_after_seconds is not None:
            threading.Timer(self.proxy.cut_after_seconds, self.close).start()

    def _read(self, way, source, queue, ready):
        try:
            while not self.closed.is_set():
                readable, _, _ = select.select([source], [], [], 0.1)
                if not readable:
                    continue
                data = source.recv(65536)
                if not data:
                    break
                if way == 1 and self.cut and self.proxy.cut_after_bytes is not None:
                    room = self.proxy.cut_after_bytes - self.from_server
                    if len(data) >= room:
                        data = data[:room]
                        with ready:
                            queue.append((time.monotonic() + self.proxy.delay, data, True))
                            ready.notify()
                        return
                    self.from_server += len(data)
                with ready:
                    queue.append((time.monotonic() + self.proxy.delay, data, False))
                    ready.notify()
        except OSError:
            pass
        with ready:
            queue.append((time.monotonic() + self.proxy.delay, b"", True))
            ready.notify()

    def _write(self, way, sink, queue, ready):
        try:
            while not self.closed.is_set():
                with ready:
                    while not queue:
                        ready.wait(0.1)
                        if self.closed.is_set():
                            return
                    due, data, last = queue.popleft()
                wait = due - time.monotonic()
                if wait > 0:
                    time.sleep(wait)
                if data:
                    sink.sendall(data)
                    self.proxy.count(way, len(data))
                    if self.proxy.rate:
                        time.sleep(len(data) / self.proxy.rate)
                if last:
                    break
        except OSError:
            pass
        self.close()

    def close(self):
        if self.closed.is_set():
            return
        self.closed.set()
        for end in (self.client, self.server):
            try:
                end.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            end.close()

