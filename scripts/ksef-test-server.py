#!/usr/bin/python3
"""Local stand-in of the national e-invoice service (API 2.0), for the tests and the benchmark.

Usage: ksef-test-server.py WORKDIR [--schemas DIR] [--token TOKEN] [--nip NIP]

Makes its own certificate authority, a TLS certificate for 127.0.0.1/localhost and two RSA key
pairs with certificates (one for the KSeF tokens, one for the session keys) in WORKDIR, serves
HTTPS and plain HTTP on free ports of 127.0.0.1, prints one line
    https=PORT http=PORT ca=WORKDIR/ca.pem
and runs until killed or until its standard input closes (the test that started it has gone).

It plays the published interface under /v2: public-key certificates, challenge, KSeF-token
authentication (the token is decrypted with RSA-OAEP SHA-256 and must be "TOKEN|timestampMs" of
a live challenge), status, redeem, refresh, interactive sessions (the session key is unwrapped,
every invoice decrypted and its digests and sizes checked, the FA(3) file validated with xmllint
against the schemas when --schemas is given), invoice status with KSeF numbers and their CRC-8,
duplicates (440), refusals, UPO, closing.

Test controls (no authentication; the server only listens on 127.0.0.1):
  POST /_control  {"faults": [{"method": "POST", "path": REGEX, "kind": "429"|"500"|"503"|
                   "drop"|"slow"|"hang-after"|"drop-after", "count": N, "retryAfter": S,
                   "delay": S}], "processingPolls": N, "accessTtl": S, "omitNumber": N,
                   "reset": true}
                   "omitNumber" answers the next N status requests of accepted invoices with
                   code 200 but without the KSeF number.
                   "drop" closes the connection before doing anything, "drop-after" does the work
                   and then closes without answering, "hang-after" does the work and answers only
                   after `delay` seconds, "slow" waits `delay` seconds and then answers.
  GET  /_stats    {"invoices": [...every invoice accepted for processing...], "requests": [...],
                   "authentications": N, "refreshes": N, "sessionsOpened": N, "sessionsClosed": N,
                   "handlingMs": the time spent answering, in milliseconds}
"""
import base64
import datetime
import hashlib
import json
import os
import re
import secrets
import ssl
import subprocess
import sys
import tempfile
import threading
import time
import uuid
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import padding, rsa
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes
from cryptography.x509.oid import NameOID
import ipaddress

LOCK = threading.RLock()
STATE = {}
CONFIG = {"token": "TEST-KSEF-TOKEN", "nip": "1234563218", "schemas": None}
KEYS = {}


def now():
    return datetime.datetime.now(datetime.timezone.utc)


