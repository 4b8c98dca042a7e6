#!/usr/bin/python3
"""The real program as a screen reader sees it over AT-SPI, on a private session bus.

Tabbing through the home page lands, each time, on one control that reports itself focused and has a
name, the first Tab after a show on the first control; read-only fields do not report themselves editable;
the licence notices over the about page are one text, in their dialog; the setup wizard's Ollama step opens
with the keys on a named control, 戻る leaves them on one, and its cloud step opens with them on the provider
chooser, its controls named by what they are for and not by their values; while a hotkey is recorded the
keys stay on its named record button; on the settings page the Smart Actions switch, drawn disabled until consent is given, reports
itself disabled while the consent box beside it reports itself enabled; every dialog, opened in turn,
is one named frame whose controls are all named, and not by the value they show; the licence notices
and the delete confirmation hold the one focused control, Tab after Tab. Combo boxes hold no unnamed
text, scroll bars are named after their lists, the rows of a scrolled list report where they went,
the tray balloon's close button is named, the main window reports itself disabled while the setup
wizard holds it back, the test-run controls of the test build can be reached, and the first-run approval
of a saved macro that starts a program, run from the palette, gives the focus back to what had it.

Usage: accessibility_x11_test.py PROGRAM. Needs DISPLAY. Exits 77 (skipped) only when no AT-SPI bus can
be started."""

import json
import os
import re
import subprocess
import sys
import time
import uuid

from atspi_session import (FRAME_ROLES, find_frame, key, main_on_private_bus, run_checks, saved_setting, tray_shown,
                           wait_for)

CONTROL_ROLES = {"push button", "toggle button", "check box", "radio button", "combo box", "slider",
                 "spin button", "password text", "text", "entry", "page tab", "menu item", "list item"}


# What `read` gives once it has come to rest, two reads in a row alike, and `wanted` accepts it; None after the
# deadline. A scroll or a layout still moving is read as it ends.
def wait_for_settled(read, wanted=bool, limit=20.0):
    last = [read()]

    def at_rest():
        now = read()
        rested = now == last[0] and wanted(now)
        last[0] = now
        return (now,) if rested else None
    found = wait_for(at_rest, limit)
    return found[0] if found else None


def pretty_json(value):
    return json.dumps(value, indent=2, ensure_ascii=False) + "\n"


# A saved macro as the macro editor leaves it in the data folder: its row in the list of macros and its
# definition file, which the program reads back byte for byte against the row.
def save_macro(data_folder, macro_id, name, script, capabilities, risk):
    definition_file = "native-macro-%s-%s.json" % (macro_id, uuid.uuid4())
    row = {"id": macro_id, "name": name, "description": "", "script": script, "inputTypes": ["Text"],
           "outputType": "Text", "enabled": True, "capabilities": sorted(capabilities), "riskLevel": risk,
           "definitionFile": definition_file}
    definition = {"declaredCapabilities": sorted(capabilities), "inputType": "Text", "inputTypes": ["Text"],
                  "isEnabled": True, "launchKind": "SafePinned", "macroId": macro_id, "macroSchemaVersion": 1,
                  "outputType": "Text", "riskLevel": risk, "runtimeCapability": "ProcessExecute",
                  "source": {"javascript": script}, "trust": "PrivilegedReviewed"}
    for file_name, value in ((definition_file, definition),
                             ("macro-commands.json", {"schema": "rararodar-native-macros-v1", "macros": [row]})):
        with open(os.path.join(data_folder, file_name), "w", encoding="utf-8") as out:
            out.write(pretty_json(value))


# A macro that starts a program: its first run asks for the approval once the advanced mode is on.
APPROVAL_MACRO = "A11y Approval"


# What the start finds: copied JSON, so the home page's detail field has text and the JSON preview can open; a
# provider complete enough that the Smart Actions consent box asks (nothing listens on its port); a saved macro
# that asks for its approval.
def prepare(program, data_folder):
    program.copy('{"copied": ["a line", 2]}')
    with open(os.path.join(data_folder, "settings.json"), "w", encoding="utf-8") as out:
        json.dump({"SelectedAIProvider": "Ollama", "OllamaBaseUrl": "http://127.0.0.1:9",
                   "OllamaModelId": "llama3"}, out)
    save_macro(data_folder, "a11y-approval", APPROVAL_MACRO,
               "return process.runAdvanced('/usr/bin/true', []);", {"ProcessExecute", "ProcessExecuteAdvanced"},
               "High")


def has_focus(program, node):
    try:
        return node.getState().contains(program.pyatspi.STATE_FOCUSED)
    except Exception:  # gone while it was read
        return False


def focus_places(nodes):
    try:
        return [(n.getRoleName(), n.name, extents(n)) for n in nodes]
    except Exception:  # gone while it was read
        return None


