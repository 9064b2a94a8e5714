"""File > Print… on a real desktop: the print dialog comes from its plug-in, loaded then.

The program starts without Qt's printing library. The user chooses File > Print… by the pointer:
the print dialog shows and takes the keyboard; Escape closes it. Then the same by the keyboard
alone (Alt+F, P), closed by a click on its Cancel button. No message shows on the way.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desk  # noqa: E402


def maps_printing(s):
    with open(f"/proc/{s.app_proc.pid}/maps", encoding="utf-8", errors="replace") as f:
        return "libQt6PrintSupport" in f.read()


def print_dialog(s):
    dialog = s.find("dialog", "Print", root=s.app(), timeout=20)
    desk.poll("the print dialog to be active", lambda: desk.has_state(dialog, "ACTIVE"))
    return dialog


def body(s):
    s.start()
    desk.wait_entries(s, "Renew items")
    desk.expect(not maps_printing(s), "the program mapped Qt's printing library at start")

    desk.choose_menu(s, "File", "Print…")
    dialog = print_dialog(s)
    desk.expect(maps_printing(s), "the print dialog came without Qt's printing library")
    s.key("Escape")
    desk.poll("the print dialog to close", lambda: not s.find_all(s.app(), "dialog", "Print"))

    desk.poll("the main window to be active again",
              lambda: desk.has_state(desk.main_frame(s), "ACTIVE"))
    s.key("alt+f")
    s.key("p")
    dialog = print_dialog(s)
    cancel = s.find("push button", "Cancel", root=dialog)
    s.click(cancel)
    desk.poll("the print dialog to close again",
              lambda: not s.find_all(s.app(), "dialog", "Print"))
    desk.expect(not desk.alerts(s), f"a message showed: {[t for _, t in desk.alerts(s)]!r}")


desk.journey("print", body)
