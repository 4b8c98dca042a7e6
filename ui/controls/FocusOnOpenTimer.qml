import QtQuick

// Gives `target` the keyboard focus on the turn of the event loop after the component that holds it
// was created, then stops: a dialog's first focus.
Timer {
    property Item target: null
    interval: 1
    repeat: true
    running: true
    onTriggered: {
        running = false
        // A button takes the focus into its key scope, where Space and Return press it.
        if (target && typeof target.take_focus === "function")
            target.take_focus()
        else if (target)
            target.forceActiveFocus()
    }
}
