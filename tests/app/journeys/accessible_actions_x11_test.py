#!/usr/bin/python3
"""The real program's rows and switches as a screen reader names and works them over AT-SPI, on a private
session bus.

Every transformation row on the home page is named by its title followed by ", " and its description, the
", " written also for a title without one; on the settings page a switch or check box worked through its
accessible action does what Space and a click do: コンパクトモード and the quick action widget switch are saved to
settings.json, the Smart Actions consent box asks its question before it ticks, and the Smart Actions switch,
locked until the consent is given, changes nothing.

Usage: accessible_actions_x11_test.py PROGRAM. Needs DISPLAY. Exits 77 (skipped) only when no AT-SPI bus can
be started."""

import json
import os
import subprocess
import sys

from atspi_session import find_frame, key, main_on_private_bus, run_checks, saved_setting, wait_for

COPIED = "quiet words"
CONSENT_BOX = "上記の送信先と送信内容を確認し、AI分析への送信に同意します"
SMART_ACTIONS_SWITCH = "AIスマートアクションを有効にする"
CONSENT_QUESTION = "AI送信の確認"


# Copied text, so the home page lists the text transformations; a provider complete enough that the consent box
# asks (nothing listens on its port).
def prepare(program, data_folder):
    program.copy(COPIED)
    with open(os.path.join(data_folder, "settings.json"), "w", encoding="utf-8") as out:
        json.dump({"SelectedAIProvider": "Ollama", "OllamaBaseUrl": "http://127.0.0.1:9",
                   "OllamaModelId": "llama3"}, out)


def screenshot(program, name):
    subprocess.run(["import", "-window", "root", os.path.join(
        os.environ.get("RARARODAR_SCREENSHOT_DIR", program.home), name)], check=False)


# Runs the accessible action named `name` ("Toggle", "Press") of `node`, as a screen reader does.
def do_action(node, name):
    action = node.queryAction()
    names = [action.getName(index) for index in range(action.nActions)]
    if name not in names:
        return "no action %r among %s" % (name, names)
    action.doAction(names.index(name))
    return None


def checked(program, node):
    try:
        return node.getState().contains(program.pyatspi.STATE_CHECKED)
    except Exception:  # gone while it was read
        return None


def check_row_names(program, failures):
    """Each row's choice button is its title, ", " and its description, the separator also without one."""
    rows = wait_for(lambda: program.find("list", "Transformations"), 20)
    if not rows:
        failures.append("the transformation list is not exposed by its name")
        return
    names = wait_for(lambda: [n.name for n, _ in program.shown(rows[0], 0, True)
                              if n.getRoleName() == "push button" and not n.name.startswith(("Pin ", "Unpin "))])
    print("rows: %s" % names)
    if not any(name.endswith(", ") for name in names):
        failures.append("no row without a description is named with its separator: %s" % names)
    unseparated = [name for name in names if ", " not in name]
    if unseparated:
        failures.append("rows named without the separator after their title: %s" % unseparated)


def open_settings(program, failures):
    settings = wait_for(lambda: program.find("push button", "Settings")
                        or program.find("push button", "Settings, selected"), 10)
    if not settings:
        failures.append("no Settings button to press")
        return False
    settings[0].queryAction().doAction(0)
    if not wait_for(lambda: program.find("check box", CONSENT_BOX, True), 20):
        failures.append("the settings page's consent box is not exposed")
        return False
    return True


def check_locked_switch(program, failures):
    """The Smart Actions switch, locked until the consent is given, neither turns on nor saves."""
    switch = program.find("check box", SMART_ACTIONS_SWITCH, True)
    if not switch:
        failures.append("the Smart Actions switch is not exposed")
        return
    fault = do_action(switch[0], "Toggle")
    if fault:
        failures.append("the Smart Actions switch: " + fault)
        return
    # Longer than the autosave waits after an edit.
    if wait_for(lambda: checked(program, switch[0]) or saved_setting(program, "SmartActionsEnabled"), 3):
        failures.append("the locked Smart Actions switch turned on through its action: checked %s, saved %s" % (
            checked(program, switch[0]), saved_setting(program, "SmartActionsEnabled")))


def check_consent_box(program, failures):
    """The consent box asks its question before it ticks, as its click does."""
    box = program.find("check box", CONSENT_BOX, True)
    fault = do_action(box[0], "Toggle")
    if fault:
        failures.append("the consent box: " + fault)
        return
    if not find_frame(program, CONSENT_QUESTION):
        failures.append("the consent box's action asked nothing: checked %s" % checked(program, box[0]))
        screenshot(program, "a11y-actions-consent.png")
        return
    screenshot(program, "a11y-actions-consent.png")
    key("Escape")
    wait_for(lambda: not find_frame(program, CONSENT_QUESTION, 0), 5)
    if not wait_for(lambda: checked(program, box[0]) is False, 5):
        failures.append("the consent box stays ticked once its question was declined")


def check_saved_switch(program, failures, name, setting, actions):
    """Each action flips the switch and settings.json follows."""
    switch = program.find("check box", name, True)
    if not switch:
        failures.append("the switch %r is not exposed" % name)
        return
    for action in actions:
        wanted = not bool(saved_setting(program, setting))
        fault = do_action(switch[0], action)
        if fault:
            failures.append("%s: %s" % (name, fault))
            return
        if not wait_for(lambda: saved_setting(program, setting) == wanted, 10):
            failures.append("%s through %r: %s is %s in settings.json, not %s (drawn checked %s)" % (
                name, action, setting, saved_setting(program, setting), wanted, checked(program, switch[0])))
            return


# The main hotkey shows the window once the program has taken it; a press before that goes elsewhere.
def show_window(program):
    for _ in range(10):
        key("ctrl+shift+v")
        if wait_for(lambda: program.find("push button", "History"), 3):
            return True
    return False


# What the test does with the program once it is on the accessibility bus.
def check_program(program, failures):
    if not show_window(program):
        failures.append("the main window's navigation is not exposed")
    else:
        check_row_names(program, failures)
        screenshot(program, "a11y-actions-home.png")
        if open_settings(program, failures):
            check_locked_switch(program, failures)
            check_consent_box(program, failures)
            check_saved_switch(program, failures, "クイックアクション・ウィジェット (Floating Widget)",
                               "EnableFloatingWidget", ("Toggle", "Press"))
            check_saved_switch(program, failures, "コンパクトモード", "EnableCompactMode", ("Toggle",))
            screenshot(program, "a11y-actions-settings.png")


def run(executable):
    return run_checks(executable, prepare, check_program)


if __name__ == "__main__":
    sys.exit(main_on_private_bus(run, __doc__))
