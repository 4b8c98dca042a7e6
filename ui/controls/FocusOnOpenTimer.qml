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
        // A button takes the focus into its key scope, where Space and Return press it; the other
        // controls' own focus is the item's.
        const button = target as AppButton
        const option = target as SelectableOptionButton
        if (button)
            button.take_focus()
        else if (option)
            option.take_focus()
        else if (target)
            target.forceActiveFocus()
    }
}
