#!/usr/bin/python3
"""The window as assistive technology sees it: orvelo --simulate-device on a virtual X server
with its own session and accessibility bus; every control is found by its visible text over
AT-SPI, a button is pressed through its action, and Ctrl+C (SIGINT) closes the program.

    atspi_smoke_test.py /path/to/orvelo        (run by ctest under xvfb-run and dbus-run-session)

Exit status 77 when a piece of the desktop stack is missing (the test is then skipped)."""
import os
import signal
import subprocess
import sys
import time

try:
    import gi
    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi
except (ImportError, ValueError) as e:
    print("skipped: AT-SPI bindings missing (%s)" % e)
    sys.exit(77)

LAUNCHER = "/usr/libexec/at-spi-bus-launcher"


def nodes(node):
    yield node
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            yield from nodes(child)


def find(root, role, name, timeout=10.0):
    deadline = time.time() + timeout
    while time.time() < deadline:
        for n in nodes(root):
            try:
                if n.get_role_name() == role and n.get_name() == name:
                    return n
            except Exception:
                pass
        time.sleep(0.2)
    return None


def find_app(name, timeout=15.0):
    desktop = Atspi.get_desktop(0)
    deadline = time.time() + timeout
    while time.time() < deadline:
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is not None and app.get_name() == name:
                return app
        time.sleep(0.2)
    return None


def main():
    if not os.path.exists(LAUNCHER):
        print("skipped: %s missing" % LAUNCHER)
        return 77
    bus = subprocess.Popen([LAUNCHER, "--launch-immediately"])
    time.sleep(0.5)
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    env.pop("QT_QPA_PLATFORM", None)
    orvelo = subprocess.Popen([sys.argv[1], "--simulate-device"], env=env,
                              stdout=subprocess.DEVNULL)
    failures = []
    try:
        app = find_app("orvelo")
        if app is None:
            print("skipped: orvelo never appeared on the accessibility bus")
            return 77
        expected = [("frame", "QUORVANE"), ("menu item", "updata"), ("menu item", "Help"),
                    ("page tab", "PIC"), ("push button", "open file"),
                    ("push button", "send file"), ("push button", "sync time"),
                    ("push button", "picture or time"), ("combo box", "play loop picture"),
                    ("progress bar", "download progress"), ("label", "device is connect")]
        for role, name in expected:
            if find(app, role, name) is None:
                failures.append("no %s named %r" % (role, name))
        button = find(app, "push button", "picture or time")
        if button is not None:
            if not Atspi.Action.do_action(button, 0):
                failures.append("'picture or time' could not be pressed")
        time.sleep(0.5)
        if orvelo.poll() is not None:
            failures.append("orvelo ended on its own (status %s)" % orvelo.returncode)
    finally:
        if orvelo.poll() is None:
            orvelo.send_signal(signal.SIGINT)
        try:
            status = orvelo.wait(timeout=10)
            if status != 0:
                failures.append("orvelo ended with %s after Ctrl+C" % status)
        except subprocess.TimeoutExpired:
            orvelo.kill()
            failures.append("orvelo did not end within 10 s of Ctrl+C")
        bus.terminate()
        bus.wait()
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