# Presses `name` and gives the focused elements once the focus has left where it was and come to rest; where
# it is when it stays past the deadline.
def focus_moved_by(program, name, limit=10.0):
    before = focus_places(program.focused())
    key(name)
    wait_for_settled(lambda: focus_places(program.focused()), lambda now: bool(now) and now != before, limit)
    return program.focused()


def check_tabbing(program, failures):
    """Each Tab on the home page focuses one named control that says so."""
    seen = []
    for _ in range(80):
        focused = focus_moved_by(program, "Tab")
        # A list holds the focus between its rows; it is read as the list, its rows being the named parts.
        controls = [n for n in focused if n.getRoleName() in CONTROL_ROLES | {"list"}]
        if len(controls) > 1:  # the list around a focused row shares the focus: the row is what is read
            controls = [n for n in controls if n.getRoleName() != "list"]
        if len(controls) != 1:
            failures.append("after %d Tab presses (%s) %d controls report focus: %s" %
                            (len(seen) + 1, ", ".join(seen), len(controls), [program.describe(n) for n in focused]))
            return
        node = controls[0]
        label = program.describe(node)
        if not node.name.strip() and node.getRoleName() != "list":
            failures.append("a focused %s has no name (after %s)" % (node.getRoleName(), ", ".join(seen)))
        if label in seen[:1] and len(seen) > 1:
            break  # the chain came round to its first stop
        if seen and label == seen[-1]:
            break  # Tab moves no further (the transformation list keeps it)
        seen.append(label)
    print("tab stops: " + ", ".join(seen))
    if len(seen) < 3:
        failures.append("Tab reached too few controls: %s" % seen)
    # The window was just shown: the first Tab starts the ring at its first control, the navigation's first tab.
    if seen and seen[0] != "push button 'History'":
        failures.append("the first Tab after a show lands on %s, not on the first control" % seen[0])


def check_settings_states(program, failures):
    """The switch drawn disabled reports disabled; the consent box beside it reports enabled."""
    pyatspi = program.pyatspi
    settings = wait_for(lambda: program.find("push button", "Settings")
                        or program.find("push button", "Settings, selected"), 10)
    if not settings:
        failures.append("no Settings button to press")
        return
    action = settings[0].queryAction()
    action.doAction(0)
    switch = wait_for(lambda: program.find("check box", "AIスマートアクションを有効にする", True), 20)
    consent = program.find("check box", "上記の送信先と送信内容を確認し、AI分析への送信に同意します", True)
    if not switch or not consent:
        app = program.application()
        boxes = [program.describe(n) for n, _ in program.shown(app) if n.getRoleName() == "check box"] if app else []
        failures.append("the settings page's Smart Actions controls are not exposed; check boxes: %s" % boxes)
        subprocess.run(["import", "-window", "root", os.path.join(
            os.environ.get("RARARODAR_SCREENSHOT_DIR", program.home), "a11y-settings.png")], check=False)
        return
    for (node, state), drawn_enabled in ((switch, False), (consent, True)):
        for bit, bit_name in ((pyatspi.STATE_ENABLED, "enabled"), (pyatspi.STATE_SENSITIVE, "sensitive")):
            if state.contains(bit) != drawn_enabled:
                failures.append("%s is drawn %s but reports %s=%s" % (
                    program.describe(node), "enabled" if drawn_enabled else "disabled", bit_name,
                    state.contains(bit)))
    # Ticking the consent box asks before anything is sent; Esc leaves it unticked.
    # The box is further down the page: focused, it is scrolled into view, and Space ticks it.
    consent[0].queryComponent().grabFocus()
    if not wait_for(lambda: has_focus(program, consent[0])):
        failures.append("the consent box does not take the focus")
        return
    key("space")
    if check_dialog(program, failures, "the AI consent question", "AI送信の確認") is None:
        subprocess.run(["import", "-window", "root", os.path.join(
            os.environ.get("RARARODAR_SCREENSHOT_DIR", program.home), "a11y-consent.png")], check=False)
        return
    key("Escape")
    wait_for(lambda: not find_frame(program, "AI送信の確認", 0), 5)


