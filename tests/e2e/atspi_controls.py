"""Reads Tellaro's windows the way a screen reader does, over the AT-SPI bus,
and presses buttons through their accessible action.

    atspi_controls.py PID list       prints the main window's controls (role, name)
                                     and checks that each one says what it is
    atspi_controls.py PID press NAME presses the button so named in any of the
                                     program's windows
    atspi_controls.py PID describe NAME prints the description of the control so named
    atspi_controls.py PID text NAME     prints the text the control so named holds
    atspi_controls.py PID find NAME     waits until a control so named is shown (a box's text)
    atspi_controls.py PID history    checks the history window's controls (role, name)
    atspi_controls.py PID rows NAME  prints the rows of the table so named, one a line,
                                     its cells between " | "
    atspi_controls.py PID type NAME TEXT   puts TEXT into the text field so named, as typed
    atspi_controls.py PID children NAME    prints the names of the control's children
"""
import sys
import time

import pyatspi

# The main window's controls a screen reader must find, by role and name.
EXPECTED = [
    ("text", "Name"),
    ("text", "Number"),
    ("label", "Current time"),
    ("label", "Current date"),
    ("push button", "Dial"),
    ("check box", "Carrier: CheapCall"),
    ("check box", "Weekend (Sat-Sun)"),
    ("check box", "Mobile"),
    ("text", "Port"),  # the port box's edit field (the box itself reads as its text)
    ("table", "Phone book"),
    ("status bar", "Status"),
] + [("push button", action) for action in
     ("First", "Prior", "Next", "Last", "Insert", "Delete", "Edit", "Post", "Cancel", "Refresh")]

# The history window's controls a screen reader must find.
HISTORY = [
    ("text", "Search by name or number"),
    ("label", "Month:"),  # a box reads as its text, and is named by its label
    ("combo box", "All months"),
    ("label", "Line:"),
    ("combo box", "All lines"),
    ("label", "Outcome:"),
    ("combo box", "All outcomes"),
    ("page tab", "Calls"),
    ("page tab", "Months"),
    ("table", "Calls"),
    ("label", "Totals"),
    ("push button", "Redial"),
    ("push button", "Copy number"),
    ("push button", "Export the calls shown"),
]

# Roles of the controls a user works with: each needs a name.
CONTROL_ROLES = {"text", "push button", "check box", "combo box", "table", "label"}


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def application(pid, seconds=30):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            try:
                if app is not None and app.get_process_id() == pid:
                    return app
            except Exception:
                pass
        time.sleep(0.2)
    fail("process %d is not on the AT-SPI bus" % pid)


def walk(node, depth=0):
    yield node, depth
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child, depth + 1)


def window(app, title, seconds=30):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        for i in range(app.childCount):
            win = app.getChildAtIndex(i)
            if win is not None and win.name == title and win.getState().contains(pyatspi.STATE_SHOWING):
                return win
        time.sleep(0.2)
    fail("no window titled %r" % title)


def find(app, name, seconds=30):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        for i in range(app.childCount):
            win = app.getChildAtIndex(i)
            if win is None or not win.getState().contains(pyatspi.STATE_SHOWING):
                continue
            for node, _ in walk(win):
                if node.name == name and node.getState().contains(pyatspi.STATE_SHOWING):
                    return node
        time.sleep(0.2)
    fail("no control named %r is shown" % name)


def list_controls(app):
    main = window(app, "Tellaro")
    found = []
    for node, depth in walk(main):
        role = node.getRoleName()
        print("%s%s: %r" % ("  " * depth, role, node.name))
        found.append((role, node.name))
        if role in CONTROL_ROLES and not node.name:
            fail("a %s without a name" % role)
    for expected in EXPECTED:
        if expected not in found:
            fail("no %s named %r" % expected)


def list_history(app):
    win = window(app, "Call history")
    found = []
    for node, depth in walk(win):
        role = node.getRoleName()
        found.append((role, node.name))
        if role in CONTROL_ROLES and role != "label" and not node.name:
            fail("a %s without a name in the history window" % role)
    for expected in HISTORY:
        if expected not in found:
            fail("no %s named %r in the history window (found %r)" % (expected + (found,)))


def rows(app, name):
    table = find(app, name).queryTable()
    for row in range(table.nRows):
        cells = []
        for column in range(table.nColumns):
            cell = table.getAccessibleAt(row, column)
            cells.append(cell.name if cell is not None else "")
        print(" | ".join(cells))


def type_text(app, name, text):
    node = find(app, name)
    editable = node.queryEditableText()
    editable.setTextContents(text)


def children(app, name):
    node = find(app, name)
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        print("%s: %s" % (child.getRoleName(), child.name))


def press(app, name):
    node = find(app, name)
    action = node.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    if "Press" in names:
        index = names.index("Press")
    elif "press" in names:
        index = names.index("press")
    else:
        fail("%r has no press action (it has %r)" % (name, names))
    action.doAction(index)


def main():
    pid = int(sys.argv[1])
    command = sys.argv[2]
    # A press that opens a modal box must not hold this script.
    pyatspi.setTimeout(5000, 15000)
    app = application(pid)
    if command == "list":
        list_controls(app)
    elif command == "press":
        press(app, sys.argv[3])
    elif command == "describe":
        print(find(app, sys.argv[3]).description)
    elif command == "text":
        print(find(app, sys.argv[3]).queryText().getText(0, -1))
    elif command == "find":
        find(app, sys.argv[3])
    elif command == "history":
        list_history(app)
    elif command == "rows":
        rows(app, sys.argv[3])
    elif command == "type":
        type_text(app, sys.argv[3], sys.argv[4])
    elif command == "children":
        children(app, sys.argv[3])
    else:
        fail("unknown command " + command)


main()