def iso(t):
    return t.strftime("%Y-%m-%dT%H:%M:%S.") + "%03d" % (t.microsecond // 1000) + "+00:00"


def reset_state():
    with LOCK:
        STATE.clear()
        STATE.update({
            "faults": [], "processingPolls": 1, "accessTtl": 900, "omitNumber": 0,
            "challenges": {}, "auths": {}, "access": {}, "refresh": {}, "sessions": {},
            "invoices": [], "byHash": {}, "requests": [], "seq": 0,
            "authentications": 0, "refreshes": 0, "sessionsOpened": 0, "sessionsClosed": 0,
            "handlingMs": 0.0,
        })


def reference(kind):
    d = now().strftime("%Y%m%d")
    h = secrets.token_hex(11).upper()
    return "%s-%s-%s-%s-%s" % (d, kind, h[:10], h[10:20], h[20:22])


def crc8(data):
    crc = 0
    for b in data:
        crc ^= b
        for _ in range(8):
            crc = ((crc << 1) ^ 0x07) & 0xFF if crc & 0x80 else (crc << 1) & 0xFF
    return crc


def ksef_number(nip):
    with LOCK:
        STATE["seq"] += 1
        seq = STATE["seq"]
    body = "%s-%s-%012X" % (nip, now().strftime("%Y%m%d"), (0x0100000000 + seq * 7919) & 0xFFFFFFFFFFFF)
    return "%s-%02X" % (body, crc8(body.encode("ascii")))


# ---- keys and certificates ------------------------------------------------------------------

def make_keys(workdir):
    def name(cn):
        return x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, cn)])
    start = now() - datetime.timedelta(days=1)
    ca_key = rsa.generate_private_key(public_exponent=65537, key_size=2048)
    ca = (x509.CertificateBuilder().subject_name(name("KSeF test CA")).issuer_name(name("KSeF test CA"))
          .public_key(ca_key.public_key()).serial_number(x509.random_serial_number())
          .not_valid_before(start).not_valid_after(start + datetime.timedelta(days=3))
          .add_extension(x509.BasicConstraints(ca=True, path_length=None), critical=True)
          .sign(ca_key, hashes.SHA256()))
    tls_key = rsa.generate_private_key(public_exponent=65537, key_size=2048)
    tls = (x509.CertificateBuilder().subject_name(name("localhost")).issuer_name(ca.subject)
           .public_key(tls_key.public_key()).serial_number(x509.random_serial_number())
           .not_valid_before(start).not_valid_after(start + datetime.timedelta(days=3))
           .add_extension(x509.SubjectAlternativeName([x509.DNSName("localhost"),
                                                       x509.IPAddress(ipaddress.ip_address("127.0.0.1"))]),
                          critical=False)
           .add_extension(x509.BasicConstraints(ca=False, path_length=None), critical=True)
           .sign(ca_key, hashes.SHA256()))
    pem = serialization.Encoding.PEM
    with open(os.path.join(workdir, "ca.pem"), "wb") as f:
        f.write(ca.public_bytes(pem))
    with open(os.path.join(workdir, "server.pem"), "wb") as f:
        f.write(tls.public_bytes(pem))
    fd = os.open(os.path.join(workdir, "server.key"), os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
    with os.fdopen(fd, "wb") as f:
        f.write(tls_key.private_bytes(pem, serialization.PrivateFormat.TraditionalOpenSSL,
                                      serialization.NoEncryption()))
    for usage in ("KsefTokenEncryption", "SymmetricKeyEncryption"):
        key = rsa.generate_private_key(public_exponent=65537, key_size=2048)
        cert = (x509.CertificateBuilder().subject_name(name("KSeF " + usage)).issuer_name(ca.subject)
                .public_key(key.public_key()).serial_number(x509.random_serial_number())
                .not_valid_before(start).not_valid_after(start + datetime.timedelta(days=2))
                .sign(ca_key, hashes.SHA256()))
        der = cert.public_bytes(serialization.Encoding.DER)
        KEYS[usage] = {"key": key, "der": der, "validFrom": start, "validTo": start + datetime.timedelta(days=2)}


def oaep_decrypt(usage, data):
    return KEYS[usage]["key"].decrypt(data, padding.OAEP(mgf=padding.MGF1(algorithm=hashes.SHA256()),
                                                         algorithm=hashes.SHA256(), label=None))


def aes_decrypt(key, iv, data):
    d = Cipher(algorithms.AES(key), modes.CBC(iv)).decryptor()
    plain = d.update(data) + d.finalize()
    pad = plain[-1] if plain else 0
    if pad < 1 or pad > 16 or plain[-pad:] != bytes([pad]) * pad:
        raise ValueError("bad padding")
    return plain[:-pad]


def b64hash(data):
    return base64.b64encode(hashlib.sha256(data).digest()).decode("ascii")


def validate_fa3(plain):
    """None when valid, else the validator's message."""
    if not plain.lstrip().startswith(b"<"):
        return "Plik nie jest dokumentem XML"
    if CONFIG["schemas"] is None:
        return None
    with tempfile.NamedTemporaryFile(suffix=".xml", delete=False) as f:
        f.write(plain)
        name = f.name
    try:
        env = dict(os.environ, XML_CATALOG_FILES=os.path.join(CONFIG["schemas"], "catalog.xml"))
        r = subprocess.run(["xmllint", "--nonet", "--noout", "--schema",
                            os.path.join(CONFIG["schemas"], "ksef_fa3", "FA_3_1.xsd"), name],
                           env=env, capture_output=True, text=True)
        return None if r.returncode == 0 else r.stderr.strip().splitlines()[0][:500]
    finally:
        os.unlink(name)


SELLER_NIP = re.compile(rb"<Podmiot1>.*?<NIP>(\d{10})</NIP>", re.S)
INVOICE_NO = re.compile(rb"<P_2>(.*?)</P_2>", re.S)
ISSUE_DATE = re.compile(rb"<P_1>(.*?)</P_1>", re.S)


# ---- the handler ----------------------------------------------------------------------------

class Drop(Exception):
    pass


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        pass

    def answer(self, code, body=None, ctype="application/json", headers=None):
        if isinstance(body, (dict, list)):
            data = json.dumps(body, ensure_ascii=False).encode("utf-8")
        elif isinstance(body, str):
            data = body.encode("utf-8")
        else:
            data = body or b""
        fault = getattr(self, "_after", None)
        if fault is not None:
            if fault["kind"] == "drop-after":
                raise Drop()
            time.sleep(float(fault.get("delay", 30)))
        try:
            self.send_response(code)
            if data or code not in (204,):
                self.send_header("Content-Type", ctype + ("; charset=utf-8" if "json" in ctype or "xml" in ctype else ""))
            for k, v in (headers or {}).items():
                self.send_header(k, v)
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)
        except (BrokenPipeError, ConnectionResetError):
            pass

    def problem(self, code, exc_code, text, details=None):
        self.answer(code, {"exception": {"exceptionDetailList": [
            {"exceptionCode": exc_code, "exceptionDescription": text, "details": details or []}],
            "referenceNumber": None, "serviceCode": reference("EX"), "timestamp": iso(now())}})

    def body_json(self):
        try:
            return json.loads(self.raw_body.decode("utf-8") or "null")
        except ValueError:
            return None

    def bearer(self):
        h = self.headers.get("Authorization", "")
        return h[7:] if h.startswith("Bearer ") else None

    def access(self):
        """The NIP the access token of the request was issued for, or None (answered 401)."""
        tok = self.bearer()
        with LOCK:
            a = STATE["access"].get(tok)
        if a is None or a["until"] < now():
            self.answer(401, {"title": "Unauthorized", "status": 401, "detail": "Brak lub nieważny token dostępowy.",
                              "timestamp": iso(now())}, "application/problem+json")
            return None
        return a["nip"]

    def handle_one(self, method):
        self.path_only, _, self.query = self.path.partition("?")
        length = int(self.headers.get("Content-Length", "0") or 0)
        self.raw_body = self.rfile.read(length) if length else b""
        path = self.path_only
        if path.startswith("/_"):
            return self.control(method, path)
        if path.startswith("/v2/"):
            path = path[3:]
        with LOCK:
            STATE["requests"].append("%s %s" % (method, path))
            fault = None
            for f in STATE["faults"]:
                if f.get("count", 1) > 0 and f.get("method", method) == method and re.search(f["path"], path):
                    f["count"] = f.get("count", 1) - 1
                    fault = f
                    break
        if fault is not None:
            kind = fault["kind"]
            if kind == "drop":
                raise Drop()
            if kind in ("429", "500", "503"):
                headers = {"Retry-After": str(fault.get("retryAfter", 1))} if kind == "429" else {}
                body = ({"status": {"code": 429, "description": "Too Many Requests",
                                    "details": ["Przekroczono limit żądań."]}} if kind == "429" else
                        {"title": "Internal error", "status": int(kind)})
                return self.answer(int(kind), body, headers=headers)
            if kind == "slow":
                time.sleep(float(fault.get("delay", 30)))
            if kind in ("hang-after", "drop-after"):
                self._after = fault
        started = time.perf_counter()
        try:
            return self.route(method, path)
        finally:
            with LOCK:
                STATE["handlingMs"] += (time.perf_counter() - started) * 1000.0

    def do_GET(self):
        self.run("GET")

    def do_POST(self):
        self.run("POST")

    def do_DELETE(self):
        self.run("DELETE")

    def run(self, method):
        try:
            self.handle_one(method)
        except Drop:
            self.close_connection = True
            try:
                self.connection.shutdown(2)
            except OSError:
                pass

    # -- controls ----------------------------------------------------------------------------
    def control(self, method, path):
        self._after = None
        if path == "/_stats":
            with LOCK:
                out = {k: STATE[k] for k in ("invoices", "requests", "authentications", "refreshes",
                                             "sessionsOpened", "sessionsClosed", "handlingMs")}
                out = json.loads(json.dumps(out))
            return self.answer(200, out)
        if path == "/_control" and method == "POST":
            req = self.body_json() or {}
            if req.get("reset"):
                reset_state()
            with LOCK:
                if "faults" in req:
                    STATE["faults"] = req["faults"]
                for k in ("processingPolls", "accessTtl", "omitNumber"):
                    if k in req:
                        STATE[k] = req[k]
            return self.answer(200, {"ok": True})
        return self.answer(404, {"title": "Not found", "status": 404})

    # -- the interface -----------------------------------------------------------------------
    def route(self, method, path):
        parts = [p for p in path.split("/") if p]
        if method == "GET" and parts == ["security", "public-key-certificates"]:
            return self.answer(200, [{
                "certificate": base64.b64encode(k["der"]).decode(), "certificateId": base64.b64encode(
                    hashlib.sha256(k["der"]).digest()).decode(), "publicKeyId": base64.b64encode(
                    hashlib.sha256(k["der"] + b"id").digest()).decode(),
                "validFrom": iso(k["validFrom"]),
                "validTo": iso(k["validTo"]),
                "usage": [u]} for u, k in KEYS.items()])
        if parts[:1] == ["auth"]:
            return self.auth(method, parts[1:])
        if parts[:2] == ["sessions", "online"]:
            return self.online(method, parts[2:])
        if parts[:1] == ["sessions"] and method == "GET":
            return self.session_query(parts[1:])
        return self.answer(404, {"title": "Not Found", "status": 404, "detail": path})

    def auth(self, method, rest):
        if method == "POST" and rest == ["challenge"]:
            t = now()
            ms = int(t.timestamp() * 1000)
            ch = reference("CR")
            with LOCK:
                STATE["challenges"][ch] = ms
            return self.answer(200, {"challenge": ch, "timestamp": iso(t), "timestampMs": ms, "clientIp": "127.0.0.1"})
        if method == "POST" and rest == ["ksef-token"]:
            req = self.body_json() or {}
            ch = req.get("challenge")
            ctx = req.get("contextIdentifier") or {}
            with LOCK:
                ms = STATE["challenges"].pop(ch, None)
            if ms is None:
                return self.problem(400, 21401, "Nieprawidłowe wyzwanie autoryzacyjne.", ["Challenge nieznany lub wykorzystany."])
            if ctx.get("type") != "Nip" or not re.fullmatch(r"\d{10}", str(ctx.get("value", ""))):
                return self.problem(400, 21405, "Błąd walidacji danych wejściowych.", ["Nieprawidłowy identyfikator kontekstu."])
            try:
                plain = oaep_decrypt("KsefTokenEncryption", base64.b64decode(req.get("encryptedToken", ""))).decode("utf-8")
                token, _, stamp = plain.rpartition("|")
                ok = token == CONFIG["token"] and stamp == str(ms) and ctx["value"] == CONFIG["nip"]
            except Exception:
                ok = False
            ref = reference("AU")
            auth_token = secrets.token_urlsafe(24)
            status = {"code": 200, "description": "Uwierzytelnianie zakończone sukcesem"} if ok else \
                {"code": 450, "description": "Uwierzytelnianie zakończone niepowodzeniem z powodu błędnego tokenu",
                 "details": ["Token KSeF jest nieprawidłowy lub nieaktywny."]}
            with LOCK:
                STATE["auths"][ref] = {"token": auth_token, "status": status, "nip": ctx["value"],
                                       "redeemed": False, "polls": 0, "start": now()}
            return self.answer(202, {"referenceNumber": ref, "authenticationToken": {
                "token": auth_token, "validUntil": iso(now() + datetime.timedelta(minutes=10))}})
        if method == "POST" and rest == ["token", "redeem"]:
            tok = self.bearer()
            with LOCK:
                a = next((a for a in STATE["auths"].values() if a["token"] == tok), None)
                if a is None or a["status"]["code"] != 200 or a["polls"] < 2 or a["redeemed"]:
                    a = None
                else:
                    a["redeemed"] = True
            if a is None:
                return self.problem(400, 21301, "Brak autoryzacji.", ["Tokeny zostały już pobrane lub uwierzytelnianie nie zakończyło się."])
            return self.answer(200, self.issue_tokens(a["nip"], with_refresh=True))
        if method == "POST" and rest == ["token", "refresh"]:
            tok = self.bearer()
            with LOCK:
                r = STATE["refresh"].get(tok)
                if r is not None:
                    STATE["refreshes"] += 1
            if r is None:
                return self.answer(401, {"title": "Unauthorized", "status": 401, "detail": "Nieważny refresh token.",
                                         "timestamp": iso(now())}, "application/problem+json")
            out = self.issue_tokens(r["nip"], with_refresh=False)
            return self.answer(200, out)
        if method == "GET" and len(rest) == 1:
            tok = self.bearer()
            with LOCK:
                a = STATE["auths"].get(rest[0])
                if a is not None and a["token"] == tok:
                    a["polls"] += 1
                    polls = a["polls"]
                else:
                    a = None
            if a is None:
                return self.answer(401, {"title": "Unauthorized", "status": 401, "detail": "Nieprawidłowy token.",
                                         "timestamp": iso(now())}, "application/problem+json")
            # The first poll says "in progress"; the operation is done from the second on.
            status = a["status"] if polls > 1 or a["status"]["code"] != 200 else \
                {"code": 100, "description": "Uwierzytelnianie w toku"}
            return self.answer(200, {"startDate": iso(a["start"]), "authenticationMethod": "Token",
                                     "authenticationMethodInfo": {"category": "Token", "code": "token.ksef",
                                                                  "displayName": "Token KSeF"},
                                     "status": status})
        return self.answer(404, {"title": "Not Found", "status": 404})

    def issue_tokens(self, nip, with_refresh):
        access = secrets.token_urlsafe(32)
        with LOCK:
            ttl = STATE["accessTtl"]
            until = now() + datetime.timedelta(seconds=ttl)
            STATE["access"][access] = {"nip": nip, "until": until}
            out = {"accessToken": {"token": access, "validUntil": iso(until)}}
            if with_refresh:
                refresh = secrets.token_urlsafe(32)
                STATE["refresh"][refresh] = {"nip": nip}
                STATE["authentications"] += 1
                out["refreshToken"] = {"token": refresh, "validUntil": iso(now() + datetime.timedelta(days=7))}
        return out

    def online(self, method, rest):
        nip = self.access()
        if nip is None:
            return
        if method == "POST" and rest == []:
            req = self.body_json() or {}
            fc = req.get("formCode") or {}
            if fc != {"systemCode": "FA (3)", "schemaVersion": "1-0E", "value": "FA"}:
                return self.problem(400, 21405, "Błąd walidacji danych wejściowych.", ["Nieobsługiwany schemat formularza."])
            enc = req.get("encryption") or {}
            try:
                key = oaep_decrypt("SymmetricKeyEncryption", base64.b64decode(enc.get("encryptedSymmetricKey", "")))
                iv = base64.b64decode(enc.get("initializationVector", ""))
                if len(key) != 32 or len(iv) != 16:
                    raise ValueError()
            except Exception:
                return self.problem(400, 21405, "Błąd walidacji danych wejściowych.", ["Błąd odszyfrowania klucza symetrycznego."])
            ref = reference("SO")
            with LOCK:
                STATE["sessions"][ref] = {"key": key, "iv": iv, "nip": nip, "open": True, "invoices": [],
                                          "created": now()}
                STATE["sessionsOpened"] += 1
            return self.answer(201, {"referenceNumber": ref, "validUntil": iso(now() + datetime.timedelta(hours=12))})
        if len(rest) != 2:
            return self.answer(404, {"title": "Not Found", "status": 404})
        with LOCK:
            s = STATE["sessions"].get(rest[0])
        if s is None or s["nip"] != nip:
            return self.problem(400, 21405, "Błąd walidacji danych wejściowych.", ["Nieznana sesja."])
        if method == "POST" and rest[1] == "close":
            with LOCK:
                if s["open"]:
                    STATE["sessionsClosed"] += 1
                s["open"] = False
            return self.answer(204)
        if method == "POST" and rest[1] == "invoices":
            if not s["open"]:
                return self.problem(400, 21180, "Status sesji nie pozwala na wykonanie operacji.", ["Sesja jest zamknięta."])
            req = self.body_json() or {}
            try:
                enc = base64.b64decode(req["encryptedInvoiceContent"], validate=True)
                if b64hash(enc) != req["encryptedInvoiceHash"] or len(enc) != int(req["encryptedInvoiceSize"]):
                    return self.problem(400, 21405, "Błąd walidacji danych wejściowych.", ["Skrót lub rozmiar zaszyfrowanej faktury się nie zgadza."])
                plain = aes_decrypt(s["key"], s["iv"], enc)
            except (KeyError, ValueError, TypeError):
                return self.problem(400, 21405, "Błąd walidacji danych wejściowych.", ["Błąd odszyfrowania faktury."])
            if b64hash(plain) != req.get("invoiceHash") or len(plain) != int(req.get("invoiceSize", -1)):
                return self.problem(400, 21405, "Błąd walidacji danych wejściowych.", ["Skrót lub rozmiar faktury się nie zgadza."])
            inv = self.accept(s, rest[0], plain, bool(req.get("offlineMode", False)))
            return self.answer(202, {"referenceNumber": inv["referenceNumber"]})
        return self.answer(404, {"title": "Not Found", "status": 404})

    def accept(self, s, session_ref, plain, offline):
        h = b64hash(plain)
        error = validate_fa3(plain)
        seller = SELLER_NIP.search(plain)
        number = INVOICE_NO.search(plain)
        with LOCK:
            inv = {"ordinalNumber": len(s["invoices"]) + 1, "referenceNumber": reference("EE"),
                   "invoiceHash": h, "invoiceNumber": number.group(1).decode("utf-8", "replace") if number else None,
                   "invoicingDate": iso(now()), "session": session_ref, "offline": offline, "polls": 0,
                   "ksefNumber": None, "status": None}
            if error is not None:
                inv["status"] = {"code": 430, "description": "Błąd weryfikacji pliku faktury", "details": [error]}
            elif seller is None or seller.group(1).decode() != s["nip"]:
                inv["status"] = {"code": 450, "description": "Błąd weryfikacji semantyki dokumentu faktury",
                                 "details": ["NIP sprzedawcy jest inny niż NIP kontekstu."]}
            elif (s["nip"], h) in STATE["byHash"]:
                orig = STATE["byHash"][(s["nip"], h)]
                inv["status"] = {"code": 440, "description": "Duplikat faktury", "details": [],
                                 "extensions": {"originalSessionReferenceNumber": orig["session"],
                                                "originalKsefNumber": orig["ksefNumber"]}}
            else:
                inv["ksefNumber"] = ksef_number(s["nip"])
                inv["acquisitionDate"] = iso(now())
                inv["status"] = {"code": 200, "description": "Sukces"}
                inv["issueDate"] = ISSUE_DATE.search(plain).group(1).decode() if ISSUE_DATE.search(plain) else ""
                STATE["byHash"][(s["nip"], h)] = inv
            s["invoices"].append(inv)
            STATE["invoices"].append({k: inv[k] for k in ("referenceNumber", "invoiceHash", "invoiceNumber",
                                                         "session", "offline", "ksefNumber")} |
                                     {"code": inv["status"]["code"]})
        return inv

    def public_status(self, inv, count_poll):
        with LOCK:
            if count_poll:
                inv["polls"] += 1
            pending = inv["polls"] <= STATE["processingPolls"] and count_poll
        out = {k: inv[k] for k in ("ordinalNumber", "invoiceNumber", "referenceNumber", "invoiceHash", "invoicingDate")}
        out["invoicingMode"] = "Offline" if inv["offline"] else "Online"
        if pending:
            out["status"] = {"code": 150, "description": "Trwa przetwarzanie"}
            return out
        out["status"] = inv["status"]
        with LOCK:
            omit = count_poll and inv["ksefNumber"] and STATE["omitNumber"] > 0
            if omit:
                STATE["omitNumber"] -= 1
        if inv["ksefNumber"] and not omit:
            out["ksefNumber"] = inv["ksefNumber"]
            out["acquisitionDate"] = inv["acquisitionDate"]
        return out

    def session_query(self, rest):
        nip = self.access()
        if nip is None:
            return
        with LOCK:
            s = STATE["sessions"].get(rest[0]) if rest else None
        if s is None or s["nip"] != nip:
            return self.problem(400, 21405, "Błąd walidacji danych wejściowych.", ["Nieznana sesja."])
        if rest[1:] == []:
            return self.answer(200, {"status": {"code": 100 if s["open"] else 200,
                                                "description": "Sesja interaktywna otwarta" if s["open"] else
                                                "Sesja interaktywna przetworzona pomyślnie"},
                                     "dateCreated": iso(s["created"]), "dateUpdated": iso(now()),
                                     "invoiceCount": len(s["invoices"])})
        if rest[1:] == ["invoices"]:
            return self.answer(200, {"invoices": [self.public_status(i, False) for i in s["invoices"]]})
        if len(rest) >= 3 and rest[1] == "invoices":
            if rest[2] == "ksef" and len(rest) == 5 and rest[4] == "upo":
                inv = next((i for i in s["invoices"] if i["ksefNumber"] == rest[3]), None)
                return self.upo(s, inv)
            inv = next((i for i in s["invoices"] if i["referenceNumber"] == rest[2]), None)
            if inv is None:
                return self.problem(400, 21405, "Błąd walidacji danych wejściowych.", ["Nieznana faktura."])
            if len(rest) == 3:
                return self.answer(200, self.public_status(inv, True))
            if len(rest) == 4 and rest[3] == "upo":
                return self.upo(s, inv)
        return self.answer(404, {"title": "Not Found", "status": 404})

    def upo(self, s, inv):
        if inv is None or not inv.get("ksefNumber") or inv["status"]["code"] != 200:
            return self.problem(400, 21405, "Błąd walidacji danych wejściowych.", ["UPO nie jest dostępne."])
        xml = """<?xml version="1.0" encoding="utf-8"?>
<Potwierdzenie xmlns="http://upo.schematy.mf.gov.pl/KSeF/v4-3">
\t<NazwaPodmiotuPrzyjmujacego>Ministerstwo Finansów - środowisko testowe (TE)</NazwaPodmiotuPrzyjmujacego>
\t<NumerReferencyjnySesji>{session}</NumerReferencyjnySesji>
\t<Uwierzytelnienie>
\t\t<IdKontekstu>
\t\t\t<Nip>{nip}</Nip>
\t\t</IdKontekstu>
\t\t<SkrotDokumentuUwierzytelniajacego>{authhash}</SkrotDokumentuUwierzytelniajacego>
\t</Uwierzytelnienie>
\t<NazwaStrukturyLogicznej>Schemat_FA(3)_v1-0E.xsd</NazwaStrukturyLogicznej>
\t<KodFormularza>FA (3)</KodFormularza>
\t<Dokument>
\t\t<NipSprzedawcy>{nip}</NipSprzedawcy>
\t\t<NumerKSeFDokumentu>{ksef}</NumerKSeFDokumentu>
\t\t<NumerFaktury>{number}</NumerFaktury>
\t\t<DataWystawieniaFaktury>{issued}</DataWystawieniaFaktury>
\t\t<DataPrzeslaniaDokumentu>{sent}</DataPrzeslaniaDokumentu>
\t\t<DataNadaniaNumeruKSeF>{acquired}</DataNadaniaNumeruKSeF>
\t\t<SkrotDokumentu>{hash}</SkrotDokumentu>
\t\t<TrybWysylki>{mode}</TrybWysylki>
\t</Dokument>
</Potwierdzenie>
""".format(session=inv["session"], nip=s["nip"], authhash=b64hash(s["nip"].encode()), ksef=inv["ksefNumber"],
           number=(inv["invoiceNumber"] or "").replace("&", "&amp;").replace("<", "&lt;"),
           issued=inv.get("issueDate", ""), sent=inv["invoicingDate"], acquired=inv["acquisitionDate"],
           hash=inv["invoiceHash"], mode="Offline" if inv["offline"] else "Online")
        data = xml.encode("utf-8")
        return self.answer(200, data, "application/xml", {"x-ms-meta-hash": b64hash(data)})


class Server(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    args = sys.argv[1:]
    if not args:
        print(__doc__, file=sys.stderr)
        return 2
    workdir = args[0]
    i = 1
    while i < len(args):
        if args[i] == "--schemas":
            CONFIG["schemas"] = args[i + 1]
        elif args[i] == "--token":
            CONFIG["token"] = args[i + 1]
        elif args[i] == "--nip":
            CONFIG["nip"] = args[i + 1]
        i += 2
    os.makedirs(workdir, exist_ok=True)
    make_keys(workdir)
    reset_state()
    https = Server(("127.0.0.1", 0), Handler)
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.minimum_version = ssl.TLSVersion.TLSv1_2
    ctx.load_cert_chain(os.path.join(workdir, "server.pem"), os.path.join(workdir, "server.key"))
    https.socket = ctx.wrap_socket(https.socket, server_side=True, do_handshake_on_connect=False)
    http = Server(("127.0.0.1", 0), Handler)
    for srv in (https, http):
        threading.Thread(target=srv.serve_forever, daemon=True).start()
    print("https=%d http=%d ca=%s" % (https.server_address[1], http.server_address[1],
                                       os.path.join(workdir, "ca.pem")), flush=True)
    try:
        while sys.stdin.read(1):
            pass
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
