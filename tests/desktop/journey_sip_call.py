"""A call on the SIP line, as a new user makes it, to answering services none of us wrote.

With [Line] Kind=SIP and an account on 127.0.0.1 that does not register, Pick Up calls the
service's number at the account's host: sipp (Debian's sip-tester) answers it there for user
5550123. An entry's 12# goes out as three telephone events in order, read off the loopback wire
by tshark; Hang Up ends the call with a BYE. Then a service that answers "486 Busy Here" shows
"Ended: Busy" in the status bar, and the call log keeps that ending.
"""
import os
import shutil
import signal
import socket
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desk  # noqa: E402
from sipagents import SOURCE, Service, free_udp_port  # noqa: E402

class Capture:
    """tshark on lo: the SIP and the media ports, to decode the telephone events after."""

    def __init__(self, s, sip_port, media):
        self.file = os.path.join(s.root, "events.pcapng")
        self.err = os.path.join(s.root, "tshark.err")
        self.proc = subprocess.Popen(
            ["tshark", "-i", "lo", "-q", "-w", self.file, "-f",
             f"udp port {sip_port} or udp portrange {media}-{media + 9}"],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=open(self.err, "wb"))
        s.children.append(self.proc)
        self.proc.label = "tshark"

        def capturing():
            if self.proc.poll() is not None:
                raise desk.Stop("tshark cannot capture on lo: " + open(self.err).read())
            return "Capturing on" in open(self.err, errors="replace").read()

        desk.poll("tshark to capture", capturing, timeout=15)

    def events(self):
        """Stops the capture; the events it holds, as decoded() gives them."""
        self.proc.send_signal(signal.SIGINT)
        self.proc.wait(timeout=10)
        return self.decoded()

    def decoded(self):
        """Each telephone event captured so far once, in the order it began: its digits and
        whether every one of them ended. The capture may go on meanwhile."""
        out = subprocess.run(
            ["tshark", "-r", self.file, "--enable-heuristic", "rtp_udp", "-Y", "rtpevent", "-T",
             "fields", "-E", "separator=;", "-e", "rtp.timestamp", "-e", "rtpevent.event_id",
             "-e", "rtpevent.end_of_event"],
            capture_output=True, text=True, timeout=60).stdout
        names = "0123456789*#ABCD"
        order, ended = [], {}
        for line in out.splitlines():
            f = line.strip().split(";")
            if len(f) < 3:
                continue
            if f[0] not in ended:
                order.append((f[0], names[int(f[1])] if f[1].isdigit() and int(f[1]) < 16 else "?"))
                ended[f[0]] = False
            ended[f[0]] = ended[f[0]] or f[2] in ("1", "True", "true")
        return "".join(d for _, d in order), all(ended[t] for t, _ in order)


def listening(service, port):
    """Whether the service's sipp holds its port on loopback (nothing else may bind it then)."""
    if service.proc.poll() is not None:
        raise desk.Stop("sipp ended before it listened")
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as probe:
        try:
            probe.bind(("127.0.0.1", port))
        except OSError:
            return True
    return False


def body(s):
    for tool in ("sipp", "tshark"):
        if not shutil.which(tool):
            raise desk.Stop(f"{tool} is not installed (tools/setup.sh installs it)")
    for name in ("standard.abc", "buttons.bmp"):
        shutil.copy(os.path.join(SOURCE, "resources", "data", name), s.phones)
    with open(os.path.join(s.phones, "answering.svm"), "wb") as f:
        f.write(b'"Answering service","5550123","standard.abc","buttons.bmp"\r\n'
                b'0,"Balance","12#",0,0,10,0\r\n')

    answering = Service(s, "answer.xml", s.sip_port)
    capture = Capture(s, s.sip_port, answering.media)
    s.start()
    desk.wait_entries(s, "Balance")

    s.click(s.find("image", "Pick up / hang up"))
    desk.wait_status(s, r"^In call", timeout=20)
    desk.click_entry(s, "Balance")
    # The three tones on the wire, each ended, then Hang Up.
    desk.poll("the three tones on the wire", lambda: capture.decoded() == ("12#", True),
              timeout=15, interval=0.3)
    s.click(s.find("image", "Pick up / hang up"))
    desk.wait_status(s, r"^(On hook|Ended)")
    desk.poll("the service to have its BYE", lambda: "BYE" in answering.received(), timeout=15)
    digits, all_ended = capture.events()
    desk.expect(digits == "12#", f"the service received the events {digits!r}, not '12#'")
    desk.expect(all_ended, "an event on the wire never ended")
    desk.expect(answering.received()[:1] == ["INVITE"],
                f"the service received {answering.received()!r}")

    # A busy service: its ending in the status bar and in the call log.
    desk.poll("the first service's sipp to end", lambda: answering.proc.poll() is not None,
              timeout=15)
    busy = Service(s, "refuse.xml", s.sip_port, code=b"486")
    desk.poll("sipp to listen again", lambda: listening(busy, s.sip_port), timeout=10)
    s.click(s.find("image", "Pick up / hang up"))
    desk.wait_status(s, r"Ended: Busy", timeout=20)

    def logged_busy():
        for folder, _dirs, files in os.walk(s.data):
            for name in files:
                with open(os.path.join(folder, name), "rb") as f:
                    if b"Busy" in f.read():
                        return True
        return False

    desk.poll("the call log to keep the busy ending", logged_busy, timeout=10)
    desk.expect(not desk.alerts(s), f"a message showed: {[t for _, t in desk.alerts(s)]!r}")


SIP_PORT = free_udp_port()


def run(s):
    s.sip_port = SIP_PORT
    body(s)


desk.journey("sip_call", run, phones=False,
             ini_extra=(f"[Line]\nKind=SIP\n[SIP]\nAccount=sip:caller@127.0.0.1:{SIP_PORT}\n"
                        "Register=0\n"))
