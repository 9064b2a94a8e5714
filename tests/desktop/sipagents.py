"""Answering SIP agents for the desktop journeys: sipp (Debian's sip-tester) running one of our
scenarios (tests/sip/) on 127.0.0.1, on ports nothing else holds."""
import os
import shutil
import socket

import desk

SOURCE = os.environ.get("CALLNEST_SOURCE") or os.path.dirname(
    os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def free_udp_port(span=1):
    """A port (with span-1 more after it) that nothing on loopback holds now."""
    for _ in range(50):
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as probe:
            probe.bind(("127.0.0.1", 0))
            base = probe.getsockname()[1]
        if base + span >= 65535:
            continue
        try:
            held = []
            for p in range(base, base + span):
                sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
                held.append(sock)
                sock.bind(("127.0.0.1", p))
            return base
        except OSError:
            continue
        finally:
            for sock in held:
                sock.close()
    raise desk.JourneyFailed("no free UDP port on loopback")


class Service:
    """sipp running one of our scenarios for one call on 127.0.0.1:port."""

    def __init__(self, s, scenario, port, code=b""):
        self.folder = os.path.join(s.root, f"sipp-{scenario[:-4]}-{port}")
        os.makedirs(self.folder)
        with open(os.path.join(SOURCE, "tests", "sip", scenario), "rb") as f:
            text = f.read().replace(b"[code]", code)
        path = os.path.join(self.folder, scenario)
        with open(path, "wb") as f:
            f.write(text)
        self.media = free_udp_port(10)
        self.messages = os.path.join(self.folder, "messages.log")
        self.proc = s.spawn([shutil.which("sipp"), "-sf", path, "-i", "127.0.0.1", "-mi",
                             "127.0.0.1", "-p", str(port), "-mp", str(self.media), "-m", "1",
                             "-nostdin", "-timeout", "60s", "-trace_msg", "-message_file",
                             self.messages], name=f"sipp-{port}")

    def received(self):
        try:
            with open(self.messages, encoding="utf-8", errors="replace") as f:
                text = f.read()
        except FileNotFoundError:
            return []
        methods = []
        for block in text.split("message received")[1:]:
            lines = [line.strip() for line in block.splitlines()[1:] if line.strip()]
            if lines and " sip:" in lines[0]:
                methods.append(lines[0].split()[0])
        return methods
