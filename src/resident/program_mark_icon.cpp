// Writes the program's mark as an icon file the build installs: a PNG of SIZE pixels, or the SVG.
// Usage: rararodar_program_mark_icon SIZE|svg OUTPUT

#include <QImage>
#include <QString>

#include <charconv>
#include <cstdio>
#include <fstream>
#include <string_view>

#include "resident/program_mark.h"

namespace {

bool write_svg(const char* output) {
  std::ofstream out(output, std::ios::binary | std::ios::trunc);
  out << rararodar::program_mark_svg();
  out.close();
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: rararodar_program_mark_icon SIZE|svg OUTPUT\n", stderr);
    return 2;
  }
  const std::string_view kind(argv[1]);
  if (kind == "svg") {
    if (write_svg(argv[2])) return 0;
    std::fprintf(stderr, "rararodar_program_mark_icon: cannot write %s\n", argv[2]);
    return 1;
  }
  int size = 0;
  const auto [end, error] = std::from_chars(kind.data(), kind.data() + kind.size(), size);
  if (error != std::errc() || end != kind.data() + kind.size() || size < 16 || size > 1024) {
    std::fprintf(stderr, "rararodar_program_mark_icon: invalid size %s\n", argv[1]);
    return 2;
  }
  if (!rararodar::draw_program_mark(size).save(QString::fromLocal8Bit(argv[2]), "PNG")) {
    std::fprintf(stderr, "rararodar_program_mark_icon: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
