"""A start with a port that does not exist: the message shows once, and Modem > Setup opens.

The message's OK is pressed with Return, as most users close a message. Under a window manager
closing the box gives the focus back to the main window; that must not bring the box back.
"""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desk  # noqa: E402

MESSAGE = "Com 1 is not available. Please select another port using Modem Setup"
SETUP_MESSAGE = "Com 1 is not available. Please select another port"


def port_messages(s):
    return [a for a, text in desk.alerts(s) if text.startswith(MESSAGE)]


def body(s):
    s.start()
    box = desk.poll("the message about the missing port", lambda: port_messages(s))[0]
    ok = s.find("push button", "OK", root=box)
    desk.poll("the message's OK to have the focus", lambda: desk.has_state(ok, "FOCUSED"))
    before = set(s.program_windows())
    s.key("Return")
    # The box's own window goes first; a box shown again is a new window.
    desk.poll("the message's window to close", lambda: not before <= set(s.program_windows()))

    # Closing the box hands the focus back to the main window, and activation tries the port
    # again: the box must not come back then, nor in the seconds after.
    frame = desk.main_frame(s)

    def back_or_active():
        desk.expect(not port_messages(s),
                    "the message about the missing port came back after its OK")
        return desk.has_state(frame, "ACTIVE")

    desk.poll("the main window to be active again", back_or_active)
    until = time.monotonic() + 3
    while time.monotonic() < until:
        back_or_active()
        time.sleep(0.2)

    desk.choose_menu(s, "Modem", "Setup")
    # The dialog tries the chosen port as it opens, and says so when it is missing; that
    # message belongs to the dialog and goes with one OK.
    def dialog_or_its_message():
        for _, text in desk.alerts(s):
            desk.expect(not text.startswith(MESSAGE),
                        "the message about the missing port came back in place of Setup")
            if text.startswith(SETUP_MESSAGE):
                return "message"
        return s.find_all(s.app(), "dialog", "Communications") and "dialog"

    if desk.poll("the setup dialog", dialog_or_its_message) == "message":
        before = set(s.program_windows())
        s.key("Return")
        desk.poll("the setup dialog's message to close",
                  lambda: not before <= set(s.program_windows()))
    dialog = s.find("dialog", "Communications", root=s.app())
    s.find("combo box", root=dialog)
    desk.expect(not port_messages(s), "the message about the missing port came back with Setup")
    # The dialog takes keys: it is the window the user reached, not one behind a message.
    desk.poll("the setup dialog to be active", lambda: desk.has_state(dialog, "ACTIVE"))


desk.journey("missing_port", body, port="/nonexistent/callnest-port")
