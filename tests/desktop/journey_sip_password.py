"""A SIP account whose registrar asks for a password, as a new user meets it.

The registrar (sipp running our registrar scenario: user "caller", password "right") challenges
the line's first REGISTER; with no keyring running, the program asks for the password. The user
types a wrong one and the program asks again, saying it was refused. The user cancels that
question, opens Modem > Setup and reads the refusal there, types the right password and presses
Return: the line registers, and Setup says so when opened again. The refused password is in
none of the files the program writes, nor in its output.
"""
import os
import re
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desk  # noqa: E402
from sipagents import Service, free_udp_port  # noqa: E402

SIP_PORT = free_udp_port()
ACCOUNT = f"sip:caller@127.0.0.1:{SIP_PORT}"
WRONG = "Wr0ng-Guess-7"


def question(s, pattern):
    """The program's password question whose text matches pattern, once it takes typing."""
    found = {}

    def asking():
        for dialog in s.find_all(s.app(), "dialog"):
            if any(desk._matches(label.get_name(), pattern)
                   for label in s.find_all(dialog, "label")):
                found["dialog"] = dialog
                return True
        return False

    desk.poll(f"the question {pattern.pattern!r}", asking, timeout=20)
    dialog = found["dialog"]
    box = s.find("password text", root=dialog)
    desk.poll("the question to take typing", lambda: desk.has_state(box, "FOCUSED"))
    return dialog


def setup_registration(s):
    dialog = s.find("dialog", "Communications", root=s.app())
    desk.poll("the setup dialog to be active", lambda: desk.has_state(dialog, "ACTIVE"))
    return dialog, s.find("label", "Registration", root=dialog, showing=True)


def registration_text(s, dialog):
    for label in s.find_all(dialog, "label"):
        name = label.get_name() or ""
        if name in ("Registered", "Registering…", "Refused: wrong user name or password",
                    "Registrar not reachable", "Not registered"):
            return name
    return None


def body(s):
    if not shutil.which("sipp"):
        raise desk.Stop("sipp is not installed (tools/setup.sh installs it)")
    with open(os.path.join(s.phones, "answering.svm"), "wb") as f:
        f.write(b'"Answering service","5550123","standard.abc","buttons.bmp"\r\n'
                b'0,"Balance","12#",0,0,10,0\r\n')
    registrar = Service(s, "registrar.xml", SIP_PORT)
    s.start()

    first = question(s, re.compile(r"^Enter the password for " + re.escape(ACCOUNT)))
    s.type(WRONG)
    s.key("Return")
    desk.poll("the first question to close", lambda: not desk.is_showing(first))

    again = question(s, re.compile(r"^The password for .* was refused"))
    s.key("Escape")
    desk.poll("the second question to close", lambda: not desk.is_showing(again))

    desk.choose_menu(s, "Modem", "Setup")
    dialog, _ = setup_registration(s)
    desk.poll("Setup to show the refusal",
              lambda: registration_text(s, dialog) == "Refused: wrong user name or password")
    password = s.find("password text", "Password", root=dialog)
    s.click(password)
    desk.poll("the password box to have the focus", lambda: desk.has_state(password, "FOCUSED"))
    s.type("right")
    s.key("Return")
    desk.poll("the setup dialog to close",
              lambda: not s.find_all(s.app(), "dialog", "Communications"))

    desk.choose_menu(s, "Modem", "Setup")
    dialog, _ = setup_registration(s)
    desk.poll("Setup to show the line registered",
              lambda: registration_text(s, dialog) == "Registered", timeout=20)
    s.key("Escape")
    desk.expect(registrar.proc.poll() is None, "the registrar ended early")
    desk.expect(not desk.alerts(s), f"a message showed: {[t for _, t in desk.alerts(s)]!r}")

    # The refused password is nowhere the program writes: settings, call log, its output.
    s.app_proc.terminate()
    s.app_proc.wait(10)
    found = []
    for folder in (s.config, s.data, s.phones, s.root):
        for base, _dirs, names in os.walk(folder):
            if folder == s.root and base != s.root:
                continue  # the others are walked whole above; here only the programs' output
            for name in names:
                path = os.path.join(base, name)
                with open(path, "rb") as f:
                    if WRONG.encode() in f.read():
                        found.append(path)
    desk.expect(not found, f"the refused password is in {found}")


desk.journey("sip_password", body, phones=False,
             ini_extra=f"[Line]\nKind=SIP\n[SIP]\nAccount={ACCOUNT}\nRegister=1\n")
