"""A SIP account set up by keyboard in Modem > Setup, with the desktop's keyring running.

The user chooses the SIP line, types the account (the line is taken once it is), then the
password, and presses Return. The account lands in CalNst.ini, the password in the keyring
only: neither the settings file, the call log nor anything the program wrote holds it. The
dialer's Modem > Microphone then turns the microphone on, and the status bar says so.
"""
import configparser
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desk  # noqa: E402

ACCOUNT = "sip:caller@127.0.0.1:5070"
PASSWORD = "Journey-Pa55word"


def start_keyring(s):
    # The login keyring, made and unlocked with a password on standard input, as a desktop
    # session does at log-in.
    proc = subprocess.Popen(["gnome-keyring-daemon", "--foreground", "--unlock",
                             "--components=secrets"], env=s.env, cwd=s.root,
                            stdin=subprocess.PIPE,
                            stdout=open(os.path.join(s.root, "keyring.err"), "ab"),
                            stderr=subprocess.STDOUT, start_new_session=True)
    proc.label = "gnome-keyring-daemon"
    s.children.append(proc)
    proc.stdin.write(b"journey-keyring")
    proc.stdin.close()
    s._wait_bus_name("org.freedesktop.secrets")


def files_holding(folder, secret):
    found = []
    for base, _dirs, names in os.walk(folder):
        for name in names:
            path = os.path.join(base, name)
            try:
                with open(path, "rb") as f:
                    if secret in f.read():
                        found.append(path)
            except OSError:
                pass
    return found


def body(s):
    start_keyring(s)
    s.start()
    desk.wait_entries(s, "Renew items")
    desk.choose_menu(s, "Modem", "Setup")
    dialog = s.find("dialog", "Communications", root=s.app())
    desk.poll("the setup dialog to be active", lambda: desk.has_state(dialog, "ACTIVE"))

    # The Line list by its access key; the SIP account is its last entry.
    s.key("alt+l")
    s.key("End")
    account = s.find("text", "Account", root=dialog)
    desk.poll("the account box to have the focus", lambda: desk.has_state(account, "FOCUSED"))
    s.type(ACCOUNT)
    s.key("Tab")
    s.key("alt+w")
    password = s.find("password text", "Password", root=dialog)
    desk.poll("the password box to have the focus", lambda: desk.has_state(password, "FOCUSED"))
    s.type(PASSWORD)
    s.key("Return")
    desk.poll("the setup dialog to close",
              lambda: not s.find_all(s.app(), "dialog", "Communications"))

    ini = configparser.ConfigParser(strict=False, interpolation=None)
    ini.read(os.path.join(s.config, "CalNst.ini"))
    desk.expect(ini.get("Line", "Kind", fallback="") == "SIP",
                f"[Line] Kind is {ini.get('Line', 'Kind', fallback='')!r}")
    desk.expect(ini.get("SIP", "Account", fallback="") == ACCOUNT,
                f"[SIP] Account is {ini.get('SIP', 'Account', fallback='')!r}")

    def kept():
        r = subprocess.run(["secret-tool", "lookup", "server", "callnest", "user", ACCOUNT],
                           env=s.env, capture_output=True, text=True, timeout=10)
        return r.stdout == PASSWORD

    desk.poll("the password in the keyring", kept)

    # The dialer's Modem menu has the microphone for this line.
    desk.choose_menu(s, "Modem", "Microphone")
    desk.wait_status(s, r"^Microphone on$")

    s.app_proc.terminate()
    s.app_proc.wait(10)
    secret = PASSWORD.encode()
    for folder in (s.config, s.data, s.phones):
        found = files_holding(folder, secret)
        desk.expect(not found, f"the password is in {found}")
    found = [p for p in files_holding(s.root, secret) if p.endswith(".err")]
    desk.expect(not found, f"the program's output holds the password: {found}")


desk.journey("sip_setup", body, ini_extra="[SIP]\nRegister=0\n")
