import QtQuick
import QtQuick.Controls
import Rararodar.Ui
import ".."

// The frame of every modal dialog and card of the main window: a dimmed backdrop that takes every press and
// wheel turn, the card, and the keyboard. The newest open frame holds the keys: it gives `first_focus` the
// focus when it opens, takes the focus back whenever something behind it (a page shown by a hotkey, a page's
// focus timer, a hide and show) moved it out, keeps Tab and Shift+Tab among its own controls and turns Escape
// into `cancelled`. No key its controls leave goes on to the window behind. When it closes, what had the focus
// before it opened gets it back.
//
// The dialog's content goes inside the card, in the card's coordinates.
Item {
    id: frame
    required property MainWindow main_window
    property real card_width: 400
    property real card_height: 200
    property real card_x: (width - card_width) / 2
    property real card_y: (height - card_height) / 2
    property real card_radius: 8
    property color card_border: colors.card_border
    property color card_color: colors.card_background
    property string card_name: ""
    property string card_label: ""
    property bool backdrop_shown: true
    // Off for a surface that leaves the pointer to the page around its card (the shortcut help); the keys
    // stay inside all the same.
    property bool catches_pointer: true
    // What takes the focus when the frame opens; the first control of the Tab order when null.
    property Item first_focus: null
    // True for a surface whose keys the window's key layer has rules for (the palette's rows, Escape answering a
    // question); while any other frame is open the layer swallows every key that reaches it.
    property bool keys_known_to_window: false
    default property alias content: key_scope.data
    readonly property alias card: card
    readonly property bool dark: main_window.ui_palette.palette_dark
    readonly property color foreground: main_window.ui_palette.palette_text
    readonly property var colors: SettingsGeometry.colors(dark)

    signal cancelled()
    // A press on the backdrop; it never reaches the page behind.
    signal backdrop_pressed()

    x: 0
    y: 0
    width: main_window.width
    height: main_window.height

    // The open frame drawn on top holds the keys: two opened in one turn, or one opened under another (a
    // consent question while a macro approval is up), leave the keys with the one the user sees.
    readonly property bool holds_keys: main_window.open_modal_frames.indexOf(frame) >= 0
                                       && main_window.open_modal_frames.every(other => other === frame || !drawn_above(other, frame))
    // The control inside that had the focus last; it gets it back after the focus was moved out.
    property Item kept_focus: null
    property Item focus_before: null

    // Whether `a` is drawn above `b`: inside it, or later (or higher) among the children where their
    // branches part.
    function drawn_above(a: Item, b: Item): bool {
        const branch = (item) => {
            const items = []
            for (let at = item; at; at = at.parent)
                items.unshift(at)
            return items
        }
        const from_a = branch(a)
        const from_b = branch(b)
        let parted = 0
        while (parted < from_a.length && parted < from_b.length && from_a[parted] === from_b[parted])
            ++parted
        if (parted === from_a.length || parted === from_b.length)
            return parted === from_b.length
        const side_a = from_a[parted]
        const side_b = from_b[parted]
        if (side_a.z !== side_b.z)
            return side_a.z > side_b.z
        const siblings = from_a[parted - 1].children
        return Array.prototype.indexOf.call(siblings, side_a) > Array.prototype.indexOf.call(siblings, side_b)
    }
    function contains(item: Item): bool {
        for (let at = item; at; at = at.parent) {
            if (at === frame)
                return true
        }
        return false
    }
    // A popup of a control inside (a menu, a combo box's list) lives in the window's overlay; it may hold
    // the focus while it is open.
    function in_popup(item: Item): bool {
        const overlay = frame.Overlay.overlay
        for (let at = item; at; at = at.parent) {
            if (at === overlay)
                return true
        }
        return false
    }
    // var: any control; one that declares take_focus (not a member of Item) is asked through it.
    function focus_control(item: var, reason: int): void {
        if (typeof item.take_focus === "function")
            item.take_focus()
        else
            item.forceActiveFocus(reason)
    }
    function first_control(): Item {
        const next = ring_start.nextItemInFocusChain(true)
        return next && next !== ring_end && contains(next) ? next : key_scope
    }
    function last_control(): Item {
        const previous = ring_end.nextItemInFocusChain(false)
        return previous && previous !== ring_start && contains(previous) ? previous : key_scope
    }
    function take_keys(): void {
        const target = kept_focus && kept_focus.visible && kept_focus.enabled && contains(kept_focus)
                       ? kept_focus : first_focus ? first_focus : first_control()
        focus_control(target, Qt.OtherFocusReason)
    }
    // Only the frame on top takes the keys: one opened under another leaves them where they are.
    function claim_keys(): void {
        if (holds_keys)
            take_keys()
    }
    function hold_focus(): void {
        if (!holds_keys || !main_window.active)
            return
        const item = main_window.activeFocusItem
        if (item && item !== ring_start && item !== ring_end && contains(item)) {
            kept_focus = item
            return
        }
        if (item && in_popup(item))
            return
        take_keys()
    }

    Connections {
        target: frame.main_window
        // Qt 6.4's description of the Qt object has callLater as a value, not a method: hence the disables.
        function onActiveFocusItemChanged(): void { Qt.callLater(frame.hold_focus) } // qmllint disable type
        function onActiveChanged(): void { Qt.callLater(frame.hold_focus) } // qmllint disable type
    }
    onHolds_keysChanged: if (holds_keys) Qt.callLater(claim_keys) // qmllint disable type

    Component.onCompleted: {
        const before = main_window.dialog_opener()
        focus_before = before && !contains(before) ? before : null
        main_window.open_modal_frames = main_window.open_modal_frames.concat([frame])
        // The focus moves on the next turn, when the content has its size and its controls their places.
        Qt.callLater(claim_keys) // qmllint disable type
    }
    Component.onDestruction: {
        const was_holding = holds_keys
        main_window.open_modal_frames = main_window.open_modal_frames.filter(other => other !== frame)
        if (!was_holding || main_window.open_modal_frames.length > 0)
            return
        main_window.return_keys_to(focus_before)
    }

    Rectangle {
        objectName: "modal_backdrop"
        anchors.fill: parent
        visible: frame.backdrop_shown
        color: frame.colors.dialog_backdrop
    }
    MouseArea {
        objectName: "modal_click_catcher"
        anchors.fill: parent
        enabled: frame.catches_pointer
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        onPressed: frame.backdrop_pressed()
        onWheel: (wheel) => wheel.accepted = true
    }

    Rectangle {
        id: card
        objectName: frame.card_name
        x: frame.card_x
        y: frame.card_y
        width: frame.card_width
        height: frame.card_height
        radius: frame.card_radius
        color: frame.card_color
        border.width: 1
        border.color: frame.card_border
        Accessible.role: Accessible.Grouping
        Accessible.name: frame.card_label

        // A press on the card outside its controls leaves the focus where it is, inside.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
        }

        // The focus chain runs on from the last control before any parent sees the Tab: two stops at the
        // chain's ends close it into a ring.
        Item {
            id: ring_start
            objectName: "modal_ring_start"
            activeFocusOnTab: true
            onActiveFocusChanged: if (activeFocus) frame.focus_control(frame.last_control(), Qt.BacktabFocusReason)
        }
        FocusScope {
            id: key_scope
            objectName: "modal_key_scope"
            anchors.fill: parent
            Keys.onPressed: (event) => {
                const key = KeyLayer.normalize(event.key, event.modifiers, event.text, event.isAutoRepeat)
                if (key.text === KeyLayer.escape)
                    frame.cancelled()
                else if (event.key === Qt.Key_Backtab || (event.key === Qt.Key_Tab && (event.modifiers & Qt.ShiftModifier)))
                    frame.focus_control(frame.last_control(), Qt.BacktabFocusReason)
                else if (event.key === Qt.Key_Tab)
                    frame.focus_control(frame.first_control(), Qt.TabFocusReason)
                // Whatever else the controls leave stops here: nothing behind the backdrop takes a key.
                event.accepted = true
            }
        }
        Item {
            id: ring_end
            objectName: "modal_ring_end"
            activeFocusOnTab: true
            onActiveFocusChanged: if (activeFocus) frame.focus_control(frame.first_control(), Qt.TabFocusReason)
        }
    }
}
