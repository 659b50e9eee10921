#!/usr/bin/env python3
"""An HTTP server on loopback for the updater's tests, with Python's standard
library only.

  http_server.py --root DIR --port-file FILE [--log FILE] [--bodies FILE]
  http_server.py --record DIR --port-file FILE

It binds 127.0.0.1 on a free port and writes the port number to the port file
(whole, by renaming) once it listens; it serves until it is killed.

Serving mode answers GET and POST from the files below --root ("HTTP/1.0", a
Content-Length line; 404 for a missing file, nothing outside the root). With
--log, every request appends "METHOD target" and a line feed to the log file,
the target as it came (a proxy request carries the absolute form); with
--bodies, every POST appends its body and a line feed to that file. Paths are
normalized ("a/../b" is "b") before they are served; paths whose
first step begins with "_" ask for a behaviour; FILE is a path below the root:

  /_status/N                 status N with a short body
  /_redirect/N/LOCATION      status N, "Location: " + LOCATION (percent-decoded)
  /_padredirect/N/LOCATION   status 302 to LOCATION as above, with a body of N bytes
  /_loop/NAME                302 to itself: a redirect ring
  /_chunked/W/FILE           the file chunked, sizes in W hexadecimal digits
                             (zero-padded), chunks of 1000 bytes
  /_noclength/FILE           the file without Content-Length; the close ends it
  /_truncate/FILE            the full Content-Length, half the bytes, then close
  /_overlong/FILE            a Content-Length far above the file, the file, close
  /_silent/ANY               accepts the request and never answers
  /_stall/FILE               the header and half the file, then silence
  /_trickle/RATE/FILE        the header, then the file at RATE bytes a second
  /_slowheaders/ANY          a status line, then a header line every 0.1 s, no end
  /_endless/ANY              status 200 without Content-Length, then bytes, no end
  /_large/N/ANY              status 200 with a Content-Length of N, then N bytes
                             (a line of text again and again), made as they go
  /_doctype/ANY              status 200 and an HTML page

A path that names no file but has a file of its name with ".redirect" added
answers 302 with that file's text as the Location.

Recording mode keeps the exact bytes of each request (header, and the body its
Content-Length announces) as DIR/request-N.bin, N counting from 1, and answers
"HTTP/1.0 200 OK" with the body "ok".
"""

import argparse
import http.server
import os
import posixpath
import socketserver
import sys
import threading
import time
import urllib.parse

SILENCE = 120.0


