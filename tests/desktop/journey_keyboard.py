"""A whole session by keyboard alone: the Tab chains of the dialer and the editor, a service
chosen, a call with an entry and Backup, the editor opened and closed, and Exit, all by keys.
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

    # The editor on the service shown: every control of the form is reached by Tab, OK and
    # Close included, and Close by keys closes it.
    with open(os.path.join(s.phones, "city-library.svm"), "rb") as f:
        original = f.read()
    tab_to(s, dialer, ("combo box", "Northwind Pharmacy refills"))
    s.key("Up")
    desk.wait_entries(s, "Renew items")
    s.key("alt+e", "d")
    editor = s.find("frame", "Services — city-library.svm", root=s.app())
    chain = desk.tab_chain(s, editor)
    print(f"the editor's Tab chain: {chain!r}")
    for wanted in [("text", "Service:"), ("text", "Number:"), ("text", "Description:"),
                   ("text", "Command:"), ("push button", "Insert"), ("tree", "Outline"),
                   ("push button", "OK"), ("push button", "Close")]:
        desk.expect(wanted in chain, f"{wanted!r} is not in the editor's Tab chain {chain!r}")
    tab_to(s, editor, ("push button", "Close"))
    s.key("space")

    # A key pressed in a text box counts as a change, so Close asks whether to save; No, by
    # its mnemonic, closes the editor and leaves the file as it was.
    asked = []

    def closed():
        for _, text in desk.alerts(s):
            desk.expect(text.startswith("The text in [city-library.svm] has changed."),
                        f"Close showed {text!r}")
            if not asked:
                asked.append(text)
                s.key("alt+n")
        return not s.find_all(s.app(), "frame", "Services — city-library.svm")

    desk.poll("the editor to close", closed)
    with open(os.path.join(s.phones, "city-library.svm"), "rb") as f:
        desk.expect(f.read() == original, "the phone file changed although No was chosen")

    s.key("alt+f", "x")
    desk.poll("the program to end after File > Exit", lambda: proc.poll() is not None)
    desk.expect(proc.returncode == 0, f"the program ended with status {proc.returncode}")


desk.journey("keyboard", body, modem_args=("--speed", "1000"))
