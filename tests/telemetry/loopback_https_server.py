#!/usr/bin/env python3
"""A loopback HTTPS server for the telemetry tests.

Listens on 127.0.0.1 at a free port with the given certificate, writes the port to --port-file
once it listens, and appends one JSON line per request to --log (method, path, headers, body in
Base64). What it answers is read from the path:

  /status/<code>/...   that status, with a short body (none for 204 and 304)
  /silent/...          reads the request and never answers
  /redirect/...        302 to plain HTTP on the same port, path /status/200/event
  /files/<name>        the bytes of <name> in --files, 404 when there is none
  /trickle/<ms>/<name> the same with its whole length announced, sent one byte every <ms>
"""
import argparse
import base64
import http.server
import json
import os
import ssl
import threading
import time

parser = argparse.ArgumentParser()
parser.add_argument("--cert", required=True)
parser.add_argument("--key", required=True)
parser.add_argument("--port-file", required=True)
parser.add_argument("--log", required=True)
parser.add_argument("--files", default="")
options = parser.parse_args()

log_lock = threading.Lock()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, format, *args):
        pass

    def record(self, body):
        entry = {
            "method": self.command,
            "path": self.path,
            "headers": {name.lower(): value for name, value in self.headers.items()},
            "body": base64.b64encode(body).decode("ascii"),
        }
        with log_lock, open(options.log, "a", encoding="utf-8") as log:
            log.write(json.dumps(entry) + "\n")

    def answer(self, status, body=b"", headers=None):
        self.send_response(status)
        for name, value in (headers or {}).items():
            self.send_header(name, value)
        if status not in (204, 304):
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if status not in (204, 304):
            self.wfile.write(body)

    def handle_request(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        self.record(body)
        parts = self.path.split("?")[0].split("/")
        kind = parts[1] if len(parts) > 1 else ""
        if kind == "status" and len(parts) > 2 and parts[2].isdigit():
            self.answer(int(parts[2]), b'{"ok":true}')
        elif kind == "silent":
            time.sleep(60)
            self.close_connection = True
        elif kind == "redirect":
            port = self.server.server_address[1]
            self.answer(302, b"", {"Location": f"http://127.0.0.1:{port}/status/200/event"})
        elif kind == "files" and options.files and len(parts) == 3:
            path = os.path.join(options.files, os.path.basename(parts[2]))
            if os.path.isfile(path):
                with open(path, "rb") as served:
                    self.answer(200, served.read(), {"Content-Type": "application/octet-stream"})
            else:
                self.answer(404, b"missing")
        elif kind == "trickle" and options.files and len(parts) == 4 and parts[2].isdigit():
            path = os.path.join(options.files, os.path.basename(parts[3]))
            with open(path, "rb") as served:
                body = served.read()
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            try:
                for byte in body:
                    self.wfile.write(bytes([byte]))
                    time.sleep(int(parts[2]) / 1000)
            except OSError:
                pass
            self.close_connection = True
        else:
            self.answer(404, b"unknown")

    do_GET = handle_request
    do_POST = handle_request


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True


server = Server(("127.0.0.1", 0), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(options.cert, options.key)
server.socket = context.wrap_socket(server.socket, server_side=True)
with open(options.port_file + ".tmp", "w", encoding="ascii") as port_file:
    port_file.write(str(server.server_address[1]))
os.replace(options.port_file + ".tmp", options.port_file)
server.serve_forever()
