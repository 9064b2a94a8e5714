"""A tel: link opened from the desktop, as a browser does it, after the package is installed.

The package's desktop file and phone-file type go into the session's own data folder, the
program becomes the handler of tel: links, and xdg-open hands it a link while it runs. The link
must come back at once (xdg-open waits on the second start), open the service with that number
in the running copy, leave one copy running, and dial nothing: only Pick Up dials.
"""
import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desk  # noqa: E402

LINK = "tel:+1-555-0101"
# No shipped sample has this number; the folder gets a service of its own for it.
CLINIC = ('"Riverside Clinic","(555) 0101","standard.abc","buttons.bmp"\r\n'
          '0,"Book an appointment","1",0,0,21,0\r\n'
          '0,"Test results","2",0,0,19,0\r\n'
          '0,"Speak to the front desk","0",0,1,13,0\r\n')
ENTRY = "Book an appointment"


def install_desktop_entry(s):
    """Installs the desktop file and the phone-file type as the package does, into
    XDG_DATA_HOME, with Exec naming the program under test; makes it the tel: handler."""
    src = desk._source_dir()
    applications = os.path.join(s.data, "applications")
    packages = os.path.join(s.data, "mime", "packages")
    os.makedirs(applications)
    os.makedirs(packages)
    with open(os.path.join(src, "resources", "callnest.desktop"), encoding="utf-8") as f:
        entry = f.read()
    # The package's line is "Exec=callnest %u"; only the program's path changes.
    entry, count = re.subn(r"^Exec=callnest(?= |$)", "Exec=" + s.bin.replace(" ", r"\s"),
                           entry, flags=re.M)
    desk.expect(count == 1, "the desktop file has no Exec=callnest line to point at the build")
    desk.expect("x-scheme-handler/tel;" in entry, "the desktop file does not declare tel: links")
    with open(os.path.join(applications, "callnest.desktop"), "w", encoding="utf-8") as f:
        f.write(entry)
    with open(os.path.join(src, "packaging", "mime", "callnest.xml"), "rb") as f, \
            open(os.path.join(packages, "callnest.xml"), "wb") as out:
        out.write(f.read())

    def run(*argv):
        r = subprocess.run(argv, env=s.env, capture_output=True, text=True, timeout=60)
        desk.expect(r.returncode == 0,
                    f"{' '.join(argv)} failed ({r.returncode}): {r.stderr.strip()}")
        return r.stdout.strip()

    run("update-mime-database", os.path.join(s.data, "mime"))
    run("update-desktop-database", applications)
    run("xdg-mime", "default", "callnest.desktop", "x-scheme-handler/tel")
    handler = run("xdg-mime", "query", "default", "x-scheme-handler/tel")
    desk.expect(handler == "callnest.desktop", f"tel: links go to {handler!r}")


def session_programs(s):
    """The pids of every copy of the program in this session (other journeys run beside us)."""
    binary = os.path.realpath(s.bin)
    mine = ("XDG_CONFIG_HOME=" + s.config).encode()
    found = []
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            if os.path.realpath(f"/proc/{pid}/exe") != binary:
                continue
            with open(f"/proc/{pid}/environ", "rb") as f:
                if mine in f.read().split(b"\0"):
                    found.append(int(pid))
        except OSError:
            continue  # gone while we looked
    return found


def dials(s):
    return [line for line in s.modem.lines()
            if any(c.startswith("D") for c in desk.hayes_commands(line))]


def body(s):
    with open(os.path.join(s.phones, "riverside-clinic.svm"), "w", newline="") as f:
        f.write(CLINIC)
    install_desktop_entry(s)

    s.start()
    s.modem.wait_line("ATX3EVM1S6=0;")
    desk.wait_entries(s, "Renew items")
    dialer = s.find("frame", "city-library.svm", root=s.app())
    desk.expect(session_programs(s) == [s.app_proc.pid],
                f"before the link, copies running: {session_programs(s)!r}")

    # What a browser runs for a tel: link. No browser of the machine's is ever a fallback.
    env = dict(s.env, BROWSER="/bin/false")
    opener = s.spawn(["xdg-open", LINK], name="xdg-open", env=env, cwd=s.home)
    started = time.monotonic()
    try:
        desk.poll("xdg-open to return", lambda: opener.poll() is not None, timeout=10)
    except desk.JourneyFailed:
        raise desk.JourneyFailed(f"xdg-open {LINK} has not returned after 10 s; copies "
                                 f"running: {session_programs(s)!r}")
    print(f"xdg-open returned {time.monotonic() - started:.2f} s after it started")
    desk.expect(opener.returncode == 0, f"xdg-open ended with {opener.returncode}")

    # The running copy shows the service: its name in the Services box, its menu, its number.
    s.find("combo box", "Riverside Clinic", root=dialer)
    desk.wait_entries(s, ENTRY, dialer=dialer)
    number = s.find("text", "Number", root=dialer)
    desk.poll("the number box to show the service's number",
              lambda: desk.text_of(number) == "(555) 0101")
    boxes = [text for _, text in desk.alerts(s)]
    desk.expect(not boxes, f"the link brought a message: {boxes!r}")

    # One copy: the one xdg-open started has handed the link over and gone.
    desk.expect(session_programs(s) == [s.app_proc.pid],
                f"after the link, copies running: {session_programs(s)!r}")
    desk.expect(s.app_proc.poll() is None, "the running copy ended")

    # Nothing dialled, also a moment after the service showed: only Pick Up dials.
    time.sleep(1.0)
    desk.expect(not dials(s), f"the link dialled: {dials(s)!r}")


desk.journey("tel_link", body, modem_args=("--speed", "1000"))
