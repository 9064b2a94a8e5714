#!/usr/bin/env python3
"""The public surface of each window class, read from the program's headers.

A window class is a class that derives, directly or through the program's own classes, from a
Qt widget. A public member is every declaration in a public section of the class itself:
functions (overrides included), data, constants, and nested types and aliases (using, typedef,
enum, struct, class). Not counted: signals, constructors and destructors, deleted functions,
friend declarations and Qt's macros (Q_OBJECT, Q_PROPERTY, ...). Data is a public variable
that is not a constant (constexpr or static const).

    python3 tools/public_members.py            # one line per window class, largest first
    python3 tools/public_members.py fmCalNst   # and the members of the classes named
    python3 tools/public_members.py --check [--allow fmX ...]
                                               # fails while a window has public data

Each line reads: public members, of them data, the class, its header.
"""
import os
import re
import sys

SOURCE_FOLDERS = ["ui", "line", "platform", "core", "program"]

# Qt's widget classes a window of the program may derive from.
QT_WIDGETS = {
    "QWidget", "QMainWindow", "QDialog", "QMdiSubWindow", "QFrame", "QLabel", "QLineEdit",
    "QTextBrowser", "QTextEdit", "QPlainTextEdit", "QTreeView", "QTreeWidget", "QListView",
    "QListWidget", "QTableView", "QTableWidget", "QAbstractScrollArea", "QScrollArea",
    "QAbstractButton", "QPushButton", "QToolButton", "QCheckBox", "QComboBox", "QSpinBox",
    "QStatusBar", "QToolBar", "QMenu", "QMenuBar", "QSplitter", "QStackedWidget", "QTabWidget",
    "QGroupBox", "QMessageBox", "QFileDialog", "QProgressDialog", "QWizard", "QDockWidget",
}

CLASS_HEAD = re.compile(r"\b(class|struct)\s+([A-Za-z_]\w*)\s*(?:final\s*)?(:[^{;]*)?\{")
ACCESS = re.compile(
    r"\s*(?:(public|protected|private)(?:\s+(?:slots|Q_SLOTS))?|(signals|Q_SIGNALS))\s*:(?!:)")
MACRO = re.compile(r"\s*Q_[A-Z_]+\b")
TYPE_MEMBER = re.compile(r"^\s*(?:template\s*<.*>\s*)?(using|typedef|enum|struct|class|union)\b", re.S)