def check_macro_editor(program, failures):
    """The custom AI and the macro editors opened from the settings page: the custom AI editor's three choosers,
    the macro editor's card and its five fields are named."""
    app = program.application()
    adds = [n for n, _ in program.shown(app, 0, True)
            if n.getRoleName() == "push button" and n.name == "新規追加"] if app else []
    card = None
    seen_custom_ai = []
    for button in adds:  # the custom AI and the macro sections both add
        button.queryAction().doAction(0)
        card = wait_for(lambda: program.find("panel", "クリップボード・マクロ")
                        or program.find("grouping", "クリップボード・マクロ"), 5)
        if card:
            break
        # The custom AI editor: its choosers are named by what they choose, not by the value shown.
        app = program.application()
        combos = {n.name for n, _ in program.shown(app, 0, True) if n.getRoleName() == "combo box"} if app else set()
        if "入力形式" in combos or "アイコン" in combos or "出力形式" in combos:
            for name in ("アイコン", "入力形式", "出力形式"):
                if name not in combos:
                    failures.append("the custom AI editor has no combo box named %r; named: %s" % (name, sorted(combos)))
            seen_custom_ai.append(True)
            editor = check_dialog(program, failures, "the custom AI editor", "新しいAIコマンド")
            if editor is not None and check_custom_ai_delete(program, failures, editor):
                continue  # saved and closed: no Esc, which would hide the window
        key("Escape")
    if not card:
        app = program.application()
        named = [program.describe(n) for n, _ in program.shown(app) if n.name][60:] if app else []
        failures.append("the macro editor's card is not exposed by its name (%d add buttons); shown: %s" % (
            len(adds), named))
        return
    if not seen_custom_ai:
        failures.append("the custom AI editor's choosers are not exposed under their names")
    app = program.application()
    names = {n.name for n, _ in program.shown(app, 0, True) if n.getRoleName() == "text"} if app else set()
    for name in ("マクロ名", "説明", "入力チェック", "リスク", "AI に作らせる指示"):
        if name not in names:
            failures.append("the macro editor has no text field named %r; named: %s" % (name, sorted(names)))
    editor = check_dialog(program, failures, "the macro editor", "クリップボード・マクロ")
    if editor is None:
        return
    check_editable(program, failures, "the macro editor", editor,
                   (("マクロ名", True), ("入力チェック", False), ("リスク", False)))
    # A change left unsaved asks before the editor closes.
    typed = type_into(program, editor, "マクロ名", "a11y")
    if not typed:
        failures.append("the macro editor's name field cannot be typed into")
    if press_button(program, "Host API リファレンスを開く"):
        check_dialog(program, failures, "the host API reference", "Host API リファレンス")
        key("Escape")
        wait_for(lambda: not find_frame(program, "Host API リファレンス", 0), 5)
    else:
        failures.append("the macro editor has no button that opens the host API reference")
    key("Escape")
    if typed and check_dialog(program, failures, "the discard question", "変更の破棄") is not None:
        press_button(program, "破棄して閉じる")
    wait_for(lambda: not program.find("panel", "クリップボード・マクロ"), 5)


def check_custom_ai_delete(program, failures, editor):
    """A command saved from the open custom AI editor; its row's delete button asks the settings page's delete
    question. False when the editor could not save, and is still open."""
    typed = type_into(program, editor, "Custom AI command name", "a11ycmd") and \
        type_into(program, editor, "Custom AI prompt template", "Summarize {0}")
    save = within(program, editor, "push button", "保存")
    if not typed or save is None:
        failures.append("the custom AI editor cannot be filled in and saved")
        return False
    save.queryAction().doAction(0)
    if not wait_for(lambda: not find_frame(program, "新しいAIコマンド", 0), 5):
        failures.append("the custom AI editor does not close on saving")
        return False
    if not press_button(program, "a11ycmdを削除"):
        failures.append("the saved custom AI command has no delete button")
        return True
    check_dialog(program, failures, "the settings delete question", "削除の確認")
    key("Escape")
    wait_for(lambda: not find_frame(program, "削除の確認", 0), 5)
    return True


# Roles whose name is what a screen reader says for a control; a bar is read by the list it scrolls.
NAMED_ROLES = CONTROL_ROLES | {"scroll bar"}
TEXT_ROLES = {"text", "entry", "password text"}


def editable(program, node):
    try:
        return node.getState().contains(program.pyatspi.STATE_EDITABLE)
    except Exception:  # gone while it was read
        return None


# A read-only field reports itself not editable; the fields beside it that take text do.
def check_editable(program, failures, where, container, fields):
    for name, wanted in fields:
        field = within(program, container, "text", name)
        if field is None:
            failures.append("%s has no text field named %r" % (where, name))
        elif editable(program, field) != wanted:
            failures.append("%s: the %s field %r reports editable=%s" % (
                where, "editable" if wanted else "read-only", name, editable(program, field)))


def text_value(node):
    try:
        text = node.queryText()
        return text.getText(0, text.characterCount)
    except Exception:
        return ""


def unnamed_or_value_named(program, container):
    """The shown controls under `container` read without a name, or by the value they show."""
    faults = []
    for node, _ in program.shown(container):
        role = node.getRoleName()
        if role not in NAMED_ROLES:
            continue
        name = node.name.strip()
        if not name:
            faults.append("unnamed %s" % role)
        elif role in TEXT_ROLES and name == text_value(node).strip():
            faults.append("%s named by its value %r" % (role, name))
    return faults


