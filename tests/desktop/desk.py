"""A private desktop session for one journey through the real program.

Each journey gets its own X server (Xvfb), window manager (openbox), session bus, accessibility
bus, configuration, phone folder, instance-guard folder and simulated modem, so the journeys run
beside each other and beside the rest of the suite. Every child is ended when the session ends,
however the journey ends: a failed check, an exception, a signal or the session's own deadline.

The program is watched through the accessibility bus and the simulated modem's log, and driven
by real keys and pointer clicks (xdotool), as a user would drive it.

Run one journey by hand from the build folder:
    CALLNEST_BIN=$PWD/callnest CALLNEST_MODEMSIM=$PWD/modemsim \
        /usr/bin/python3 ../tests/desktop/journey_call.py
CALLNEST_DESKTOP_KEEP=1 keeps the session's folder (logs, settings, modem log) afterwards, and
CALLNEST_DESKTOP_WAIT sets the longest wait for one condition in seconds (30 unless told).
"""

import ctypes
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import traceback

PR_SET_PDEATHSIG = 1
PR_SET_CHILD_SUBREAPER = 36

_libc = ctypes.CDLL(None, use_errno=True)

# Waits are generous for a loaded machine (the suite runs on every core at once), but bounded:
# each one ends the journey with what it waited for.
WAIT = float(os.environ.get("CALLNEST_DESKTOP_WAIT", "30"))


class JourneyFailed(Exception):
    pass


class Stop(JourneyFailed):
    """A definite failure: it ends a wait at once instead of counting as "not yet"."""


def _child_setup():
    # A child dies with the journey even when the journey is killed outright.
    os.setsid()
    _libc.prctl(PR_SET_PDEATHSIG, signal.SIGKILL, 0, 0, 0)


def _source_dir():
    here = os.path.dirname(os.path.abspath(__file__))
    return os.environ.get("CALLNEST_SOURCE", os.path.dirname(os.path.dirname(here)))


def poll(what, condition, timeout=None, interval=0.1):
    """Returns condition()'s first true value; fails naming `what` once the deadline passes."""
    deadline = time.monotonic() + (WAIT if timeout is None else timeout)
    last_error = None
    while True:
        try:
            value = condition()
            if value:
                return value
        except Stop:
            raise
        except Exception as error:  # the tree changes under our feet while windows come and go
            last_error = error
        if time.monotonic() > deadline:
            detail = f" (last error: {last_error!r})" if last_error else ""
            raise JourneyFailed(f"timed out waiting for {what}{detail}")
        time.sleep(interval)


class Modem:
    """The simulated modem on a pseudo-terminal, and its log of received command lines."""

    def __init__(self, session, args=()):
        self.session = session
        self.log_path = os.path.join(session.root, "modemsim.log")
        self.proc = session.spawn([session.modemsim, "--log", self.log_path, *args],
                                  stdout=subprocess.PIPE, name="modemsim")
        line = self.proc.stdout.readline().decode().strip()
        if not line.startswith("/dev/"):
            raise JourneyFailed(f"modemsim printed {line!r} in place of its device")
        self.device = line

    def lines(self):
        """The command lines received so far, without their times."""
        try:
            with open(self.log_path, encoding="latin-1") as f:
                text = f.read()
        except FileNotFoundError:
            return []
        out = []
        for raw in text.splitlines():
            parts = raw.split(" ", 1)
            out.append(parts[1] if len(parts) == 2 else "")
        return out

    def wait_for(self, what, predicate, timeout=None):
        return poll(f"{what}; modemsim log: {self.lines()!r}", lambda: predicate(self.lines()),
                    timeout)

    def wait_line(self, line, timeout=None, after=0):
        """Waits for an exact command line, at index `after` or later; returns its index."""

        def found(lines):
            for i in range(after, len(lines)):
                if lines[i] == line:
                    return i + 1
            return 0

        return self.wait_for(f"modem line {line!r}", found, timeout) - 1


SESSION_BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <keep_umask/>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <servicedir>{services}</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


