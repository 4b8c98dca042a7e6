"""The real program on the test display as a screen reader sees it over AT-SPI, for the accessibility tests:
a fresh home with its own data, runtime and config folders, a window manager, a tray when trayer is there,
the program started in it, and the waits, keys and look-ups the tests share. A test runs on a private
session bus (main_on_private_bus), so its accessibility bus is its own."""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77
FRAME_ROLES = ("panel", "grouping", "dialog", "alert", "frame", "window", "filler")


def skip(reason):
    print("SKIPPED: " + reason)
    sys.exit(SKIP)


# Every wait of the test is for an event, polled here: what `condition` gives once it is true, or its last
# (false) value when the deadline passed.
def wait_for(condition, limit=20.0):
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.2)
    return condition()


# The key goes to the X server at once; the caller waits for what the key does.
def key(name):
    subprocess.run(["xdotool", "key", "--clearmodifiers", name], check=False, timeout=10)


def supporting_window(*where):
    probe = subprocess.run(["xprop", *where, "_NET_SUPPORTING_WM_CHECK"], capture_output=True, text=True, timeout=10)
    if probe.returncode != 0 or "window id # " not in probe.stdout:
        return None
    return probe.stdout.split("window id # ", 1)[1].split()[0]


# The root keeps naming the check window of a manager that has exited; a running one's check window names
# itself.
def window_manager_running():
    check = supporting_window("-root")
    return check is not None and supporting_window("-id", check) == check


def tray_shown():
    shown = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^panel$"], capture_output=True, timeout=10)
    return shown.returncode == 0


def clipboard_text():
    read = subprocess.run(["xclip", "-selection", "clipboard", "-o"], capture_output=True, timeout=10)
    return read.stdout.decode(errors="replace") if read.returncode == 0 else None


