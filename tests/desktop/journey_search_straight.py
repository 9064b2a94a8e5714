"""Search in the dialer's Find box, then a double-click on a result goes straight to it.

Going straight dials the result's service and sends each entry on the path from the top menu
down; the simulated modem's log shows the dial and every step's tones, in order.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desk  # noqa: E402

RESULT = "Northwind Pharmacy refills › Talk to a pharmacist › Question about drug interactions"


def body(s):
    s.start()
    modem = s.modem
    modem.wait_line("ATX3EVM1S6=0;")
    desk.wait_entries(s, "Renew items")

    find = s.find("text", "Find an entry in every service")
    s.click(find)
    desk.poll("the Find box to have the focus", lambda: desk.has_state(find, "FOCUSED"))
    s.type("interactions")
    results = s.find("list", "Entries found")
    item = s.find("list item", RESULT, root=results)
    s.click(item, repeat=2)

    dial = modem.wait_line("ATDT555-0178;")

    def sent_or_stopped():
        lines = modem.lines()[dial:]
        if "ATDT2;" in lines:
            return True
        said = [t for _, t in desk.alerts(s)] + desk.status_texts(s)
        stopped = [t for t in said if "stopped" in t.lower()]
        if stopped:
            raise desk.Stop(f"going straight stopped: {said!r}; the modem received {lines!r}")
        return False

    desk.poll("the steps' tones", sent_or_stopped)
    first = modem.wait_line("ATDT3;", after=dial)
    second = modem.wait_line("ATDT2;", after=first)
    lines = modem.lines()
    desk.expect(lines[dial:second + 1] == ["ATDT555-0178;", "ATDT3;", "ATDT2;"],
                f"going straight sent {lines[dial:]!r}")
    desk.expect(not desk.alerts(s), f"a message showed: {[t for _, t in desk.alerts(s)]!r}")
    # The dialer now shows the menu that holds the result, and the call goes on.
    desk.wait_entries(s, "Question about drug interactions")
    desk.wait_status(s, r"^In call")


desk.journey("search_straight", body, modem_args=("--speed", "1000"),
             ini_extra="[Timing]\nnorthwind-pharmacy.svm=1,0.5\n")
