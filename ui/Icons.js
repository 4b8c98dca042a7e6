// Icon shapes shared by every page: SVG path data in a 24 x 24 view box, drawn as strokes by AppIcon
// so that their colour follows the palette.
.pragma library

// Move grip of the window's drag bar: a cross with an arrowhead at each end.
var move_grip = "M12 2v20 M2 12h20 M9 5l3-3 3 3 M9 19l3 3 3-3 M5 9l-3 3 3 3 M19 9l3 3-3 3"
