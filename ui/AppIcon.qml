import QtQuick
import QtQuick.Shapes

// One stroked icon from Icons.js, scaled from its 24 x 24 view box to `size`.
Shape {
    id: icon
    property string path: ""
    property real size: 24
    property color stroke_color: "#000000"
    property real stroke_width: 1.6

    width: size
    height: size
    visible: path !== ""
    Accessible.role: Accessible.Graphic

    ShapePath {
        strokeColor: icon.stroke_color
        strokeWidth: icon.stroke_width
        fillColor: "transparent"
        capStyle: ShapePath.RoundCap
        joinStyle: ShapePath.RoundJoin
        scale: Qt.size(icon.size / 24, icon.size / 24)
        PathSvg { path: icon.path }
    }
}
