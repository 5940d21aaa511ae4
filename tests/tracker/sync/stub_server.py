#!/usr/bin/python3
"""A misbehaving server for the sync's failure tests, on 127.0.0.1:PORT.

Usage: stub_server.py PORT 500            every request fails with 500
       stub_server.py PORT stall          requests are read and never answered
       stub_server.py PORT 412 UPSTREAM   passes requests to UPSTREAM (an origin), but
                                          the first conditional PUT finds the item
                                          changed by someone else meanwhile (412)
"""
import http.server
import sys
import threading
import time
import urllib.error
import urllib.request

PORT, MODE = int(sys.argv[1]), sys.argv[2]
UPSTREAM = sys.argv[3] if len(sys.argv) > 3 else ""
changed_once = threading.Event()


def upstream(method, path, body=None, headers=None):
    request = urllib.request.Request(UPSTREAM + path, data=body, method=method,
                                     headers=headers or {})
    try:
        with urllib.request.urlopen(request) as answer:
            return answer.status, dict(answer.headers), answer.read()
    except urllib.error.HTTPError as error:
        return error.code, dict(error.headers), error.read()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *arguments):
        pass

    def answer(self, status, headers, body):
        self.send_response(status)
        for name in ("ETag", "Content-Type"):
            if name in headers:
                self.send_header(name, headers[name])
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def handle_any(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", 0)))
        if MODE == "500":
            return self.answer(500, {}, b"broken")
        if MODE == "stall":
            time.sleep(3600)
            return
        if self.command == "PUT" and "If-Match" in self.headers and not changed_once.is_set():
            changed_once.set()
            status, headers, item = upstream("GET", self.path)
            text = item.decode()
            lines = [("SUMMARY:Changed meanwhile" if line.startswith("SUMMARY") else line)
                     for line in text.replace("\r\n", "\n").split("\n")]
            text = "\r\n".join(lines).replace("END:VTODO", "X-OTHER-EDIT:1\r\nEND:VTODO")
            upstream("PUT", self.path, text.encode(),
                     {"Content-Type": "text/calendar", "If-Match": headers["ETag"]})
            return self.answer(412, {}, b"changed meanwhile")
        forwarded = {name: self.headers[name]
                     for name in ("Depth", "Content-Type", "If-Match", "If-None-Match")
                     if name in self.headers}
        self.answer(*upstream(self.command, self.path, body, forwarded))

    do_GET = do_PUT = do_DELETE = do_PROPFIND = do_REPORT = do_OPTIONS = handle_any


http.server.ThreadingHTTPServer(("127.0.0.1", PORT), Handler).serve_forever()