def check_dialog(program, failures, label, frame_name):
    """The dialog is one named frame whose shown controls are named, and not by their values."""
    found = find_frame(program, frame_name)
    if not found:
        app = program.application()
        frames = [program.describe(n) for n, _ in program.shown(app) if n.getRoleName() in FRAME_ROLES and n.name] \
            if app else []
        failures.append("%s: no frame named %r is shown; named frames: %s" % (label, frame_name, frames))
        return None
    for fault in sorted(set(unnamed_or_value_named(program, found[0]))):
        failures.append("%s (%s): %s" % (label, frame_name, fault))
    print("checked the names of %s" % label)
    return found[0]


def press_button(program, name, role="push button"):
    button = wait_for(lambda: program.find(role, name, True), 10)
    if button:
        button[0].queryAction().doAction(0)
    return bool(button)


def within(program, container, role, name):
    for node, _ in program.shown(container, 0, True):
        if node.getRoleName() == role and node.name == name:
            return node
    return None


# Types into the named field of `container` as a user would: a click on it, then the keys.
def type_into(program, container, name, text):
    field = within(program, container, "text", name)
    if field is None:
        return False
    x, y, width, height = extents(field)
    subprocess.run(["xdotool", "mousemove", str(x + width // 2), str(y + height // 2), "click", "1"], check=False,
                   timeout=10)
    if not wait_for(lambda: has_focus(program, field)):
        return False
    subprocess.run(["xdotool", "type", "--delay", "20", text], check=False, timeout=20)
    return bool(wait_for(lambda: text in text_value(field)))


def check_snippet_dialogs(program, failures):
    """The snippet editor, and the question that deletes a saved snippet (its row's Delete key)."""
    if not press_button(program, "新規作成"):
        failures.append("no button opens the snippet editor")
        return
    editor = check_dialog(program, failures, "the snippet editor", "新しい定型文")
    if editor is None:
        return
    typed = type_into(program, editor, "Snippet title", "a11y") and type_into(program, editor, "Snippet content", "{{INPUT:a11y}}")
    save = within(program, editor, "push button", "保存")
    if not typed or save is None:
        failures.append("the snippet editor cannot be filled in and saved")
        key("Escape")
        return
    save.queryAction().doAction(0)
    wait_for(lambda: not find_frame(program, "新しい定型文", 0), 5)
    row = wait_for(lambda: next((n for n, _ in program.shown(program.application())
                                 if n.getRoleName() == "list item" and n.name.startswith("a11y")), None), 5)
    if row is None:
        failures.append("the saved snippet has no row")
        return
    x, y, width, height = extents(row)
    subprocess.run(["xdotool", "mousemove", str(x + width // 2), str(y + height // 2), "click", "1"], check=False,
                   timeout=10)
    key("Delete")
    check_dialog(program, failures, "the snippet delete question", "Confirm deleting snippet")
    key("Escape")
    wait_for(lambda: not find_frame(program, "Confirm deleting snippet", 0), 5)
    # Its content asks for an input: copying it (Return on its row) opens the question first.
    subprocess.run(["xdotool", "mousemove", str(x + width // 2), str(y + height // 2), "click", "1"], check=False,
                   timeout=10)
    key("Return")
    check_dialog(program, failures, "the snippet input dialog", "スニペット入力")
    key("Escape")
    wait_for(lambda: not find_frame(program, "スニペット入力", 0), 5)


def check_destination_dialogs(program, failures):
    """The destination editor, and the question that deletes a saved destination."""
    if not press_button(program, "追加"):
        failures.append("no button opens the destination editor")
        return
    editor = check_dialog(program, failures, "the destination editor", "許可済み通信先")
    if editor is None:
        return
    typed = type_into(program, editor, "表示名", "Example") and \
        type_into(program, editor, "URL パターン", "https://example.com/*")
    save = within(program, editor, "push button", "保存")
    if not typed or save is None:
        failures.append("the destination editor cannot be filled in and saved")
        key("Escape")
        return
    save.queryAction().doAction(0)
    wait_for(lambda: not find_frame(program, "許可済み通信先", 0), 5)
    if not press_button(program, "Exampleを削除"):
        failures.append("the saved destination has no delete button")
        return
    check_dialog(program, failures, "the destination delete question", "削除の確認")
    key("Escape")
    wait_for(lambda: not find_frame(program, "削除の確認", 0), 5)


# The palette's row for `title` while it is the selected one, which Return runs.
def selected_palette_row(program, title):
    for node, _ in program.shown(program.application()):
        if node.getRoleName() == "push button" and node.name.startswith(title + ",") and \
                node.name.endswith(", selected"):
            return node
    return None


def check_macro_approval(program, failures):
    """The first-run approval of the saved macro that starts a program, run from the palette once the advanced
    mode is on: one named frame that holds the focus, and Esc gives the focus back to what had it before."""
    label = "the first-run macro approval"
    if not press_button(program, "警告を確認して有効化"):
        failures.append("no button turns the advanced macro mode on")
        return
    # The warning is a message box of its own; its OK saves the mode.
    warning = find_frame(program, "上級者モードを有効化")
    agree = within(program, warning[0], "push button", "OK") if warning else None
    if agree is None:
        failures.append("the advanced mode's warning has no OK button: %s" % (
            [program.describe(n) for n, _ in program.shown(warning[0])] if warning else "not shown"))
        return
    agree.queryAction().doAction(0)
    if not wait_for(lambda: saved_setting(program, "AdvancedMacroProcessExecutionEnabled") is True):
        failures.append("the advanced macro mode was not saved")
        return
    opener = wait_for(lambda: program.find("push button", "無効化して全承認を失効", True))
    if not opener:
        failures.append("the advanced mode's button does not say it turns the mode off")
        return
    opener = opener[0]
    opener.queryComponent().grabFocus()
    if not wait_for(lambda: has_focus(program, opener)):
        failures.append("the advanced mode's button does not take the focus")
        return
    key("ctrl+shift+p")
    search = wait_for(lambda: program.find("text", "Search commands"))
    if not search or not wait_for(lambda: has_focus(program, search[0])):
        failures.append("the palette's search field does not take the focus")
        return
    subprocess.run(["xdotool", "type", "--delay", "30", APPROVAL_MACRO], check=False, timeout=20)
    if not wait_for(lambda: text_value(search[0]) == APPROVAL_MACRO
                    and selected_palette_row(program, APPROVAL_MACRO)):
        failures.append("the palette does not offer the saved macro %r (field shows %r)" % (
            APPROVAL_MACRO, text_value(search[0])))
        key("Escape")
        return
    key("Return")
    if check_dialog(program, failures, label, "マクロの初回承認") is None:
        return
    check_dialog_focus(program, failures, "マクロの初回承認")
    key("Escape")
    if not wait_for(lambda: not find_frame(program, "マクロの初回承認", 0)):
        failures.append("%s does not close on Esc" % label)
    elif not wait_for(lambda: has_focus(program, opener)):
        failures.append("%s closed by Esc leaves the focus on %s, not on the button that had it" % (
            label, [program.describe(n) for n in program.focused()]))


def by_keys(*names):
    def opener(program):
        for name in names:
            key(name)
        return True
    return opener


def by_press(name):
    return lambda program: press_button(program, name)


def copying_then_pressing(text, name):
    def opener(program):
        program.copy(text)
        return wait_for(lambda: program.find("push button", name), 10) and press_button(program, name)
    return opener


def dialog(label, opener, frame_name):
    """A step that opens the dialog, checks it and closes it by Esc."""
    def step(program, failures):
        if not opener(program):
            failures.append("%s could not be opened" % label)
            return
        check_dialog(program, failures, label, frame_name)
        key("Escape")
        wait_for(lambda: not find_frame(program, frame_name, 0), 5)
    return step


def page(name):
    def step(program, failures):
        if not press_button(program, name):
            failures.append("no button leads to the %s page" % name)
        elif not wait_for(lambda: program.find("push button", name + ", selected")):
            failures.append("the %s page's button does not say it is selected" % name)
    return step


# The dialogs of the pages in turn, each opened as a user would from where the step before left the window.
DIALOG_STEPS = (
    dialog("the shortcut help", by_keys("question"), "キーボードショートカット"),
    dialog("the command palette", by_keys("ctrl+shift+p"), "Command palette commands"),
    dialog("the JSON preview", by_press("JSONツリー"), "JSON tree preview"),
    dialog("the Markdown preview", copying_then_pressing("# A heading\n\n- one\n- two\n\nSome **bold** text.\n",
                                                         "Markdown詳細"), "Markdown preview"),
    page("History"),
    dialog("the history clearing question", by_press("Clear unpinned history"), "Confirm clearing unpinned history"),
    page("Snippets"),
    check_snippet_dialogs,
    page("Settings"),
    check_macro_approval,
)


def check_every_dialog(program, failures):
    for step in DIALOG_STEPS:
        step(program, failures)


def check_combo_boxes(program, failures):
    """A combo box holds no text a screen reader would read unnamed: its value is read from the box."""
    app = program.application()
    combos = [n for n, _ in program.shown(app, 0, True) if n.getRoleName() == "combo box"] if app else []
    if not combos:
        failures.append("the settings page shows no combo box")
    for combo in combos:
        for node, _ in program.shown(combo, 0, True):
            if node != combo and node.getRoleName() in TEXT_ROLES and not node.name.strip():
                failures.append("the combo box %r holds an unnamed %s" % (combo.name, node.getRoleName()))


def check_hotkey_buttons(program, failures):
    """The buttons that record a hotkey are read by what the key is for, not by the key they show."""
    app = program.application()
    buttons = [n for n, _ in program.shown(app, 0, True) if n.getRoleName() == "push button"] if app else []
    recorders = [n for n in buttons if n.name.endswith("を記録")]
    if not recorders:
        failures.append("the settings page has no button that records a hotkey by name")
    for node in buttons:
        if re.match(r"^(Ctrl|Shift|Alt)( \+ |$)", node.name):
            failures.append("a button is named by the hotkey it shows: %r" % node.name)
    if recorders:
        check_recording_focus(program, failures, recorders[0])


def check_recording_focus(program, failures, recorder):
    """While a hotkey is recorded the keys stay on its record button, read by its name; Escape ends it there."""
    name = recorder.name
    recorder.queryComponent().grabFocus()
    if not wait_for(lambda: has_focus(program, recorder), 5):
        failures.append("the record button %r does not take the focus" % name)
        return
    key("space")
    recording = wait_for(lambda: recorder.description == "キーを入力してください...", 5)
    focused = focused_controls(program)
    if not recording:
        failures.append("Space on %r started no recording: %r" % (name, recorder.description))
    elif focused != [("push button", name)]:
        failures.append("while %r records, the focus is on %s" % (name, [program.describe(n) for n in program.focused()]))
    key("Escape")
    if not wait_for(lambda: recorder.description != "キーを入力してください...", 5):
        failures.append("Escape did not end the recording of %r" % name)
    elif focused_controls(program) != [("push button", name)]:
        failures.append("after the recording of %r the focus is on %s" % (
            name, [program.describe(n) for n in program.focused()]))


def check_scroll_bars(program, failures, where):
    """Every shown scroll bar is named after the view it scrolls."""
    app = program.application()
    for node, _ in (program.shown(app) if app else []):
        if node.getRoleName() == "scroll bar":
            view = node.parent
            if not node.name.strip() or (view is not None and view.name and node.name != view.name):
                failures.append("on %s a scroll bar is named %r in the view %r" % (
                    where, node.name, view.name if view is not None else None))


def extents(node):
    box = node.queryComponent().getExtents(0)  # screen coordinates
    return box.x, box.y, box.width, box.height


def check_scrolled_rows(program, failures):
    """The rows a scroll moves report where they went: each row still in view moved by the same step, and the
    rows are placed inside the list."""
    found = program.find("list", "Transformations")
    if not found:
        failures.append("the transformation list is not exposed by its name")
        return
    rows = found[0]

    def places(scrolled_away):
        return {n.name: extents(n) for n, _ in program.shown(rows, 0, scrolled_away)
                if n.getRoleName() == "push button"}
    before = places(False)
    x, y, width, height = extents(rows)
    subprocess.run(["xdotool", "mousemove", str(x + width // 3), str(y + height // 2)], check=False, timeout=10)
    for _ in range(3):
        subprocess.run(["xdotool", "click", "5"], check=False, timeout=10)
    # Read where the rows went once the list has come to rest away from where it was.
    after = wait_for_settled(lambda: places(True), lambda now: any(
        now.get(name, box) != box for name, box in before.items())) or places(True)
    steps = {after[name][1] - before[name][1] for name in before if name in after}
    if not steps or steps == {0}:
        failures.append("the wheel moved no row of the transformation list")
    elif len(steps) != 1:
        failures.append("the rows of the scrolled transformation list moved by different steps: %s" % sorted(steps))
    if not any(y <= box[1] < y + height for box in after.values()):
        failures.append("no row of the scrolled transformation list reports a place inside it: %s" % after)


def frame_enabled(program, name):
    found = find_frame(program, name, 0)
    if not found:
        return None
    state = found[1]
    return state.contains(program.pyatspi.STATE_ENABLED) and state.contains(program.pyatspi.STATE_SENSITIVE)


def check_setup_wizard(program, failures):
    """While the setup wizard is open the main window's frame reports itself disabled; enabled after."""
    main = "Rararodar Native"
    if frame_enabled(program, main) is not True:
        failures.append("the main window's frame reports itself disabled before the wizard opens")
    if not press_button(program, "かんたんセットアップ"):
        failures.append("no button opens the setup wizard")
        return
    wizard = check_dialog(program, failures, "the setup wizard", "AI セットアップウィザード")
    if wizard is not None and wait_for(lambda: frame_enabled(program, main) is False, 5) is not True:
        failures.append("the main window's frame reports itself enabled while the setup wizard holds it back")
    if wizard is not None and check_ollama_step_focus(program, failures, wizard):
        check_back_and_cloud_step(program, failures, wizard)
    key("Escape")
    if not wait_for(lambda: frame_enabled(program, main) is True, 10):
        failures.append("the main window's frame does not report itself enabled once the wizard is closed")


def focused_controls(program):
    try:
        return [(n.getRoleName(), n.name) for n in program.focused() if n.getRoleName() in CONTROL_ROLES]
    except Exception:  # the page turned while it was read
        return None


# Gives the wizard's `role` `name` the focus and presses Space on it: the one focused control once the page
# has turned, (role, name); None, with the failure, when there is not one.
def turn_wizard_page(program, failures, wizard, role, name, where):
    button = within(program, wizard, role, name)
    if button is None:
        failures.append("the setup wizard has no %s %r" % (role, name))
        return None
    button.queryComponent().grabFocus()
    if not wait_for(lambda: has_focus(program, button), 5):
        failures.append("the setup wizard's %r does not take the focus" % name)
        return None
    pressed = focused_controls(program)  # the button goes with its page
    key("space")
    focused = wait_for_settled(lambda: focused_controls(program), lambda now: bool(now) and now != pressed, 10)
    if not focused or len(focused) != 1 or not focused[0][1].strip():
        failures.append("the setup wizard's %s opens with the focus on %s" % (
            where, [program.describe(n) for n in program.focused()]))
        return None
    return focused[0]


def check_ollama_step_focus(program, failures, wizard):
    """The Ollama step, chosen by keys on the first page, opens with the keys on a named control of its own."""
    return turn_wizard_page(program, failures, wizard, "push button", "無料・プライベート (Ollama)",
                            "Ollama step") is not None


def check_back_and_cloud_step(program, failures, wizard):
    """戻る leaves the keys on a named control of the first page; the cloud step opens with them on its provider
    chooser, named by what it chooses, and names its controls by what they are for, its key field included."""
    if turn_wizard_page(program, failures, wizard, "push button", "戻る", "first page after 戻る") is None:
        return
    focused = turn_wizard_page(program, failures, wizard, "push button", "高精度・高速 (Cloud)", "cloud step")
    if focused is None:
        return
    if focused != ("combo box", "プロバイダー"):
        failures.append("the setup wizard's cloud step opens with the focus on %s %r, not on the provider chooser "
                        "named プロバイダー" % focused)
    for fault in sorted(set(unnamed_or_value_named(program, wizard))):
        failures.append("the setup wizard's cloud step: %s" % fault)
    shown = {(n.getRoleName(), n.name) for n, _ in program.shown(wizard)
             if n.getRoleName() in ("combo box", "password text", "text")}
    for control in (("combo box", "プロバイダー"), ("combo box", "接続先"), ("password text", "APIキーを入力")):
        if control not in shown:
            failures.append("the setup wizard's cloud step has no %s named %r; shown: %s" % (
                control[0], control[1], sorted(shown)))
    # A key typed into the field never leaves it as the field's value.
    field = within(program, wizard, "password text", "APIキーを入力")
    if field is not None:
        field.queryComponent().grabFocus()
        if wait_for(lambda: has_focus(program, field), 5):
            subprocess.run(["xdotool", "type", "--delay", "20", "sk-typed"], check=False, timeout=20)
            time.sleep(0.5)
            if "sk-typed" in text_value(field) or "sk-typed" in field.name:
                failures.append("the setup wizard's key field reads the typed key to assistive technology")


def check_test_run_controls(program, failures):
    """In the test build the test-run controls can be reached while shown."""
    for role, name in (("push button", "保存したマクロをテスト実行"), ("text", "保存したマクロの定義 ID")):
        if not program.find(role, name):
            failures.append("the test-run %s %r is not reachable" % (role, name))


def check_balloon(program, failures):
    """The tray balloon's close button is named."""
    app = program.application()
    # The balloon is a window of its own beside the main one.
    def balloon_buttons():
        balloons = [app.getChildAtIndex(i) for i in range(app.childCount)] if app else []
        balloons = [n for n in balloons if n is not None and n.name != "Rararodar Native"]
        return [n for balloon in balloons for n, _ in program.shown(balloon, 0, True)
                if n.getRoleName() == "push button"]
    buttons = wait_for(balloon_buttons)
    if not buttons:
        failures.append("the tray is there but no balloon with a button is exposed: %s" % [
            program.describe(app.getChildAtIndex(i)) for i in range(app.childCount)])
        return
    for button in buttons:
        if not button.name.strip():
            failures.append("the tray balloon has an unnamed button")

def inside(node, container):
    for _ in range(80):
        if node is None:
            return False
        if node == container:
            return True
        try:
            node = node.parent
        except Exception:
            return False
    return False


def check_dialog_focus(program, failures, dialog_name, tabs=3):
    """The open dialog named `dialog_name` holds the one focused control, also after each Tab."""
    found = wait_for(lambda: program.find("panel", dialog_name) or program.find("grouping", dialog_name), 10)
    if not found:
        app = program.application()
        failures.append("the dialog %r is not exposed; shown: %s" % (dialog_name, [
            program.describe(n) for n, _ in program.shown(app) if n.name][:40] if app else []))
        return
    dialog = found[0]
    for step in range(tabs + 1):
        if step > 0:
            focus_moved_by(program, "Tab")
        focused = wait_for(lambda: [n for n in program.focused() if n.getRoleName() in CONTROL_ROLES])
        if len(focused) != 1 or not inside(focused[0], dialog):
            failures.append("%r after %d Tab presses: focused %s, not one control inside it" % (
                dialog_name, step, [program.describe(n) for n in program.focused()]))
            return
    print("%s holds the focus: %s" % (dialog_name, program.describe(focused[0])))


def check_about_notices(program, failures):
    """The licence notices asked for on the about page are the dialog's alone: the page behind holds no second
    copy a screen reader could reach."""
    if not press_button(program, "アプリの情報を表示") or not press_button(program, "ライセンス情報を表示"):
        failures.append("the about page's licence button cannot be reached")
        return
    notices = find_frame(program, "ライセンス情報")
    app = program.application()
    copies = [n for n, _ in program.shown(app, 0, True) if n.getRoleName() in TEXT_ROLES
              and n.name == "ライセンス情報"] if app else []
    if notices is None or len(copies) != 1 or not inside(copies[0], notices[0]):
        failures.append("the licence notices over the about page are %d texts, %s inside their dialog" % (
            len(copies), "none" if notices is None or not any(inside(n, notices[0]) for n in copies) else "one"))
    key("Escape")
    wait_for(lambda: not find_frame(program, "ライセンス情報", 0))


def check_dialogs(program, failures):
    """On the settings page the licence notices hold the focus, then the history page's delete confirmation
    (opened by keys)."""
    if not press_button(program, "ライセンス情報を表示"):
        failures.append("no licence button to press")
    else:
        notices = check_dialog(program, failures, "the licence notices", "ライセンス情報")
        if notices is not None:
            check_editable(program, failures, "the licence notices", notices, (("ライセンス情報", False),))
        check_dialog_focus(program, failures, "ライセンス情報")
        key("Escape")
        wait_for(lambda: not find_frame(program, "ライセンス情報", 0))
    check_about_notices(program, failures)
    # The history hotkey brings the history page up with its search field holding the keys; Down there picks
    # a row.
    key("ctrl+shift+alt+v")
    search = wait_for(lambda: program.find("push button", "History, selected")
                      and program.find("text", "Search history"))
    if not search or not wait_for(lambda: has_focus(program, search[0])):
        failures.append("the history hotkey leaves the history page's search field without the keys: focused %s" % [
            program.describe(n) for n in program.focused()])
    key("Down")
    key("Delete")
    check_dialog(program, failures, "the history delete question", "Confirm deleting history item")
    check_dialog_focus(program, failures, "Confirm deleting history item")
    key("Escape")


# What the test does with the program once it is on the accessibility bus.
def check_program(program, failures):
    # Start-up tells its hotkey once the hotkeys are taken: in the tray's balloon, or, with no tray and no
    # notification server on this bus, by showing the window.
    if program.tray_host is not None and tray_shown():
        check_balloon(program, failures)
    else:
        wait_for(lambda: program.find("push button", "History"))
    key("ctrl+shift+v")
    if not wait_for(lambda: program.find("push button", "History"), 20):
        failures.append("the main window's navigation is not exposed")
    else:
        subprocess.run(["import", "-window", "root", os.path.join(
            os.environ.get("RARARODAR_SCREENSHOT_DIR", program.home), "a11y-home.png")], check=False)
        check_tabbing(program, failures)
        check_scroll_bars(program, failures, "the home page")
        check_scrolled_rows(program, failures)
        check_test_run_controls(program, failures)
        check_every_dialog(program, failures)
        check_settings_states(program, failures)
        check_combo_boxes(program, failures)
        check_hotkey_buttons(program, failures)
        check_scroll_bars(program, failures, "the settings page")
        check_setup_wizard(program, failures)
        check_destination_dialogs(program, failures)
        check_macro_editor(program, failures)
        check_dialogs(program, failures)


def run(executable):
    return run_checks(executable, prepare, check_program)


if __name__ == "__main__":
    sys.exit(main_on_private_bus(run, __doc__))
