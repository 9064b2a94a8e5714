"""A second start with a file while the program runs, as a file manager does it.

The file must open in the running copy, and the second process must be gone within a second:
a second copy that waits on a message behind the main window leaves the file manager waiting.
"""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desk  # noqa: E402

FERRY = ('"Harbor Ferry timetable","555-0190","standard.abc","buttons.bmp"\r\n'
         '0,"Departures today","1",0,0,21,0\r\n'
         '0,"Fares and passes","2",0,0,19,0\r\n'
         '0,"Goodbye","9",0,1,13,0\r\n')


def body(s):
    s.start()
    s.modem.wait_line("ATX3EVM1S6=0;")
    desk.wait_entries(s, "Renew items")

    # The file lies in a folder of its own, with its table and pictures, as a download would.
    other = os.path.join(s.root, "downloads")
    os.makedirs(other)
    for name in ("standard.abc", "buttons.bmp"):
        with open(os.path.join(s.phones, name), "rb") as src, \
                open(os.path.join(other, name), "wb") as dst:
            dst.write(src.read())
    ferry = os.path.join(other, "ferry.svm")
    with open(ferry, "w", newline="") as f:
        f.write(FERRY)

    second = s.run_program(ferry, cwd=s.home, name="callnest-second")
    dialer = s.find("frame", "ferry.svm", root=s.app())
    opened = time.monotonic()
    desk.wait_entries(s, "Departures today", dialer=dialer)

    def gone():
        return second.poll() is not None

    try:
        desk.poll("the second process to end", gone, timeout=1.0)
    except desk.JourneyFailed:
        boxes = []
        try:
            boxes = [text for _, text in desk.alerts(s, second)]
        except Exception:
            pass
        raise desk.JourneyFailed(
            "the second process is still running a second after the file opened"
            + (f", waiting on a message: {boxes!r}" if boxes else ""))
    desk.expect(second.returncode == 0, f"the second process ended with {second.returncode}")
    print(f"the second process ended {time.monotonic() - opened:.2f} s after the file opened")
    # The first copy goes on: its first dialer is still there beside the new one.
    s.find("frame", "city-library.svm", root=s.app())


desk.journey("second_start", body, modem_args=("--speed", "1000"))
