"""A whole session by keyboard alone: the dialer's Tab chain, a service chosen, a call with an
entry and Backup, a second dialer opened, the editor opened beside them and tiled, its Tab chain
(every control it reaches in view), the editor closed, and Exit, all by keys.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desk  # noqa: E402


def tab_to(s, root, wanted, steps=40):
    for _ in range(steps):
        if desk.focused(s, root) == wanted:
            return
        before = desk.focused(s, root)
        s.key("Tab")
        desk.poll("the focus to move", lambda: desk.focused(s, root) != before, timeout=5)
    raise desk.JourneyFailed(f"Tab never reached {wanted!r}")


def in_view(node):
    """A button or check box Tab reaches is shown whole; a text box or the outline at least half,
    and its whole height, so that what is typed there can be seen."""
    if node.get_role_name() in ("push button", "check box"):
        return desk.wholly_visible(node)
    x, y, w, h = desk.extents(node)
    vx, vy, vw, vh = desk.visible_rect(node)
    return vw * 2 >= w and vh == h


def body(s):
    proc = s.start()
    modem = s.modem
    modem.wait_line("ATX3EVM1S6=0;")
    desk.wait_entries(s, "Renew items")
    dialer = s.find("frame", "city-library.svm", root=s.app())

    # The dialer's chain: the service, the number, the keypad, Find and the entries, round again.
    chain = desk.tab_chain(s, dialer)
    print(f"the dialer's Tab chain: {chain!r}")
    for wanted in [("combo box", "City Library renewals"), ("text", "Number"),
                   ("push button", "5"), ("text", "Find an entry in every service"),
                   ("push button", "Renew items")]:
        desk.expect(wanted in chain, f"{wanted!r} is not in the dialer's Tab chain {chain!r}")
    desk.expect(chain[-1] != chain[0] or len(chain) > 1, "Tab does not move in the dialer")

    tab_to(s, dialer, ("combo box", "City Library renewals"))
    s.key("Down")
    desk.wait_entries(s, "Refill a prescription")
    number = s.find("text", "Number", root=dialer)
    desk.poll("the number box to show the service's number",
              lambda: desk.text_of(number) == "555-0178")

    s.key("ctrl+p")
    dial = modem.wait_line("ATDT555-0178;")
    desk.wait_status(s, r"^In call")
    tab_to(s, dialer, ("push button", "Refill a prescription"))
    s.key("space")
    modem.wait_line("ATDT1;", after=dial)
    desk.wait_entries(s, "Enter prescription number")
    s.key("ctrl+b")
    desk.wait_entries(s, "Store hours")
    s.key("ctrl+p")
    hang_up = modem.wait_for("a hang-up after the call",
                             lambda lines: any(desk.hangs_up(l) for l in lines[dial:]))
    del hang_up
    desk.wait_status(s, r"^(On hook|Ended)")

    # The editor beside two dialers, tiled in a main window of 900 x 700: every control of
    # the form is reached by Tab, OK and Close included, and each one Tab reaches is in view.
    s.xdotool("windowsize", "--sync", s.program_windows()[0], 900, 700)
    desk.poll("the main window to take its new size",
              lambda: desk.extents(desk.main_frame(s))[2] >= 900)
    s.key("alt+f", "o")
    dialog = s.find("dialog", None, root=s.app())
    desk.poll("the Open dialog's file name box to have the focus",
              lambda: any(desk.has_state(t, "FOCUSED") for t in s.find_all(dialog, "text")))
    bank = os.path.join(s.phones, "riverside-bank.svm")
    with open(bank, "rb") as f:
        original = f.read()
    s.type(bank)
    s.key("Return")
    desk.wait_entries(s, "Account services", dialer=s.find("frame", "riverside-bank.svm"))
    s.key("alt+e", "d")
    caption = "Services — riverside-bank.svm"
    editor = s.find("frame", caption, root=s.app())
    s.key("alt+w", "t")
    desk.poll("the windows to be tiled", lambda: desk.extents(editor)[2] < 450)

    start = desk.poll("a control of the editor with the focus", lambda: desk.focused(s, editor))
    chain, hidden = [start], []
    for _ in range(40):
        previous = chain[-1]
        s.key("Tab")

        def moved():
            n = desk.focused_node(s, editor)
            return n if n is not None and (n.get_role_name(), n.get_name()) != previous else None

        node = desk.poll("the focus to move", moved, timeout=5)
        now = (node.get_role_name(), node.get_name())
        if now == start:
            break
        try:
            desk.poll(f"{now!r} to come into view", lambda: in_view(node), timeout=1.5)
        except desk.JourneyFailed:
            hidden.append((now, desk.extents(node), desk.extents(editor)))
        chain.append(now)
    print(f"the tiled editor's Tab chain: {chain!r}")
    for wanted in [("text", "Service:"), ("text", "Number:"), ("text", "Description:"),
                   ("text", "Command:"), ("push button", "Insert"), ("table", "Outline"),
                   ("push button", "OK"), ("push button", "Close")]:
        desk.expect(wanted in chain, f"{wanted!r} is not in the editor's Tab chain {chain!r}")
    desk.expect(not hidden, "Tab reached controls of the tiled editor that stay out of view "
                f"(control, its place, the editor's): {hidden!r}")

    tab_to(s, editor, ("push button", "Close"))
    s.key("space")

    # A key pressed in a text box counts as a change, so Close asks whether to save; No, by
    # its mnemonic, closes the editor and leaves the file as it was.
    asked = []

    def closed():
        for _, text in desk.alerts(s):
            desk.expect(text.startswith("The text in [riverside-bank.svm] has changed."),
                        f"Close showed {text!r}")
            if not asked:
                asked.append(text)
                s.key("alt+n")
        return not s.find_all(s.app(), "frame", caption)

    desk.poll("the editor to close", closed)
    with open(bank, "rb") as f:
        desk.expect(f.read() == original, "the phone file changed although No was chosen")

    s.key("alt+f", "x")
    desk.poll("the program to end after File > Exit", lambda: proc.poll() is not None)
    desk.expect(proc.returncode == 0, f"the program ended with status {proc.returncode}")


desk.journey("keyboard", body, modem_args=("--speed", "1000"))
