"""Reads the running demo host as a screen reader does, over AT-SPI.

Run inside a D-Bus session of its own (dbus-run-session): starts a virtual
display and the host on it, then the accessibility bus (at-spi-bus-launcher),
finds the dialog there, checks what a screen reader hears of the case's
editor, then closes the dialog with Cancel. Exits non-zero on the first thing
that is not as it should be. The cases:

    bit-array   changes the bit array's value as a tool may and waits for the
                change to be announced; the buttons in Tab order
    no-editor   a type without an editor: its stored text, no number
    german      a number under a German UI language, as German writes it

    ReadOverAtSpi.py HOST CASE
"""
import os
import select
import subprocess
import sys
import time

from gi.repository import Gio, GLib

# Imported once the accessibility bus is up: the import connects to it, and
# would start one of its own without the display.
pyatspi = None

TIMEOUT = 30.0
LAUNCHER = "/usr/libexec/at-spi-bus-launcher"


def fail(message):
    print("ReadOverAtSpi: " + message, file=sys.stderr)
    sys.exit(1)


def wait_for(what, probe):
    deadline = time.monotonic() + TIMEOUT
    context = GLib.MainContext.default()
    while time.monotonic() < deadline:
        while context.pending():
            context.iteration(False)
        found = probe()
        if found:
            return found
        time.sleep(0.1)
    fail("timed out waiting for " + what)


def walk(node):
    yield node
    for child in node:
        if child is not None:
            yield from walk(child)


def find(root, role, name=None):
    """The first object of the role that is on the screen; the page's other panes are not."""
    for node in walk(root):
        if (node.getRole() == role and (name is None or node.name == name) and
                node.getState().contains(pyatspi.STATE_SHOWING)):
            return node
    return None


def labels(node):
    names = []
    for relation in node.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            names += [relation.getTarget(i).name for i in range(relation.getNTargets())]
    return names


def expect(condition, message):
    if not condition:
        fail(message)


def start_display():
    # The server writes the number of a free display to the pipe once it is ready.
    read, write = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1024x768x24",
                               "-nolisten", "tcp"], pass_fds=(write,),
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    with os.fdopen(read) as pipe:
        number = pipe.readline().strip()
    if not number:
        server.kill()
        fail("Xvfb did not start")
    return server, ":" + number


def find_dialog():
    application = wait_for("the host on the accessibility bus", lambda: next(
        (app for app in pyatspi.Registry.getDesktop(0)
         if app is not None and app.name == "qv-dialog-host" and app.childCount > 0), None))
    return wait_for("the dialog", lambda: next(
        (node for node in walk(application)
         if node.getRole() == pyatspi.ROLE_DIALOG and node.getState().contains(
             pyatspi.STATE_SHOWING)), None))


def focused_in(dialog):
    return [node for node in walk(dialog) if node.getState().contains(pyatspi.STATE_FOCUSED)]


def check_bit_array(dialog):
    field = wait_for("the bit-array field", lambda: find(dialog, pyatspi.ROLE_SPIN_BUTTON))
    expect(field.name == "Initial Value", "the field is named '%s'" % field.name)
    expect(labels(field) == ["Initial Value"], "the field is labelled by %s" % labels(field))
    value = field.queryValue()
    expect(value.currentValue == 255, "the field reports %s" % value.currentValue)
    expect((value.minimumValue, value.maximumValue) == (0, 4294967295),
           "the field's range is %s to %s" % (value.minimumValue, value.maximumValue))
    text = field.queryText()
    expect(text.getText(0, -1) == "0x000000ff", "the field's text is '%s'" % text.getText(0, -1))

    selector = find(dialog, pyatspi.ROLE_COMBO_BOX)
    expect(selector is not None and labels(selector) == ["Data type:"],
           "the selector is labelled by %s" % (labels(selector) if selector else None))

    focused = focused_in(dialog)
    expect([node.getRoleName() for node in focused] == ["spin button"],
           "focused: %s" % [(node.getRoleName(), node.name) for node in focused])

    # As Tab reaches them.
    buttons = [node.name for node in walk(dialog) if node.getRole() == pyatspi.ROLE_PUSH_BUTTON
               and node.getState().contains(pyatspi.STATE_SHOWING)]
    expect(buttons == ["OK", "Cancel", "Apply", "Help"], "the buttons are listed as %s" % buttons)

    announced = []
    listener = lambda event: announced.append(event.source.queryValue().currentValue)
    pyatspi.Registry.registerEventListener(listener, "object:property-change:accessible-value")
    value.currentValue = 4660
    wait_for("the change of value to be announced", lambda: 4660 in announced)
    expect(text.getText(0, -1) == "0x00001234", "the field shows '%s'" % text.getText(0, -1))
    pyatspi.Registry.deregisterEventListener(listener, "object:property-change:accessible-value")
    return "Cancel"


