#pragma once

// The program's mark: a white "R" on a rounded blue square. The tray, the windows and the installed icon
// files all show this one picture.

#include <QIcon>
#include <QImage>
#include <QString>

#include <string>

namespace rararodar {

// The icon's name in the desktop's icon theme, as the desktop entry's Icon= names it.
inline constexpr const char* kProgramIconName = "rararodar";

// The mark drawn at `size` x `size` pixels on a transparent background.
QImage draw_program_mark(int size);

// The same mark as a scalable SVG document.
std::string program_mark_svg();

// The installed icon of the theme when there is one, else the mark drawn here: the program needs no file
// next to it.
QIcon program_icon_image();

}  // namespace rararodar