class Program:
    """The program in a fresh home. `prepare(program, data_folder)` runs once the window manager and the tray are
    there and before the program starts: it copies and writes what the test starts from."""

    def __init__(self, executable, prepare=None):
        import pyatspi
        self.pyatspi = pyatspi
        self.home = tempfile.mkdtemp(prefix="rararodar-a11y-")
        for folder in ("data", "run", "config"):
            os.makedirs(os.path.join(self.home, folder), mode=0o700)
        env = dict(os.environ)
        env.pop("QT_QPA_PLATFORM", None)
        env.update({"XDG_DATA_HOME": os.path.join(self.home, "data"),
                    "XDG_RUNTIME_DIR": os.path.join(self.home, "run"),
                    "XDG_CONFIG_HOME": os.path.join(self.home, "config"),
                    "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
                    "RARARODAR_TEST_OWNED_ROOT": "1"})
        self.window_manager = None
        self.tray_host = None
        self.owner = None
        self.process = None
        try:
            self.start(executable, env, prepare)
        except BaseException:
            # A program that cannot start leaves no window manager or owner behind to fail the next tests.
            self.close()
            raise

    def start(self, executable, env, prepare):
        if not window_manager_running():
            self.window_manager = subprocess.Popen(["openbox", "--sm-disable"], env=env,
                                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            wait_for(window_manager_running, 30)
        # A tray, so the first start tells its hotkey in the tray's balloon.
        if shutil.which("trayer"):
            self.tray_host = subprocess.Popen(["trayer", "--edge", "top", "--align", "right", "--widthtype", "request",
                                               "--height", "32", "--SetDockType", "true"], env=env,
                                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            wait_for(tray_shown, 15)
        data_folder = os.path.join(self.home, "data", "Rararodar")
        os.makedirs(data_folder, mode=0o700)
        self.settings_path = os.path.join(data_folder, "settings.json")
        if prepare is not None:
            prepare(self, data_folder)
        self.process = subprocess.Popen([executable], env=env)

    # `text` owned on the clipboard by a new owner; the last one lets go of it.
    def copy(self, text):
        previous = self.owner
        self.owner = subprocess.Popen(["xclip", "-selection", "clipboard", "-quiet"], stdin=subprocess.PIPE,
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.owner.stdin.write(text.encode())
        self.owner.stdin.close()
        # The last owner goes only once the new one holds the clipboard.
        wait_for(lambda: clipboard_text() == text)
        if previous is not None and previous.poll() is None:
            previous.terminate()
            previous.wait(timeout=10)

    def close(self):
        for child in (self.process, self.owner, self.tray_host, self.window_manager):
            if child is not None and child.poll() is None:
                child.terminate()
                try:
                    child.wait(timeout=20)
                except subprocess.TimeoutExpired:
                    child.kill()
        if self.window_manager is not None:
            # The next test must not find this one still listed and take it for a running manager.
            wait_for(lambda: not window_manager_running(), 30)
        shutil.rmtree(self.home, ignore_errors=True)

    def application(self):
        desktop = self.pyatspi.Registry.getDesktop(0)
        for index in range(desktop.childCount):
            app = desktop.getChildAtIndex(index)
            if app is not None and app.name == "Rararodar":
                return app
        return None

    def describe(self, node):
        return "%s %r" % (node.getRoleName(), node.name)

    # Every element below `node` that is shown, depth first; hidden subtrees are not entered unless
    # `scrolled_away` lets in those a scrolling view has only moved out of sight.
    def shown(self, node, depth=0, scrolled_away=False):
        if node is None or depth > 80:
            return
        try:
            state = node.getState()
            count = node.childCount
        except Exception:  # an element that went away while it was read
            return
        if not state.contains(self.pyatspi.STATE_SHOWING) and not scrolled_away:
            return
        yield node, state
        for index in range(count):
            try:
                child = node.getChildAtIndex(index)
            except Exception:
                continue
            yield from self.shown(child, depth + 1, scrolled_away)

    def find(self, role, name, scrolled_away=False):
        app = self.application()
        if app is None:
            return None
        for node, state in self.shown(app, 0, scrolled_away):
            if node.getRoleName() == role and node.name == name:
                return node, state
        return None

    def focused(self):
        app = self.application()
        if app is None:
            return []
        return [node for node, state in self.shown(app) if state.contains(self.pyatspi.STATE_FOCUSED)]


def find_frame(program, name, limit=10):
    def found():
        for role in FRAME_ROLES:
            hit = program.find(role, name)
            if hit:
                return hit
        return None
    return wait_for(found, limit)


def saved_setting(program, name):
    try:
        with open(program.settings_path, encoding="utf-8") as settings:
            return json.load(settings).get(name)
    except (OSError, ValueError):  # not there yet, or caught while it is replaced
        return None


# Skips the test when AT-SPI cannot be used here: no pyatspi, or no accessibility bus on the session bus.
def require_accessibility_bus():
    try:
        import pyatspi  # noqa: F401
    except ImportError:
        skip("python3-pyatspi is not installed")
    bus = subprocess.run(["dbus-send", "--session", "--dest=org.a11y.Bus", "--print-reply", "/org/a11y/bus",
                          "org.a11y.Bus.GetAddress"], capture_output=True, text=True, timeout=30)
    if bus.returncode != 0:
        skip("the accessibility bus could not start: " + bus.stderr.strip())


# Starts the program on `prepare`'s data, runs `checks(program, failures)` once it is on the accessibility bus,
# and reports what failed; the exit status for the test.
def run_checks(executable, prepare, checks):
    require_accessibility_bus()
    program = Program(executable, prepare)
    failures = []
    try:
        if not wait_for(program.application, 30):
            failures.append("the program never appeared on the accessibility bus")
        else:
            checks(program, failures)
    finally:
        program.close()
    for failure in failures:
        print("FAILED: " + failure)
    print("%d passed, %d failed" % (0 if failures else 1, 1 if failures else 0))
    return 1 if failures else 0


# The test's entry: `run(program_path)` on a session bus of its own, the calling script started again inside
# it. `usage` is printed for wrong arguments.
def main_on_private_bus(run, usage):
    if len(sys.argv) != 2:
        print(usage)
        return 2
    if "DISPLAY" not in os.environ:
        skip("no display")
    if os.environ.get("RARARODAR_A11Y_PRIVATE_BUS") != "1":
        if shutil.which("dbus-run-session") is None:
            skip("dbus-run-session is not installed")
        env = dict(os.environ, RARARODAR_A11Y_PRIVATE_BUS="1")
        return subprocess.call(["dbus-run-session", "--", "/usr/bin/python3", os.path.abspath(sys.argv[0]),
                                sys.argv[1]], env=env)
    return run(sys.argv[1])