def check_no_editor(dialog):
    # What the user starts on is the variable's stored text, not a number.
    focused = wait_for("the focused editor", lambda: focused_in(dialog))
    expect(len(focused) == 1, "focused: %s" % [(node.getRoleName(), node.name) for node in focused])
    field = focused[0]
    expect(field.name == "Initial Value", "the field is named '%s'" % field.name)
    text = field.queryText().getText(0, -1)
    expect(text == "keep me", "the field's text is '%s'" % text)
    expect(field.getState().contains(pyatspi.STATE_READ_ONLY), "the stored text is not read-only")
    expect(field.description == "This data type has no editor: the stored text is kept as it is.",
           "the field is described as '%s'" % field.description)
    spin = find(dialog, pyatspi.ROLE_SPIN_BUTTON)
    expect(spin is None, "a spin button is shown, reading '%s'" % (
        spin.queryText().getText(0, -1) if spin else ""))
    return "Cancel"


def check_german(dialog):
    field = wait_for("the number field", lambda: find(dialog, pyatspi.ROLE_SPIN_BUTTON))
    expect(field.name == "Anfangswert", "the field is named '%s'" % field.name)
    value = field.queryValue()
    expect(value.currentValue == 1234.5, "the field reports %s" % value.currentValue)
    text = field.queryText()
    expect(text.getText(0, -1) == "1234,50000000", "the field's text is '%s'" % text.getText(0, -1))
    value.currentValue = -0.25
    wait_for("the new value shown", lambda: text.getText(0, -1) == "-0,25000000")
    return "Abbrechen"


CASES = {
    "bit-array": (["--type", "13", "--value", "255"], {}, check_bit_array),
    "no-editor": (["--type", "12", "--value", "keep me"], {}, check_no_editor),
    # The UI language alone, with formats of another: the numbers follow the words.
    "german": (["--type", "1", "--value", "1234.5"],
               {"LANGUAGE": "de", "LC_ALL": "", "LANG": "en_US.UTF-8"}, check_german),
}


def check(host, case):
    dialog = find_dialog()
    cancel_name = CASES[case][2](dialog)
    cancel = find(dialog, pyatspi.ROLE_PUSH_BUTTON, cancel_name)
    expect(cancel is not None, "no %s button" % cancel_name)
    cancel.queryAction().doAction(0)
    try:
        status = host.wait(TIMEOUT)
    except subprocess.TimeoutExpired:
        fail("the host did not end after %s" % cancel_name)
    expect(status == 0, "the host ended with status %d" % status)


def session_call(destination, path, interface, method, arguments=None):
    session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    reply = session.call_sync(destination, path, interface, method, arguments, None,
                              Gio.DBusCallFlags.NONE, -1, None)
    return reply.unpack()[0]


def watch_for_bus_lookup():
    """Whether a program has asked the session whether the accessibility bus is up.

    Qt 5 misses a bus that is up as it starts (it sets itself up before it
    has the bus's address), and finds one that comes later: the bus is
    started once the host has looked and found none, as a session that turns
    assistive tools on while a program runs does.
    """
    # Raw reads: a line read ahead into a file object's buffer would wait
    # there unseen by select.
    monitor = subprocess.Popen(
        ["dbus-monitor", "--session",
         "type='method_call',member='NameHasOwner',arg0='org.a11y.Bus'"],
        stdout=subprocess.PIPE, bufsize=0)
    received = bytearray()

    def read(timeout):
        if not select.select([monitor.stdout], [], [], timeout)[0]:
            return False
        chunk = os.read(monitor.stdout.fileno(), 65536)
        received.extend(chunk)
        return bool(chunk)

    # It gives up its name as it turns monitor, and watches from then on.
    while b"member=NameLost" not in received:
        if not read(TIMEOUT):
            fail("dbus-monitor did not start watching")
    watching = received.index(b"member=NameLost")

    def looked():
        while read(0):
            pass
        return b"member=NameHasOwner" in received[watching:]
    return monitor, looked


def start_accessibility_bus(environment):
    launcher = subprocess.Popen([LAUNCHER, "--launch-immediately"], env=environment,
                                stdout=subprocess.DEVNULL)
    session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    wait_for("the accessibility bus", lambda: session.call_sync(
        "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
        GLib.Variant("(s)", ("org.a11y.Bus",)), None, Gio.DBusCallFlags.NONE, -1,
        None).unpack()[0])
    return launcher


def main():
    if len(sys.argv) != 3 or sys.argv[2] not in CASES:
        fail("usage: ReadOverAtSpi.py HOST " + "|".join(CASES))
    case = sys.argv[2]
    arguments, case_environment, _ = CASES[case]
    server, display = start_display()
    environment = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb",
                       QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", **case_environment)
    environment.pop("WAYLAND_DISPLAY", None)
    children = [server]
    try:
        monitor, looked = watch_for_bus_lookup()
        host = subprocess.Popen([sys.argv[1]] + arguments, env=environment)
        children.insert(0, host)
        children.insert(0, monitor)
        wait_for("the host to look for the accessibility bus", looked)
        children.insert(0, start_accessibility_bus(environment))
        global pyatspi
        import pyatspi
        check(host, case)
    finally:
        for child in children:
            if child.poll() is None:
                child.terminate()
                try:
                    child.wait(TIMEOUT)
                except subprocess.TimeoutExpired:
                    child.kill()
                    child.wait()


main()
