import QtQuick
import QtQuick.Controls
import Rararodar.Ui

// The context menu of the program's text fields and areas, as the desktop's own fields have one: a right
// press opens it at the pointer, the Menu key or Shift+F10 at the text cursor. Opening moves the focus,
// which may drop the field's selection, so the menu keeps the selection it opened on and acts on that,
// then gives the focus back. A masked field offers neither copy nor cut, so its text never leaves it.
Item {
    id: opener
    required property Item field
    // The field's text members, which a TextInput and a TextEdit both have but no type of theirs declares.
    readonly property var editor: field
    readonly property bool masked: editor.echoMode !== undefined && editor.echoMode !== TextInput.Normal
    readonly property UiPalette palette_record: WindowPalette.of(Window.window)
    property int selection_start: 0
    property int selection_end: 0
    readonly property bool has_selection: selection_end > selection_start
    readonly property bool editable: field.enabled && !editor.readOnly
    readonly property color menu_text: palette_record ? palette_record.palette_text : field.palette.text

    anchors.fill: parent

    function open_at(x: real, y: real, from_keys: bool): void {
        if (!field.enabled)
            return
        selection_start = editor.selectionStart
        selection_end = editor.selectionEnd
        menu.popup(opener, x, y)
        // From the keyboard the first entry that applies is highlighted, so the arrows and Return work at once.
        if (from_keys) {
            const entries = [cut_item, copy_item, paste_item, null, select_all_item]
            menu.currentIndex = entries.findIndex(item => item !== null && item.enabled)
        }
    }
    // var: the action is a JavaScript function, which QML has no type for.
    function run(action: var): void {
        menu.close()
        field.forceActiveFocus(Qt.PopupFocusReason)
        editor.select(selection_start, selection_end)
        action()
    }

    TapHandler {
        acceptedButtons: Qt.RightButton
        onPressedChanged: if (pressed) opener.open_at(point.position.x, point.position.y, false)
    }
    Shortcut {
        sequences: ["Menu", "Shift+F10"]
        enabled: opener.field.activeFocus
        onActivated: opener.open_at(opener.editor.cursorRectangle.x,
                                    opener.editor.cursorRectangle.y + opener.editor.cursorRectangle.height, true)
    }

    Menu {
        id: menu
        objectName: "text_edit_menu"
        font: opener.editor.font
        palette.base: opener.palette_record ? opener.palette_record.palette_surface : opener.field.palette.base
        palette.window: opener.palette_record ? opener.palette_record.palette_border : opener.field.palette.window
        palette.text: opener.menu_text
        palette.disabled.text: Qt.rgba(opener.menu_text.r, opener.menu_text.g, opener.menu_text.b, 0.4)
        palette.highlight: opener.palette_record ? opener.palette_record.palette_accent : opener.field.palette.highlight
        palette.highlightedText: opener.palette_record ? opener.palette_record.palette_accent_foreground
                                                       : opener.field.palette.highlightedText
        // Closed without an action (Escape), the field takes the focus back, unless a click gave it elsewhere.
        onClosed: {
            const focused = opener.Window.activeFocusItem
            if (focused === null || focused === opener.Window.contentItem)
                opener.field.forceActiveFocus(Qt.PopupFocusReason)
        }

        MenuItem {
            id: cut_item
            objectName: "text-menu-cut"
            text: "切り取り"
            enabled: opener.editable && opener.has_selection && !opener.masked
            onTriggered: opener.run(() => opener.editor.cut())
        }
        MenuItem {
            id: copy_item
            objectName: "text-menu-copy"
            text: "コピー"
            enabled: opener.has_selection && !opener.masked
            onTriggered: opener.run(() => opener.editor.copy())
        }
        MenuItem {
            id: paste_item
            objectName: "text-menu-paste"
            text: "貼り付け"
            // Not the field's canPaste: reading it asks the clipboard's owner on the window's thread, which waits
            // seconds for one that never answers. A paste of nothing that is text leaves the field as it is.
            enabled: opener.editable
            onTriggered: opener.run(() => opener.editor.paste())
        }
        MenuSeparator {}
        MenuItem {
            id: select_all_item
            objectName: "text-menu-select-all"
            text: "すべて選択"
            enabled: opener.editor.length > 0 && opener.selection_end - opener.selection_start < opener.editor.length
            onTriggered: opener.run(() => opener.editor.selectAll())
        }
    }
}
