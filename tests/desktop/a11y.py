#!/usr/bin/python3
"""What a screen reader sees of the running program, read through AT-SPI as Orca reads it.

  a11y.py tree                      prints the program's accessible tree
  a11y.py names                     checks the names and roles a screen reader announces
  a11y.py focused                   prints the role and name of what has the keyboard focus
  a11y.py alert CAPTION BUTTON      waits for a message box, prints its text, presses BUTTON
  a11y.py menu                      waits for an open menu and prints its items with their key
                                    bindings: "item: Close | keys: Alt+F4"
  a11y.py menu_closed               waits until no menu is open
"""
import sys
import time

import pyatspi

TITLE = "Mossgrab - The Easiest YouTube Downloader from mossgrab.example"


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def wait(find, seconds=30):
    """Calls find until it finds something or time is up. A node that goes while the tree is
    read (a box closing, the browser's own nodes coming and going) makes the bus answer with an
    error: that look found nothing, and the next one reads the tree again."""
    deadline = time.monotonic() + seconds
    while True:
        try:
            found = find()
        except Exception as error:  # the bus's errors have no common class of their own
            found = None
            wait.last_error = error
        if found or time.monotonic() > deadline:
            return found
        time.sleep(0.2)


def application():
    def find():
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == "Mossgrab":
                return app
        return None
    app = wait(find, 60)
    if not app:
        fail("the program is not on the accessibility bus")
    return app


def walk(node, depth=0):
    yield node, depth
    if depth > 25:
        return
    for child in node:
        if child is not None:
            yield from walk(child, depth + 1)


def role(node):
    return node.getRoleName()


def states(node):
    return node.getState()


def value_of(node):
    try:
        return node.queryValue().currentValue
    except NotImplementedError:
        return None


def find_all(root, role_name=None, name=None):
    return [n for n, _ in walk(root)
            if (role_name is None or role(n) == role_name) and (name is None or n.name == name)]


def tree():
    for node, depth in walk(application()):
        value = value_of(node)
        shown = "" if value is None else " value=%g" % value
        print("%s%s \"%s\"%s" % ("  " * depth, role(node), node.name, shown))


def names():
    app = application()
    problems = []

    def expect(role_name, name, why):
        if not find_all(app, role_name, name):
            problems.append("no %s named %r (%s)" % (role_name, name, why))

    expect("frame", TITLE, "the main window, named by its title")
    for button in ("Window menu", "Minimise", "Maximise", "Roll up", "Close"):
        expect("push button", button, "a frame button")
    expect("image", "Drag the YouTube URL here.", "the drop picture, named by its hint")
    expect("push button", "Mossgrab", "the search button")
    expect("push button", "Stop", "the Stop button")
    expect("text", "Keywords", "the keyword box")
    expect("label", "Click here to enjoy more video mossgrab.", "the link label")
    hints = [n for n in find_all(app, "label") if n.name.startswith("Type keywords above")]
    if not hints:
        problems.append("the hint label is not readable")
    bars = find_all(app, "progress bar")
    if len(bars) != 1:
        problems.append("%d progress bars, not one" % len(bars))
    elif value_of(bars[0]) is None:
        problems.append("the progress bar has no value")
    else:
        print("progress bar value: %g" % value_of(bars[0]))
    fillers = [n for n in find_all(app, "filler") if n.name == TITLE]
    if fillers:
        problems.append("the main window still reads as a filler")
    if problems:
        fail("; ".join(problems))
    print("names ok")


def focused():
    app = application()

    def find():
        for node, _ in walk(app):
            if states(node).contains(pyatspi.STATE_FOCUSED):
                return "%s|%s" % (role(node), node.name)
        return "none|"
    found = wait(find, 10)
    if not found:
        fail("the accessible tree could not be read: %s" % getattr(wait, "last_error", "?"))
    print(found)


def alert(caption, button):
    app = application()
    box = wait(lambda: next(iter(find_all(app, "alert", caption)), None), 90)
    if not box:
        fail("no message box %r" % caption)
    for node, _ in walk(box):
        if role(node) == "label" and node.name:
            print("text: " + node.name)
    target = next(iter(find_all(box, "push button", button)), None)
    if not target:
        fail("the message box has no button %r" % button)
    actions = target.queryAction()
    for i in range(actions.nActions):
        if actions.getName(i) in ("Press", "press", "click"):
            actions.doAction(i)
            print("pressed " + button)
            return
    fail("the button %r cannot be pressed" % button)


def open_menu_items(app):
    for node, _ in walk(app):
        if role(node) in ("menu", "popup menu") and states(node).contains(pyatspi.STATE_SHOWING):
            items = [c for c in node if c is not None and role(c).startswith("menu item")]
            if items:
                return items
    return None


def key_bindings(node):
    try:
        actions = node.queryAction()
    except NotImplementedError:
        return []
    keys = []
    for i in range(actions.nActions):
        for key in (actions.getKeyBinding(i) or "").split(";"):
            if key and key not in keys:
                keys.append(key)
    return keys


def menu():
    app = application()
    items = wait(lambda: open_menu_items(app), 20)
    if not items:
        fail("no open menu in the accessible tree")
    for item in items:
        print("item: %s | keys: %s" % (item.name, ";".join(key_bindings(item))))


def menu_closed():
    app = application()
    if not wait(lambda: open_menu_items(app) is None, 20):
        fail("the menu is still open")


def main():
    command = sys.argv[1] if len(sys.argv) > 1 else "tree"
    if command == "tree":
        tree()
    elif command == "names":
        names()
    elif command == "focused":
        focused()
    elif command == "alert" and len(sys.argv) == 4:
        alert(sys.argv[2], sys.argv[3])
    elif command == "menu":
        menu()
    elif command == "menu_closed":
        menu_closed()
    else:
        fail("usage: " + __doc__)


if __name__ == "__main__":
    try:
        main()
    except Exception as error:  # said as a failure of the case, not as a bare trace
        fail("%s: the accessibility bus answered %s: %s"
             % (" ".join(sys.argv[1:]), type(error).__name__, error))
