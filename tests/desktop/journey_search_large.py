"""Find in a folder of 50,000 phone files, and a file changed by another program.

A new user with a large folder types a word in the dialer's Find box: its results show without a
visible pause. Then another program rewrites one of the files: the change shows in the results
by itself, with nothing clicked.
"""
import os
import random
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desk  # noqa: E402

FILES = 50_000
WORDS = ("account balance transfer payment card lost stolen opening hours branch loan mortgage "
         "savings statement order delivery status return refund complaint billing technical "
         "support internet mobile contract tariff roaming weather forecast marine today tomorrow "
         "weekend timetable departure arrival platform ticket booking cancel change operator "
         "menu main previous repeat language english new existing customer").split()


def phone_file(rng, serial, extra=None):
    lines = [f'"Service {serial}","555 01{serial % 100:02d}","standard.abc","buttons.bmp"']
    level = 0
    for i in range(rng.randint(20, 60)):
        if i:
            step = rng.randint(0, 2)
            if step == 0 and level < 2:
                level += 1
            elif step == 2 and level > 0:
                level = rng.randint(0, level - 1)
        text = " ".join(rng.choice(WORDS) for _ in range(rng.randint(2, 5))).capitalize()
        lines.append(f'{level},"{text}","{rng.randint(1, 9)}",0,0,{i % 100},0')
    if extra:
        lines.append(f'0,"{extra}","9",0,0,0,0')
    return ("\r\n".join(lines) + "\r\n").encode("cp1252")


def fill_folder(folder):
    rng = random.Random(26)
    for serial in range(FILES):
        extra = "Zanzibar crossing times" if serial == 31_337 else None
        with open(os.path.join(folder, f"service{serial:05d}.svm"), "wb") as f:
            f.write(phone_file(rng, serial, extra))


def results(s):
    """The result rows shown; none while the list is hidden (no word, or nothing found)."""
    boxes = s.find_all(role="list", name="Entries found")
    return [item.get_name() for box in boxes for item in s.find_all(box, "list item")]


def wait_results(s, what, condition, timeout):
    start = time.monotonic()
    desk.poll(what, lambda: condition(results(s)), timeout=timeout)
    return time.monotonic() - start


def find_word(s, word):
    find = s.find("text", "Find an entry in every service")
    s.click(find)
    desk.poll("the Find box to have the focus", lambda: desk.has_state(find, "FOCUSED"))
    s.key("ctrl+a", "BackSpace")
    s.type(word)


def body(s):
    fill_folder(s.phones)
    s.start()
    desk.wait_entries(s, "Renew items", timeout=60)

    # The first word may have to wait for the folder's index, which is built in the background.
    find_word(s, "zanzibar")
    first = wait_results(s, "the first word's result",
                         lambda r: any("Zanzibar crossing times" in t for t in r), timeout=60)
    print(f"first word: results after {first * 1000:.0f} ms (index built in the background)")

    # With the index in, a word's results come at once.
    find_word(s, "kilimanjaro")
    wait_results(s, "an empty result list", lambda r: not r, timeout=10)
    with open(os.path.join(s.phones, "service12345.svm"), "r+b") as f:
        text = f.read()
    rewritten = text + '0,"Kilimanjaro summit weather","7",0,0,0,0\r\n'.encode("cp1252")
    changed_at = time.monotonic()
    # As an editor saves: a new file renamed over the old one.
    temporary = os.path.join(s.phones, ".service12345.svm.new")
    with open(temporary, "wb") as f:
        f.write(rewritten)
    os.replace(temporary, os.path.join(s.phones, "service12345.svm"))
    desk.poll("the changed file's entry in the results",
              lambda: any("Kilimanjaro summit weather" in t for t in results(s)), timeout=10)
    shown = time.monotonic() - changed_at
    print(f"a file changed by another program: in the results after {shown * 1000:.0f} ms")
    desk.expect(shown < 3.0, f"the change took {shown:.1f} s to show")

    find_word(s, "zanzibar")
    again = wait_results(s, "the word's result once the index is in",
                         lambda r: any("Zanzibar crossing times" in t for t in r), timeout=10)
    print(f"a word with the index in: results after {again * 1000:.0f} ms")
    desk.expect(again < 1.5, f"the results took {again:.2f} s to show")
    desk.expect(not desk.alerts(s), f"a message showed: {[t for _, t in desk.alerts(s)]!r}")


desk.journey("search_large", body, limit=170)
