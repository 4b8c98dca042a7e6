// Writes the program's mark as a PNG of the given size, for the icon files the build installs.
// Usage: rararodar_program_mark_png SIZE OUTPUT

#include <QImage>
#include <QString>

#include <charconv>
#include <cstdio>
#include <string_view>

#include "resident/program_mark.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: rararodar_program_mark_png SIZE OUTPUT\n", stderr);
    return 2;
  }
  const std::string_view size_text(argv[1]);
  int size = 0;
  const auto [end, error] = std::from_chars(size_text.data(), size_text.data() + size_text.size(), size);
  if (error != std::errc() || end != size_text.data() + size_text.size() || size < 16 || size > 1024) {
    std::fprintf(stderr, "rararodar_program_mark_png: invalid size %s\n", argv[1]);
    return 2;
  }
  if (!rararodar::draw_program_mark(size).save(QString::fromLocal8Bit(argv[2]), "PNG")) {
    std::fprintf(stderr, "rararodar_program_mark_png: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