def write_port(path, port):
    temporary = path + ".tmp"
    with open(temporary, "w") as out:
        out.write("%d\n" % port)
    os.replace(temporary, path)


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"
    root = "."
    log_path = None
    bodies_path = None
    log_lock = threading.Lock()

    def log_message(self, format, *args):
        pass

    def do_GET(self):
        self.serve()

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length)
        if self.bodies_path:
            with self.log_lock, open(self.bodies_path, "ab") as bodies:
                bodies.write(body + b"\n")
        self.serve()

    def record(self):
        if self.log_path:
            with self.log_lock, open(self.log_path, "a") as log:
                log.write("%s %s\n" % (self.command, self.path))

    def file_bytes(self, relative):
        full = os.path.realpath(os.path.join(self.root, relative))
        root = os.path.realpath(self.root)
        if not full.startswith(root + os.sep) or not os.path.isfile(full):
            return None
        with open(full, "rb") as source:
            return source.read()

    def reply(self, status, body, headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    def serve(self):
        self.record()
        path = posixpath.normpath(urllib.parse.urlsplit(self.path).path)
        steps = path.lstrip("/").split("/")
        kind = steps[0] if steps[0].startswith("_") else ""
        if kind == "_status":
            self.reply(int(steps[1]), b"status page\n", [("Content-Length", "12")])
            return
        if kind == "_redirect":
            location = urllib.parse.unquote("/".join(steps[2:]))
            self.reply(int(steps[1]), b"", [("Location", location), ("Content-Length", "0")])
            return
        if kind == "_padredirect":
            location = urllib.parse.unquote("/".join(steps[2:]))
            padding = b"p" * int(steps[1])
            self.reply(302, padding, [("Location", location), ("Content-Length", str(len(padding)))])
            return
        if kind == "_loop":
            self.reply(302, b"", [("Location", path), ("Content-Length", "0")])
            return
        if kind == "_silent":
            time.sleep(SILENCE)
            return
        if kind == "_slowheaders":
            self.wfile.write(b"HTTP/1.0 200 OK\r\n")
            for line in range(int(SILENCE * 10)):
                self.wfile.write(b"X-Slow-%d: 1\r\n" % line)
                self.wfile.flush()
                time.sleep(0.1)
            return
        if kind == "_endless":
            self.send_response(200)
            self.end_headers()
            block = bytes(65536)
            while True:
                self.wfile.write(block)
        if kind == "_large":
            self.serve_large(int(steps[1]))
            return
        if kind == "_trickle":
            self.serve_trickle(int(steps[1]), "/".join(steps[2:]))
            return
        if kind == "_doctype":
            page = b"<!DOCTYPE html>\n<html><body>Not here.</body></html>\n"
            self.reply(200, page, [("Content-Length", str(len(page)))])
            return
        if kind == "_chunked":
            self.serve_chunked(int(steps[1]), "/".join(steps[2:]))
            return
        relative = "/".join(steps[1:]) if kind else "/".join(steps)
        data = self.file_bytes(relative)
        redirect = None if kind or data is not None else self.file_bytes(relative + ".redirect")
        if redirect is not None:
            self.reply(302, b"", [("Location", redirect.decode().strip()), ("Content-Length", "0")])
            return
        if data is None:
            self.reply(404, b"no such file\n", [("Content-Length", "13")])
            return
        if kind == "_noclength":
            self.reply(200, data)
        elif kind == "_truncate":
            self.reply(200, data[:len(data) // 2], [("Content-Length", str(len(data)))])
        elif kind == "_overlong":
            self.reply(200, data, [("Content-Length", str(len(data) + 1000000))])
        elif kind == "_stall":
            self.reply(200, data[:len(data) // 2], [("Content-Length", str(len(data)))])
            self.wfile.flush()
            time.sleep(SILENCE)
        else:
            self.reply(200, data, [("Content-Length", str(len(data)))])

    def serve_trickle(self, rate, relative):
        data = self.file_bytes(relative)
        if data is None:
            self.reply(404, b"no such file\n", [("Content-Length", "13")])
            return
        self.send_response(200)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        piece = max(1, rate // 10)
        for start in range(0, len(data), piece):
            self.wfile.write(data[start:start + piece])
            self.wfile.flush()
            time.sleep(piece / rate)

    def serve_large(self, size):
        self.send_response(200)
        self.send_header("Content-Length", str(size))
        self.end_headers()
        block = b"A large reply, made as it goes.\r\n" * 2048
        for start in range(0, size, len(block)):
            self.wfile.write(block[:min(len(block), size - start)])

    def serve_chunked(self, width, relative):
        data = self.file_bytes(relative)
        if data is None:
            self.reply(404, b"no such file\n", [("Content-Length", "13")])
            return
        self.protocol_version = "HTTP/1.1"
        self.send_response(200)
        self.send_header("Transfer-Encoding", "chunked")
        self.send_header("Connection", "close")
        self.end_headers()
        for start in range(0, len(data), 1000):
            chunk = data[start:start + 1000]
            self.wfile.write(b"%0*x\r\n" % (width, len(chunk)) + chunk + b"\r\n")
        self.wfile.write(b"%0*x\r\n\r\n" % (width, 0))


class Recorder(socketserver.StreamRequestHandler):
    directory = "."
    count = 0
    lock = threading.Lock()

    def handle(self):
        data = b""
        while b"\r\n\r\n" not in data:
            piece = self.request.recv(65536)
            if not piece:
                return
            data += piece
        header, _, body = data.partition(b"\r\n\r\n")
        length = 0
        for line in header.split(b"\r\n"):
            if line.lower().startswith(b"content-length:"):
                length = int(line.split(b":", 1)[1])
        while len(body) < length:
            piece = self.request.recv(65536)
            if not piece:
                break
            body += piece
        with self.lock:
            Recorder.count += 1
            name = os.path.join(self.directory, "request-%d.bin" % Recorder.count)
        with open(name + ".tmp", "wb") as out:
            out.write(header + b"\r\n\r\n" + body)
        os.replace(name + ".tmp", name)
        self.request.sendall(b"HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok")


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        # A client that hangs up on an endless or slow reply is no error here.
        pass


class RecordingServer(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root")
    parser.add_argument("--record")
    parser.add_argument("--log")
    parser.add_argument("--bodies")
    parser.add_argument("--port-file", required=True)
    arguments = parser.parse_args()
    if arguments.record:
        Recorder.directory = arguments.record
        server = RecordingServer(("127.0.0.1", 0), Recorder)
    elif arguments.root:
        Handler.root = arguments.root
        Handler.log_path = arguments.log
        Handler.bodies_path = arguments.bodies
        server = Server(("127.0.0.1", 0), Handler)
    else:
        parser.error("--root or --record")
    write_port(arguments.port_file, server.server_address[1])
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
