"""File > Exit in the middle of a call: the modem is put on hook and the program ends promptly."""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desk  # noqa: E402


def body(s):
    proc = s.start()
    modem = s.modem
    modem.wait_line("ATX3EVM1S6=0;")
    desk.wait_entries(s, "Renew items")

    s.click(s.find("image", "Pick up / hang up"))
    dial = modem.wait_line("ATDT555-0115;")
    desk.wait_status(s, r"^In call")
    desk.click_entry(s, "Renew items")
    modem.wait_line("ATDT1;", after=dial)
    desk.wait_entries(s, "Enter library card number")

    desk.choose_menu(s, "File", "Exit")
    asked = time.monotonic()
    # A program that hangs up and exits needs well under this, even on a loaded machine.
    desk.poll("the program to end after Exit", lambda: proc.poll() is not None, timeout=10)
    took = time.monotonic() - asked
    desk.expect(proc.returncode == 0, f"the program ended with status {proc.returncode}")
    lines = modem.lines()
    hang_ups = [i for i, line in enumerate(lines) if desk.hangs_up(line)]
    desk.expect(hang_ups and hang_ups[-1] > lines.index("ATDT1;"),
                f"no hang-up (ATH / ATH0) after the call's tones; the modem received {lines!r}")
    desk.expect(took < 5, f"the program took {took:.1f} s to end after Exit")
    print(f"ended {took:.2f} s after Exit; the modem received {lines!r}")


desk.journey("exit_call", body, modem_args=("--speed", "1000"))
