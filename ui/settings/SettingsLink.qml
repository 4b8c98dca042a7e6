import QtQuick

// Links a control's value with a main window property both ways: a change on either side shows on the
// other at once, and a value written by the logic still reaches the control after the user has edited it
// (a plain binding would be broken by the first edit).
QtObject {
    id: link
    required property var control
    required property string control_property
    required property var holder
    required property string holder_property

    property Binding to_control: Binding {
        target: link.control
        property: link.control_property
        value: link.holder[link.holder_property]
    }

    function copy_to_holder(): void {
        const value = control[control_property]
        if (holder[holder_property] !== value)
            holder[holder_property] = value
    }

    Component.onCompleted: control[control_property + "Changed"].connect(copy_to_holder)
}