class Session:
    def __init__(self, name, port="modem", modem_args=(), phones=True, ini_extra=""):
        self.name = name
        self.children = []
        self.bin = os.environ.get("CALLNEST_BIN")
        self.modemsim = os.environ.get("CALLNEST_MODEMSIM")
        if not self.bin or not self.modemsim:
            raise JourneyFailed("CALLNEST_BIN and CALLNEST_MODEMSIM must name the programs")
        self.root = tempfile.mkdtemp(prefix=f"callnest-desktop-{name}-")
        try:
            self._set_up(port, modem_args, phones, ini_extra)
        except BaseException:
            self.close()
            raise

    def _set_up(self, port, modem_args, phones, ini_extra):
        self.home = os.path.join(self.root, "home")
        self.config = os.path.join(self.root, "config")
        self.data = os.path.join(self.root, "data")
        self.runtime = os.path.join(self.root, "runtime")
        self.phones = os.path.join(self.root, "phones")
        for folder in (self.home, self.config, self.data, self.phones):
            os.makedirs(folder)
        os.makedirs(self.runtime, mode=0o700)
        os.chmod(self.runtime, 0o700)
        _libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": self.home,
            "USER": os.environ.get("USER", "callnest"),
            "LANG": "C.UTF-8",
            "XDG_CONFIG_HOME": self.config,
            # The build tree's program finds its help and tables in the sources only when told.
            "CALLNEST_SOURCE": _source_dir(),
            "XDG_DATA_HOME": self.data,
            "XDG_CACHE_HOME": os.path.join(self.root, "cache"),
            "XDG_RUNTIME_DIR": self.runtime,
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            "QT_ACCESSIBILITY": "1",
            "QT_QPA_PLATFORM": "xcb",
            "NO_AT_BRIDGE": "0",
            # No sound server of the user's is ever reached.
            "PULSE_SERVER": "unix:" + os.path.join(self.runtime, "no-pulse"),
            # A sanitizer build keeps its checks here, but not the leak check at exit: the
            # accessibility bridge that every journey turns on leaves a few of the toolkit's
            # D-Bus objects behind in a copy that ends early (a second start). The suite in
            # the test process checks the program's own leaks.
            "ASAN_OPTIONS": "detect_leaks=0",
        }
        self.modem = None
        self.app_proc = None
        self._atspi = None
        if phones:
            src = _source_dir()
            for folder, pattern in (("resources/samples", ".svm"), ("resources/data", "")):
                base = os.path.join(src, folder)
                for entry in sorted(os.listdir(base)):
                    if entry.endswith(pattern):
                        shutil.copy(os.path.join(base, entry), self.phones)
        if port == "modem":
            self.modem = Modem(self, modem_args)
            device = self.modem.device
        else:
            device = port  # a path that names no device: the port is missing
        with open(os.path.join(self.config, "CalNst.ini"), "w") as f:
            f.write(f"[Ports]\nCom1={device}\n{ini_extra}")
        self._start_desktop()

    # ---- children ----------------------------------------------------------------------------

    def spawn(self, argv, name=None, env=None, cwd=None, stdout=None, stderr=None, pass_fds=()):
        log = open(os.path.join(self.root, f"{name or os.path.basename(argv[0])}.err"), "ab")
        proc = subprocess.Popen(argv, env=env or self.env, cwd=cwd or self.root,
                                stdin=subprocess.DEVNULL, stdout=stdout or log,
                                stderr=stderr or log, preexec_fn=_child_setup, pass_fds=pass_fds)
        proc.label = name or os.path.basename(argv[0])
        self.children.append(proc)
        return proc

    def _start_desktop(self):
        # The X server says which display it took on a pipe: no guessing of free numbers.
        read_end, write_end = os.pipe()
        self.spawn(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
                    "-nolisten", "tcp", "-noreset", "-auth", "/dev/null"], name="Xvfb",
                   pass_fds=(write_end,))
        os.close(write_end)
        digits = b""
        deadline = time.monotonic() + WAIT
        while not digits.endswith(b"\n"):
            if time.monotonic() > deadline:
                raise JourneyFailed("Xvfb did not name its display")
            chunk = os.read(read_end, 16)
            if not chunk:
                raise JourneyFailed("Xvfb ended before it named its display")
            digits += chunk
        os.close(read_end)
        self.env["DISPLAY"] = ":" + digits.decode().strip()

        # The session bus starts no service by itself: a journey runs what it needs. A
        # desktop's own session bus would start the keyring here, whose first-use prompt
        # grabs the keyboard until someone answers it.
        bus_config = os.path.join(self.root, "session-bus.conf")
        with open(bus_config, "w") as f:
            f.write(SESSION_BUS_CONFIG.format(services=os.path.join(self.root, "dbus-services")))
        bus = self.spawn(["dbus-daemon", "--config-file=" + bus_config, "--nofork",
                          "--nopidfile", "--print-address=1",
                          "--address=unix:dir=" + self.runtime],
                         name="dbus-session", stdout=subprocess.PIPE)
        address = bus.stdout.readline().decode().strip()
        if not address:
            raise JourneyFailed("the session bus did not give its address")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address

        # The accessibility bus, with its registry; the launcher owns both.
        self.spawn(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                   name="at-spi-bus-launcher")
        self._wait_bus_name("org.a11y.Bus")

        self.spawn(["openbox", "--sm-disable"], name="openbox")
        poll("the window manager", self._window_manager_running)

        # The accessibility library reads its buses from our environment when it starts.
        os.environ.update(self.env)

    def _wait_bus_name(self, name):
        def owned():
            r = subprocess.run(["dbus-send", "--session", "--print-reply",
                                "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                                "org.freedesktop.DBus.NameHasOwner", f"string:{name}"],
                               env=self.env, capture_output=True, text=True, timeout=10)
            return "boolean true" in r.stdout

        poll(f"bus name {name}", owned)

    def _window_manager_running(self):
        r = subprocess.run(["xprop", "-root", "_OPENBOX_PID"], env=self.env,
                           capture_output=True, text=True, timeout=10)
        return "=" in r.stdout

    def start(self, *args, cwd=None):
        """Starts the program in the phone folder (or cwd) and waits for its window."""
        self.app_proc = self.run_program(*args, cwd=cwd)
        return self.app_proc

    def run_program(self, *args, cwd=None, name="callnest"):
        return self.spawn([self.bin, *args], name=name, cwd=cwd or self.phones)

    def close(self):
        for proc in reversed(self.children):
            if proc.poll() is None:
                try:
                    os.killpg(proc.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
        deadline = time.monotonic() + 5
        for proc in self.children:
            try:
                proc.wait(max(0.1, deadline - time.monotonic()))
            except subprocess.TimeoutExpired:
                pass
        for proc in self.children:
            try:
                os.killpg(proc.pid, signal.SIGKILL)
            except (ProcessLookupError, PermissionError):
                pass
            try:
                proc.wait(5)
            except subprocess.TimeoutExpired:
                pass
        # Whatever a child left behind was handed to us as its reaper: end it too.
        _reap_orphans()
        # The accessibility bus's daemon leaves its launcher's family; it is ours by the session
        # folder its address names.
        _end_processes_naming(self.root)
        if os.environ.get("CALLNEST_DESKTOP_KEEP"):
            print(f"session files kept in {self.root}")
        else:
            shutil.rmtree(self.root, ignore_errors=True)

    def dump_logs(self):
        for entry in sorted(os.listdir(self.root)):
            path = os.path.join(self.root, entry)
            if entry.endswith(".err") or entry == "modemsim.log":
                with open(path, "rb") as f:
                    text = f.read().decode(errors="replace")
                if text.strip():
                    print(f"---- {entry} ----\n{text[-4000:]}")

    # ---- keys and pointer -------------------------------------------------------------------

    def xdotool(self, *args, check=True):
        r = subprocess.run(["xdotool", *map(str, args)], env=self.env, capture_output=True,
                           text=True, timeout=20)
        if check and r.returncode != 0:
            raise JourneyFailed(f"xdotool {' '.join(map(str, args))} failed: {r.stderr.strip()}")
        return r.stdout

    def key(self, *keys):
        for k in keys:
            self.xdotool("key", "--clearmodifiers", k)
            time.sleep(0.05)

    def type(self, text):
        self.xdotool("type", "--delay", "30", text)

    def click_at(self, x, y, button=1, repeat=1):
        self.xdotool("mousemove", "--sync", x, y)
        if repeat > 1:
            self.xdotool("click", "--repeat", repeat, "--delay", 80, button)
        else:
            self.xdotool("click", button)

    def click(self, accessible, repeat=1):
        x, y = center(accessible)
        self.click_at(x, y, repeat=repeat)

    def windows(self, name):
        out = self.xdotool("search", "--onlyvisible", "--name", name, check=False)
        return [w for w in out.split() if w]

    def program_windows(self, proc=None):
        """The visible X windows of the program (of `proc`, else the started program)."""
        proc = proc or self.app_proc
        out = self.xdotool("search", "--onlyvisible", "--pid", proc.pid, check=False)
        return [w for w in out.split() if w]

    def activate_window(self, name):
        wins = poll(f"an X window named {name!r}", lambda: self.windows(name))
        self.xdotool("windowactivate", "--sync", wins[-1], check=False)
        return wins[-1]

    # ---- the accessibility tree --------------------------------------------------------------

    @property
    def atspi(self):
        if self._atspi is None:
            import gi

            gi.require_version("Atspi", "2.0")
            from gi.repository import Atspi

            Atspi.init()
            Atspi.set_timeout(5000, 20000)
            self._atspi = Atspi
        return self._atspi

    def app(self, proc=None):
        """The program's accessible application (of `proc`, else the started program)."""
        proc = proc or self.app_proc
        Atspi = self.atspi

        def find():
            desktop = Atspi.get_desktop(0)
            desktop.clear_cache()
            for i in range(desktop.get_child_count()):
                child = desktop.get_child_at_index(i)
                if child is not None and child.get_process_id() == proc.pid:
                    child.set_cache_mask(Atspi.Cache.NONE)
                    return child
            if proc.poll() is not None:
                raise JourneyFailed(f"the program ended with status {proc.returncode}")
            return None

        return poll("the program on the accessibility bus", find)

    def find_all(self, root=None, role=None, name=None, showing=True, limit=None):
        """Accessibles under root whose role name and name match (a string or a compiled re)."""
        root = root or self.app()
        out = []
        _walk(root, role, name, showing, out, 0, limit)
        return out

    def find(self, role=None, name=None, root=None, showing=True, timeout=None):
        """Waits for one accessible of that role and name; returns the first."""
        return poll(f"a {role or 'widget'} named {name!r}",
                    lambda: (self.find_all(root, role, name, showing, limit=1) or [None])[0],
                    timeout)

    def gone(self, role=None, name=None, root=None, timeout=None):
        poll(f"no {role or 'widget'} named {name!r}",
             lambda: not self.find_all(root, role, name, True), timeout)

    def dump(self, root=None):
        root = root or self.app()
        lines = []
        _dump(root, 0, lines)
        return "\n".join(lines)


def _matches(value, pattern):
    if pattern is None:
        return True
    if isinstance(pattern, str):
        return value == pattern
    return bool(pattern.search(value or ""))


def _walk(node, role, name, showing, out, depth, limit=None):
    if node is None or depth > 40 or (limit is not None and len(out) >= limit):
        return
    try:
        if showing and depth > 0 and not _visible(node):
            return
        if _matches(node.get_role_name(), role) and _matches(node.get_name(), name):
            out.append(node)
        count = node.get_child_count()
    except Exception:
        return
    for i in range(min(count, 2000)):
        try:
            child = node.get_child_at_index(i)
        except Exception:
            continue
        _walk(child, role, name, showing, out, depth + 1, limit)


def _dump(node, depth, lines):
    if node is None or depth > 40:
        return
    try:
        x, y, w, h = extents(node)
        state = "showing" if is_showing(node) else "hidden"
        lines.append(f"{'  ' * depth}{node.get_role_name()} {node.get_name()!r} "
                     f"[{x},{y} {w}x{h}] {state}")
        count = node.get_child_count()
    except Exception as error:
        lines.append(f"{'  ' * depth}<{error!r}>")
        return
    for i in range(min(count, 500)):
        _dump(node.get_child_at_index(i), depth + 1, lines)


def _visible(node):
    if is_showing(node):
        return True
    # Qt reports a child window opened by another copy's request as not showing although it
    # and its widgets are on screen; its place on screen tells.
    if node.get_role_name() in ("frame", "internal frame"):
        x, y, w, h = extents(node)
        return w > 0 and h > 0 and x + w > 0 and y + h > 0
    return False


def is_showing(node):
    from gi.repository import Atspi

    return node.get_state_set().contains(Atspi.StateType.SHOWING)


def has_state(node, state):
    from gi.repository import Atspi

    return node.get_state_set().contains(getattr(Atspi.StateType, state))


def extents(node):
    from gi.repository import Atspi

    try:
        r = node.get_component_iface().get_extents(Atspi.CoordType.SCREEN)
        return r.x, r.y, r.width, r.height
    except Exception:
        return 0, 0, 0, 0


def visible_rect(node):
    """The part of node's extents inside every ancestor's: what a pointer can reach."""
    x, y, w, h = extents(node)
    right, bottom = x + w, y + h
    parent = node.get_parent()
    for _ in range(40):
        if parent is None or parent.get_role_name() == "application":
            break
        px, py, pw, ph = extents(parent)
        if pw > 0 and ph > 0:
            x, y = max(x, px), max(y, py)
            right, bottom = min(right, px + pw), min(bottom, py + ph)
        if parent.get_role_name() in ("popup menu", "window"):
            break  # a window of its own, not cut by the menu bar it opened from
        parent = parent.get_parent()
    return x, y, right - x, bottom - y


def center(node):
    x, y, w, h = visible_rect(node)
    if w <= 0 or h <= 0:
        raise JourneyFailed(f"{node.get_role_name()} {node.get_name()!r} has no place on screen")
    return x + w // 2, y + h // 2


def text_of(node):
    try:
        t = node.get_text_iface()
        return t.get_text(0, t.get_character_count())
    except Exception:
        return node.get_name()


def _end_processes_naming(root):
    """Ends the processes of this user whose command line or environment names root."""
    needle = root.encode()
    me = os.getpid()
    for _ in range(5):
        found = []
        for pid_text in os.listdir("/proc"):
            if not pid_text.isdigit() or int(pid_text) == me:
                continue
            try:
                if os.stat(f"/proc/{pid_text}").st_uid != os.getuid():
                    continue
                with open(f"/proc/{pid_text}/cmdline", "rb") as f:
                    text = f.read()
                with open(f"/proc/{pid_text}/environ", "rb") as f:
                    text += f.read()
            except OSError:
                continue
            if needle in text:
                found.append(int(pid_text))
        if not found:
            return
        for pid in found:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        time.sleep(0.1)


def _reap_orphans():
    me = os.getpid()
    for _ in range(3):
        found = False
        for pid_text in os.listdir("/proc"):
            if not pid_text.isdigit():
                continue
            try:
                with open(f"/proc/{pid_text}/stat") as f:
                    fields = f.read().rsplit(")", 1)[1].split()
            except OSError:
                continue
            if int(fields[1]) == me:
                found = True
                try:
                    os.kill(int(pid_text), signal.SIGKILL)
                except ProcessLookupError:
                    pass
        try:
            while os.waitpid(-1, os.WNOHANG)[0] > 0:
                pass
        except ChildProcessError:
            pass
        if not found:
            return
        time.sleep(0.1)


def journey(name, body, limit=110, **session_args):
    """Runs body(session) in a fresh session; exits 0 when it passes, 1 with the reason if not."""

    def on_alarm(signum, frame):
        raise JourneyFailed(f"the journey took longer than {limit} s")

    def on_term(signum, frame):
        raise JourneyFailed(f"stopped by signal {signum}")

    signal.signal(signal.SIGALRM, on_alarm)
    signal.signal(signal.SIGTERM, on_term)
    signal.alarm(limit)
    session = None
    status = 1
    try:
        session = Session(name, **session_args)
        body(session)
        status = 0
        print(f"{name}: passed")
    except JourneyFailed as failure:
        print(f"{name}: FAILED: {failure}")
    except Exception:
        print(f"{name}: FAILED with an error")
        traceback.print_exc()
    finally:
        signal.alarm(0)
        if session is not None:
            try:
                if status != 0:
                    try:
                        if session.app_proc is not None and session.app_proc.poll() is None:
                            print("---- accessibility tree at the failure ----")
                            print(session.dump())
                    except Exception:
                        pass
                    session.dump_logs()
            except BaseException:
                pass  # the report is best effort; the clean-up below is not
            finally:
                session.close()
    sys.stdout.flush()
    sys.exit(status)


def expect(condition, message):
    if not condition:
        raise Stop(message)


# ---- what most journeys do -------------------------------------------------------------------


def main_frame(s):
    # The main window's accessible lasts as long as the program; the tree is large to walk.
    proc = s.app_proc
    cached = getattr(s, "_main_frame", None)
    if cached is None or cached[0] is not proc:
        s._main_frame = (proc, s.find("frame", re.compile(r"^Callnest"), root=s.app()))
    return s._main_frame[1]


def choose_menu(s, *path):
    """Opens a menu of the main window's menu bar by the pointer and chooses an item."""
    bar = s.find("menu bar", root=main_frame(s))
    item = s.find("menu item", path[0], root=bar)
    s.click(item)
    for name in path[1:]:
        entry = s.find("menu item", name, root=item)
        poll(f"menu item {name!r} enabled", lambda: has_state(entry, "ENABLED"))
        # The menu opens in steps: its items get their place on screen after it shows.
        point = poll(f"menu item {name!r} on screen", lambda: center(entry))
        s.click_at(*point)
        item = entry


def status_texts(s):
    bar = s.find("status bar", root=main_frame(s))
    return [label.get_name() for label in s.find_all(bar, "label")]


def wait_status(s, pattern, timeout=None):
    rx = re.compile(pattern)
    return poll(f"the status bar to read {pattern!r}",
                lambda: any(rx.search(t or "") for t in status_texts(s)), timeout)


def menu_entries(s, dialer=None):
    """The captions of the entry buttons the dialer shows."""
    panel = s.find("panel", "Menu", root=dialer or s.app())
    return [b.get_name() for b in s.find_all(panel, "push button")]


def wait_entries(s, first, dialer=None, timeout=None):
    return poll(f"the dialer to show the entry {first!r}",
                lambda: first in menu_entries(s, dialer), timeout)


def click_entry(s, name, dialer=None):
    panel = s.find("panel", "Menu", root=dialer or s.app())
    s.click(s.find("push button", name, root=panel))


def alerts(s, proc=None):
    found = []
    for alert in s.find_all(s.app(proc), "alert"):
        texts = [label.get_name() for label in s.find_all(alert, "label")]
        found.append((alert, "\n".join(t for t in texts if t)))
    return found


_HAYES = re.compile(r"(&.|\\.|%.|\+[A-Z]+[=?]?[^;]*|S\d+(=\d*|\?)|[A-Z]\d*)")


def hayes_commands(line):
    """The commands of one AT command line, in order ("ATX3EVM1S6=0H0;" gives X3 E V M1 S6=0 H0)."""
    body = line.strip().upper()
    if not body.startswith("AT"):
        return []
    body = body[2:].rstrip(";")
    if body.startswith("D"):
        return ["D" + body[1:]]  # the rest of a dial command is its dial string
    out = []
    pos = 0
    while pos < len(body):
        m = _HAYES.match(body, pos)
        if not m:
            pos += 1
            continue
        out.append(m.group(0))
        pos = m.end()
    return out


def hangs_up(line):
    return any(c in ("H", "H0") for c in hayes_commands(line))


def focused_node(s, root=None):
    """The accessible that has the keyboard focus, or None.

    A list's or outline's current item says it is focused whether or not its view has the
    focus, so items count only through their view."""
    found = [n for n in s.find_all(root or s.app())
             if n.get_role_name() not in ("frame", "application", "filler", "panel", "table cell",
                                          "list item", "tree item", "table row")
             and has_state(n, "FOCUSED")]
    return found[-1] if found else None


def focused(s, root=None):
    """The widget that has the keyboard focus, as (role, name), or None."""
    node = focused_node(s, root)
    return (node.get_role_name(), node.get_name()) if node is not None else None


def wholly_visible(node):
    """Whether every pixel of node is on screen, inside each window and view that holds it."""
    x, y, w, h = extents(node)
    return w > 0 and h > 0 and visible_rect(node) == (x, y, w, h)


def tab_chain(s, root, steps=40):
    """Presses Tab until the focus comes back round; returns the widgets it visited in order."""
    start = poll("a widget with the focus", lambda: focused(s, root))
    chain = [start]
    for _ in range(steps):
        previous = chain[-1]
        s.key("Tab")
        # The focus moves once the key is handled; wait for a change unless it stays put.
        try:
            now = poll("the focus to move", lambda: (focused(s, root) or previous) != previous
                       and focused(s, root), timeout=3)
        except JourneyFailed:
            now = focused(s, root)
        if now == start:
            return chain
        if now in chain:
            return chain + [now]
        chain.append(now)
    return chain
