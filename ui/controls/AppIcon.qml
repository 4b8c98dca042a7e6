import QtQuick
import Rararodar.Ui

// One stroked icon from Icons.js, scaled from its 24 x 24 view box to `size` (PathIcon draws it).
PathIcon {
    property real size: 24

    width: size
    height: size
    visible: path !== ""
    Accessible.role: Accessible.Graphic
}
