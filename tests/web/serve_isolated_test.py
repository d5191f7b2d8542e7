#!/usr/bin/env python3
"""tools/serve_isolated.py as a developer leaves it running: the isolation headers on every
file, nothing served from outside its folder (a link out of it, an escaped ..), no folder
listed, 400 for a path no file can have, silent connections closed at the timeout while the
server goes on serving, and one line (no traceback) when the port is taken."""

import os
import socket
import subprocess
import sys
import tempfile
import urllib.error
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
TOOL = os.path.join(HERE, "..", "..", "tools", "serve_isolated.py")
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL: " + what, file=sys.stderr)


def status_of(port, path):
    # The path goes out exactly as written (urllib would not send a raw %00 otherwise).
    with socket.create_connection(("127.0.0.1", port), timeout=60) as s:
        s.sendall(f"GET {path} HTTP/1.0\r\nHost: x\r\n\r\n".encode("latin-1"))
        reply = b""
        while chunk := s.recv(65536):
            reply += chunk
    head, _, body = reply.partition(b"\r\n\r\n")
    lines = head.decode("latin-1").split("\r\n")
    headers = dict(line.split(": ", 1) for line in lines[1:] if ": " in line)
    return int(lines[0].split()[1]), headers, body


def main():
    with tempfile.TemporaryDirectory() as work:
        site = os.path.join(work, "site")
        os.makedirs(os.path.join(site, "empty"))
        with open(os.path.join(site, "index.html"), "w") as f:
            f.write("the page")
        with open(os.path.join(site, "a.wasm"), "wb") as f:
            f.write(b"\0asm")
        with open(os.path.join(work, "secret"), "w") as f:
            f.write("outside")
        os.symlink(work, os.path.join(site, "out"))
        os.symlink("../secret", os.path.join(site, "secret-link"))
        os.symlink("a.wasm", os.path.join(site, "inside-link.wasm"))

        server = subprocess.Popen([sys.executable, TOOL, "--port", "0", "--timeout", "1", site],
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        try:
            line = server.stdout.readline()
            port = int(line.rstrip().rstrip("/").rsplit(":", 1)[1])

            for path, want in [("/", 200), ("/a.wasm", 200), ("/inside-link.wasm", 200),
                               ("/out/secret", 404), ("/secret-link", 404),
                               ("/..%2fsecret", 404), ("/../secret", 404), ("/empty/", 404),
                               ("/missing", 404), ("/%00", 400), ("/a.wasm%00.html", 400),
                               ("/%ff", 400)]:
                status, headers, body = status_of(port, path)
                check(status == want, f"{path}: status {status}, expected {want}")
                if want == 200:
                    check(headers.get("Cross-Origin-Opener-Policy") == "same-origin" and
                          headers.get("Cross-Origin-Embedder-Policy") == "require-corp",
                          f"{path}: no isolation headers: {headers}")
                check(b"outside" not in body, f"{path}: served the file outside the folder")
            _, headers, _ = status_of(port, "/a.wasm")
            check(headers.get("Content-Type") == "application/wasm", f"wasm type: {headers}")

            # Half-open connections: each is closed once silent for the timeout, and the
            # server serves meanwhile.
            idle = []
            for i in range(50):
                s = socket.create_connection(("127.0.0.1", port), timeout=60)
                if i % 2:
                    s.sendall(b"GET / HT")
                idle.append(s)
            status, _, _ = status_of(port, "/")
            check(status == 200, f"with 50 silent connections: status {status}")
            for s in idle:
                try:
                    closed = s.recv(65536) == b""
                except socket.timeout:
                    closed = False
                check(closed, "a silent connection was not closed")
                s.close()

            # The port taken: one line, status 1.
            taken = subprocess.run([sys.executable, TOOL, "--port", str(port), site],
                                   capture_output=True, text=True, timeout=60)
            check(taken.returncode == 1, f"port taken: status {taken.returncode}")
            check(taken.stderr.count("\n") == 1 and "Traceback" not in taken.stderr and
                  str(port) in taken.stderr, f"port taken: {taken.stderr!r}")
            missing = subprocess.run([sys.executable, TOOL, "--port", "0",
                                      os.path.join(work, "nothing")],
                                     capture_output=True, text=True, timeout=60)
            check(missing.returncode == 1 and missing.stderr.count("\n") == 1,
                  f"no folder: {missing.returncode} {missing.stderr!r}")
        finally:
            server.terminate()
            _, log = server.communicate(timeout=60)
        check("Traceback" not in log, "a traceback in the server's log:\n" + log)
    if failures:
        return 1
    print("serve_isolated: all held")
    return 0


if __name__ == "__main__":
    sys.exit(main())
