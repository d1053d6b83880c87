#!/usr/bin/python3
"""Local stand-ins for the exchange-rate, VAT-number and VAT-payer list services, for the tests.

Usage: service-test-server.py WORKDIR
Serves plain HTTP and HTTPS (a self-signed certificate for 127.0.0.1 made with openssl in
WORKDIR) on free ports of 127.0.0.1, prints "http=PORT https=PORT cert=FILE" and runs until
killed or until its standard input closes (the test that started it has gone). Answers have the real services' shapes. GET /_log lists the paths asked so far.
"""
import json
import os
import re
import ssl
import subprocess
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

RATES = {
    "EUR": {"2024-01-05": ("004/A/NBP/2024", 4.3480), "2023-12-29": ("251/A/NBP/2023", 4.3480)},
    "USD": {"2024-01-05": ("004/A/NBP/2024", 3.9850)},
}
VALID = {("PL", "5260250274"), ("DE", "123456789"), ("EL", "094014201")}
LOG = []
LOG_LOCK = threading.Lock()

# The VAT-payer list: NIP -> (name, statusVat, accounts, working address); None answers a null
# subject. 1111111111 answers an error code, 2222222222 a 503, 3333333333 too late.
PAYERS = {
    "5260250274": ("PRZEDSIĘBIORSTWO \"ŁĄKA\" & SYN SPÓŁKA Z O.O.", "Czynny",
                   ["61109010140000071219812874"], "UL. DŁUGA 2/4, 00-950 WARSZAWA"),
    "1234563218": ("JAN KOWALSKI USŁUGI", "Zwolniony", [], "RYNEK 1, 30-001 KRAKÓW"),
    "7770000005": None,
}
WL_SEARCH = re.compile(r"^/api/search/nip/(\d{10})$")
WL_CHECK = re.compile(r"^/api/check/nip/(\d{10})/bank-account/(\d{26})$")
RATE_PATH = re.compile(r"^/api/exchangerates/rates/a/([A-Za-z]{3})/(\d{4}-\d{2}-\d{2})/$")
SOAP_NS = "http://schemas.xmlsoap.org/soap/envelope/"
TYPES_NS = "urn:ec.europa.eu:taxud:vies:services:checkVat:types"


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        pass

    def send(self, code, body, ctype):
        data = body.encode("utf-8")
        try:
            self.send_response(code)
            self.send_header("Content-Type", ctype)
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)
        except (BrokenPipeError, ConnectionResetError):
            pass

    def do_GET(self):
        path, _, query = self.path.partition("?")
        if path == "/_log":
            with LOG_LOCK:
                self.send(200, "\n".join(LOG), "text/plain")
            return
        with LOG_LOCK:
            LOG.append(self.path)
        if path.startswith("/api/search/") or path.startswith("/api/check/"):
            self.white_list(path, query)
            return
        m = RATE_PATH.match(path)
        if not m or query != "format=json":
            self.send(400, "400 BadRequest - Błędny zapytanie / Bad Request", "text/plain; charset=utf-8")
            return
        code, day = m.group(1).upper(), m.group(2)
        if code == "SLO":
            time.sleep(20)
        if code == "ERR":
            self.send(503, "Service Unavailable", "text/plain")
            return
        rate = RATES.get(code, {}).get(day)
        if rate is None:
            self.send(404, "404 NotFound - Not Found - Brak danych", "text/plain; charset=utf-8")
            return
        body = {"table": "A", "currency": code.lower(), "code": code,
                "rates": [{"no": rate[0], "effectiveDate": day, "mid": rate[1]}]}
        self.send(200, json.dumps(body), "application/json; charset=utf-8")

    def white_list(self, path, query):
        date = query[5:] if query.startswith("date=") else ""
        search, check = WL_SEARCH.match(path), WL_CHECK.match(path)
        nip = (search or check).group(1) if (search or check) else ""
        ctype = "application/json; charset=utf-8"
        if not re.match(r"^\d{4}-\d{2}-\d{2}$", date) or not nip:
            self.send(400, json.dumps({"code": "WL-100", "message": "Niepoprawne zapytanie."}), ctype)
            return
        if nip == "1111111111":
            self.send(400, json.dumps({"code": "WL-113", "message": "Pole 'NIP' ma nieprawidłową długość."}), ctype)
            return
        if nip == "2222222222":
            self.send(503, "Service Unavailable", "text/plain")
            return
        if nip == "3333333333":
            time.sleep(20)
        stamp = date + " 12:00:00"
        request_id = "test-" + nip[-4:] + "-" + date
        if search:
            payer = PAYERS.get(nip)
            subject = None
            if payer:
                subject = {"name": payer[0], "nip": nip, "statusVat": payer[1], "regon": "012345678",
                           "residenceAddress": None, "workingAddress": payer[3],
                           "accountNumbers": payer[2], "hasVirtualAccounts": False}
            body = {"result": {"subject": subject, "requestId": request_id, "requestDateTime": stamp}}
        else:
            payer = PAYERS.get(nip)
            assigned = "TAK" if payer and check.group(2) in payer[2] else "NIE"
            body = {"result": {"accountAssigned": assigned, "requestId": request_id, "requestDateTime": stamp}}
        self.send(200, json.dumps(body, ensure_ascii=False), ctype)

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length).decode("utf-8", "replace")
        with LOG_LOCK:
            LOG.append(self.path)
        if self.path != "/taxation_customs/vies/services/checkVatService":
            self.send(404, "Not Found", "text/plain")
            return
        cc = re.search(r"<(?:\w+:)?countryCode>([^<]*)<", body)
        num = re.search(r"<(?:\w+:)?vatNumber>([^<]*)<", body)
        if not cc or not num:
            self.send(500, fault("INVALID_INPUT"), "text/xml; charset=utf-8")
            return
        cc, num = cc.group(1), num.group(1)
        if num == "999999999":
            time.sleep(20)
        if num == "000000000":
            self.send(500, fault("MS_UNAVAILABLE"), "text/xml; charset=utf-8")
            return
        valid = "true" if (cc, num) in VALID else "false"
        self.send(200, (
            f'<env:Envelope xmlns:env="{SOAP_NS}"><env:Header/><env:Body>'
            f'<ns2:checkVatResponse xmlns:ns2="{TYPES_NS}"><ns2:countryCode>{cc}</ns2:countryCode>'
            f'<ns2:vatNumber>{num}</ns2:vatNumber><ns2:requestDate>2024-01-05+01:00</ns2:requestDate>'
            f'<ns2:valid>{valid}</ns2:valid><ns2:name>---</ns2:name><ns2:address>---</ns2:address>'
            f'</ns2:checkVatResponse></env:Body></env:Envelope>'), "text/xml; charset=utf-8")


def fault(text):
    return (f'<env:Envelope xmlns:env="{SOAP_NS}"><env:Header/><env:Body><env:Fault>'
            f'<faultcode>env:Server</faultcode><faultstring>{text}</faultstring>'
            f'</env:Fault></env:Body></env:Envelope>')


def main():
    workdir = sys.argv[1]
    cert = os.path.join(workdir, "service.crt")
    key = os.path.join(workdir, "service.key")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                    "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                    "-keyout", key, "-out", cert], check=True, capture_output=True)
    plain = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    secure = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(cert, key)
    secure.socket = ctx.wrap_socket(secure.socket, server_side=True)
    for s in (plain, secure):
        s.daemon_threads = True
        threading.Thread(target=s.serve_forever, daemon=True).start()
    print(f"http={plain.server_address[1]} https={secure.server_address[1]} cert={cert}", flush=True)
    sys.stdin.read()


if __name__ == "__main__":
    main()
