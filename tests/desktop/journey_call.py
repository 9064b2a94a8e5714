"""A call by the pointer: Pick Up, three entries down a menu, Backup, and an entry that hangs up.

The simulated modem's log must hold exactly the lines the user's clicks asked for, in order.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desk  # noqa: E402


def body(s):
    s.start()
    modem = s.modem
    modem.wait_line("ATX3EVM1S6=0;")
    desk.wait_entries(s, "Renew items")

    s.click(s.find("image", "Pick up / hang up"))
    modem.wait_line("ATDT555-0115;")
    desk.wait_status(s, r"^In call")

    desk.click_entry(s, "Renew items")
    modem.wait_line("ATDT1;")
    desk.wait_entries(s, "Enter library card number")
    desk.click_entry(s, "Enter library card number")
    modem.wait_line("ATDT2,,21190055#;")
    desk.click_entry(s, "Enter PIN")
    modem.wait_line("ATDT4321#;")

    s.click(s.find("image", "Back to the previous menu"))
    desk.wait_entries(s, "Goodbye")
    desk.click_entry(s, "Goodbye")
    modem.wait_line("ATDT9;")
    # The entry hangs up a second after its tones; the modem's speaker level is set back after.
    hang_up = modem.wait_line("ATH0;")
    modem.wait_line("ATL2;", after=hang_up)
    desk.wait_status(s, r"^(On hook|Ended)")

    expected = ["ATX3EVM1S6=0;", "ATDT555-0115;", "ATDT1;", "ATDT2,,21190055#;", "ATDT4321#;",
                "ATDT9;", "ATH0;", "ATL2;"]
    lines = modem.lines()
    desk.expect(lines == expected, f"the modem received {lines!r}, expected {expected!r}")


desk.journey("call", body, modem_args=("--speed", "1000"))
