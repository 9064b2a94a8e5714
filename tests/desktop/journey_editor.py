"""A small menu built in the editor, saved through the Save As dialog by keys, then opened in a
dialer, whose buttons must show the entries just made."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desk  # noqa: E402

ENTRIES = [("Departures today", "1"), ("Fares and passes", "2")]


def fill(s, editor, field, text):
    box = s.find("text", field, root=editor)
    s.click(box)
    desk.poll(f"the {field} box to have the focus", lambda: desk.has_state(box, "FOCUSED"))
    s.key("ctrl+a")
    s.type(text)
    desk.poll(f"the {field} box to read {text!r}", lambda: desk.text_of(box) == text)


def body(s):
    s.start()
    s.modem.wait_line("ATX3EVM1S6=0;")
    desk.wait_entries(s, "Renew items")

    desk.choose_menu(s, "File", "New")
    editor = s.find("frame", "Services", root=s.app())
    fill(s, editor, "Service:", "Harbor Ferry timetable")
    fill(s, editor, "Number:", "555-0190")
    for description, command in ENTRIES:
        s.click(s.find("push button", "Insert", root=editor))
        fill(s, editor, "Description:", description)
        fill(s, editor, "Command:", command)
    outline = s.find("table", "Outline", root=editor)
    desk.poll("the outline to list the entries",
              lambda: all(s.find_all(outline, None, d) for d, _ in ENTRIES))

    s.click(s.find("push button", "OK", root=editor))
    dialog = s.find("dialog", None, root=s.app())
    print(f"saving through the dialog {dialog.get_name()!r}")
    name_box = s.find("text", None, root=dialog)
    desk.poll("the dialog's file name box to have the focus",
              lambda: any(desk.has_state(t, "FOCUSED") for t in s.find_all(dialog, "text")))
    s.key("ctrl+a")
    s.type(os.path.join(s.phones, "ferry.svm"))
    s.key("Return")
    path = os.path.join(s.phones, "ferry.svm")
    desk.poll("the file to be saved", lambda: os.path.exists(path) and os.path.getsize(path))
    with open(path, encoding="cp1252", newline="") as f:
        text = f.read()
    desk.expect(text.startswith('"Harbor Ferry timetable","555-0190"'),
                f"the saved file begins {text[:80]!r}")
    entries = [line for line in text.splitlines()[1:] if line]
    desk.expect([e.split(",")[:3] for e in entries] ==
                [["0", f'"{d}"', f'"{c}"'] for d, c in ENTRIES],
                f"the saved file holds the entries {entries!r}")
    del name_box

    # Opened in a dialer, the file shows its entries as buttons.
    desk.choose_menu(s, "File", "Open")
    dialog = s.find("dialog", None, root=s.app())
    desk.poll("the Open dialog's file name box to have the focus",
              lambda: any(desk.has_state(t, "FOCUSED") for t in s.find_all(dialog, "text")))
    s.type(path)
    s.key("Return")
    s.find("frame", "ferry.svm", root=s.app())
    wanted = [d for d, _ in ENTRIES]

    def shown():
        for panel in s.find_all(s.app(), "panel", "Menu"):
            if [b.get_name() for b in s.find_all(panel, "push button")] == wanted:
                return True
        return False

    desk.poll(f"a dialer to show the entries {wanted!r}", shown)


desk.journey("editor", body, modem_args=("--speed", "1000"))
