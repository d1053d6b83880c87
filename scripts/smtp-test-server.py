#!/usr/bin/python3
"""A small SMTP sink for the tests: listens on 127.0.0.1, speaks STARTTLS (or TLS from the
start), requires AUTH PLAIN or LOGIN with the given user and password, and stores every
message it accepts as <folder>/<n>.eml. Prints the port it listens on, then serves until
killed.

usage: smtp-test-server.py CERT KEY FOLDER USER PASSWORD [--implicit] [--reject-data] [--plain]
(--plain offers no TLS at all, as a careless server would.)
"""
import base64
import os
import socketserver
import ssl
import sys

cert, key, folder, user, password = sys.argv[1:6]
implicit = "--implicit" in sys.argv
reject_data = "--reject-data" in sys.argv
plain = "--plain" in sys.argv
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.minimum_version = ssl.TLSVersion.TLSv1_2
context.load_cert_chain(cert, key)
counter = [0]


class Session(socketserver.StreamRequestHandler):
    def setup(self):
        if implicit:
            self.request = context.wrap_socket(self.request, server_side=True)
        super().setup()
        self.tls = implicit

    def send(self, line):
        self.wfile.write((line + "\r\n").encode())
        self.wfile.flush()

    def readline(self):
        line = self.rfile.readline()
        if not line:
            raise EOFError
        return line.decode("utf-8", "replace").rstrip("\r\n")

    def handle(self):
        try:
            self.send("220 sink ready")
            authed = False
            sender = None
            rcpts = []
            while True:
                line = self.readline()
                verb = line.split(" ", 1)[0].upper()
                if verb in ("EHLO", "HELO"):
                    caps = ["250-sink", "250-8BITMIME"]
                    if not self.tls and not plain:
                        caps.append("250-STARTTLS")
                    else:
                        caps.append("250-AUTH PLAIN LOGIN")
                    caps.append("250 SIZE 10000000")
                    for c in caps:
                        self.send(c)
                elif verb == "STARTTLS" and not self.tls:
                    self.send("220 go ahead")
                    self.request = context.wrap_socket(self.request, server_side=True)
                    self.rfile = self.request.makefile("rb")
                    self.wfile = self.request.makefile("wb")
                    self.tls = True
                elif verb == "AUTH" and (self.tls or plain):
                    parts = line.split(" ")
                    if parts[1].upper() == "PLAIN":
                        blob = parts[2] if len(parts) > 2 else None
                        if blob is None:
                            self.send("334 ")
                            blob = self.readline()
                        _, u, p = base64.b64decode(blob).decode().split("\0")
                    else:
                        self.send("334 " + base64.b64encode(b"Username:").decode())
                        u = base64.b64decode(self.readline()).decode()
                        self.send("334 " + base64.b64encode(b"Password:").decode())
                        p = base64.b64decode(self.readline()).decode()
                    if u == user and p == password:
                        authed = True
                        self.send("235 welcome")
                    else:
                        self.send("535 5.7.8 Bledne haslo")
                elif verb == "MAIL":
                    if not authed:
                        self.send("530 5.7.0 Authentication required")
                        continue
                    sender = line
                    rcpts = []
                    self.send("250 ok")
                elif verb == "RCPT":
                    rcpts.append(line)
                    self.send("250 ok")
                elif verb == "DATA":
                    if reject_data:
                        self.send("554 5.7.1 Wiadomosc odrzucona przez filtr")
                        continue
                    self.send("354 end with .")
                    data = bytearray()
                    while True:
                        raw = self.rfile.readline()
                        if raw in (b".\r\n", b".\n", b""):
                            break
                        if raw.startswith(b".."):
                            raw = raw[1:]
                        data += raw
                    counter[0] += 1
                    path = os.path.join(folder, "%d.eml" % counter[0])
                    with open(path + ".part", "wb") as f:
                        f.write(data)
                    with open(path + ".env", "w") as f:
                        f.write(sender + "\n" + "\n".join(rcpts) + "\n")
                    os.rename(path + ".part", path)
                    self.send("250 queued")
                elif verb == "RSET":
                    self.send("250 ok")
                elif verb == "NOOP":
                    self.send("250 ok")
                elif verb == "QUIT":
                    self.send("221 bye")
                    return
                else:
                    self.send("502 unknown")
        except (EOFError, ssl.SSLError, ConnectionError, ValueError):
            return


class Server(socketserver.ThreadingTCPServer):
    allow_reuse_address = True
    daemon_threads = True


server = Server(("127.0.0.1", 0), Session)
print(server.server_address[1], flush=True)
server.serve_forever()