def strip_comments_and_strings(text):
    """The text with comments, string and character literals and preprocessor lines blanked."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            i = n if j < 0 else j + 2
            out.append(" ")
        elif c == '"' or c == "'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            out.append(c + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    lines = []
    for line in "".join(out).split("\n"):
        lines.append("" if line.lstrip().startswith("#") else line)
    return "\n".join(lines)


def matching(text, i, open_c, close_c):
    """The index just past the bracket that closes the one at i."""
    depth = 0
    for j in range(i, len(text)):
        if text[j] == open_c:
            depth += 1
        elif text[j] == close_c:
            depth -= 1
            if depth == 0:
                return j + 1
    return len(text)


def without_templates(s):
    while True:
        t = re.sub(r"<[^<>]*>", "", s)
        if t == s:
            return t
        s = t


def head_before_assign(s):
    """The part of a declaration before its initializer (a top-level '=' or '{')."""
    depth = 0
    for k, c in enumerate(s):
        if c in "([":
            depth += 1
        elif c in ")]":
            depth -= 1
        elif depth == 0 and (c == "{" or (c == "=" and s[k + 1:k + 2] != "=")):
            return s[:k]
    return s


def classify(statement, class_name):
    """(kind, count) for a declaration: kind is function, data, constant, type or None."""
    s = " ".join(statement.split())
    if not s or s.startswith("friend ") or s == ";":
        return None, 0
    if TYPE_MEMBER.match(s):
        return "type", 1
    if re.search(r"\boperator\b", s):
        return ("function", 1) if not re.search(r"=\s*delete\s*;?$", s) else (None, 0)
    plain = without_templates(s)
    head = head_before_assign(plain)
    if "(" in head:
        if re.search(r"=\s*delete\s*;?$", plain):
            return None, 0
        name = re.findall(r"(~?\s*[A-Za-z_]\w*)\s*\(", head)
        if name and name[0].replace(" ", "") in (class_name, "~" + class_name):
            return None, 0
        return "function", 1
    declarators = 1
    depth = 0
    for c in head:
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
        elif c == "," and depth == 0:
            declarators += 1
    constant = re.search(r"\bconstexpr\b", head) or re.search(r"\bstatic\b.*\bconst\b", head) \
        or re.search(r"\bconst\b.*\bstatic\b", head)
    return ("constant" if constant else "data"), declarators


def members(body, class_name, default_access):
    """The (access, kind, count, text) of each declaration at the top level of a class body."""
    access = default_access
    found = []
    i, n = 0, len(body)
    statement = ""
    while i < n:
        if not statement.strip():
            m = ACCESS.match(body, i)
            if m:
                access = m.group(1) or "signals"
                i = m.end()
                statement = ""
                continue
            m = MACRO.match(body, i)
            if m:
                # Q_OBJECT, Q_ENUM(...), Q_PROPERTY(...), or a prefix such as Q_INVOKABLE
                i = m.end()
                k = i
                while k < n and body[k] in " \t":
                    k += 1
                if k < n and body[k] == "(":
                    i = matching(body, k, "(", ")")
                statement = ""
                continue
        c = body[i]
        if c == "{":
            end = matching(body, i, "{", "}")
            head = without_templates(" ".join(statement.split()))
            is_function = "(" in head_before_assign(head) and not TYPE_MEMBER.match(head)
            statement += body[i:end]
            i = end
            if is_function:
                found.append((access, statement))
                statement = ""
            continue
        if c == ";":
            if statement.strip():
                found.append((access, statement + ";"))
            statement = ""
        else:
            statement += c
        i += 1
    result = []
    for acc, text in found:
        kind, count = classify(text, class_name)
        if kind:
            result.append((acc, kind, count, " ".join(text.split())))
    return result


def classes_in(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        text = strip_comments_and_strings(f.read())
    for m in CLASS_HEAD.finditer(text):
        keyword, name, bases = m.group(1), m.group(2), m.group(3) or ""
        # a nested class is reported with its outer one, not as a window
        if text.count("{", 0, m.start()) != text.count("}", 0, m.start()):
            continue
        body_end = matching(text, m.end() - 1, "{", "}")
        body = text[m.end():body_end - 1]
        base_names = set(re.findall(r"[A-Za-z_]\w*", bases)) - {"public", "protected", "private", "virtual"}
        default = "private" if keyword == "class" else "public"
        yield name, base_names, body, default


def window_classes(root):
    found = {}
    for top in SOURCE_FOLDERS:
        for base, _dirs, names in sorted(os.walk(os.path.join(root, top))):
            for fname in sorted(names):
                if fname.endswith(".h"):
                    path = os.path.join(base, fname)
                    for name, bases, body, default in classes_in(path):
                        found[name] = (bases, body, default, os.path.relpath(path, root))
    windows = set()
    changed = True
    while changed:
        changed = False
        for name, (bases, *_rest) in found.items():
            if name not in windows and bases & (QT_WIDGETS | windows):
                windows.add(name)
                changed = True
    return {name: found[name] for name in windows}


def check(rows, allowed):
    """Every window holds its data privately: names each public variable of one that does not."""
    failed = False
    for _total, data, name, path, public in rows:
        if data and name not in allowed:
            failed = True
            for _acc, kind, _count, text in public:
                if kind == "data":
                    print(f"{path}: {name} has public data: {text[:100]}")
    return 1 if failed else 0


def main(argv):
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    windows = window_classes(root)
    rows = []
    for name, (_bases, body, default, path) in windows.items():
        public = [m for m in members(body, name, default) if m[0] == "public"]
        total = sum(count for _acc, _kind, count, _text in public)
        data = sum(count for _acc, kind, count, _text in public if kind == "data")
        rows.append((total, data, name, path, public))
    rows.sort(key=lambda r: (-r[0], r[2]))
    if "--check" in argv[1:]:
        args = argv[1:]
        allowed = {a for i, a in enumerate(args) if i > 0 and args[i - 1] == "--allow"}
        return check(rows, allowed)
    print(f"{'public':>6} {'data':>4}  class")
    for total, data, name, path, _public in rows:
        print(f"{total:6d} {data:4d}  {name} ({path})")
    for total, data, name, path, public in rows:
        if name in argv[1:]:
            print(f"\n{name}:")
            for _acc, kind, count, text in public:
                print(f"  {kind:8s} {text[:110]}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
