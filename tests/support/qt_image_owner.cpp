// A Qt program that copies one picture and owns the clipboard until it is ended, as a user's Qt program
// does when it copies an image: Qt offers the picture in every encoding it can write. Its arguments are the
// picture's width and height.
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>

#include <cstdint>
#include <cstdlib>

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "xcb");
  QGuiApplication app(argc, argv);
  if (argc != 3) return 2;
  const int width = std::atoi(argv[1]);
  const int height = std::atoi(argv[2]);
  if (width <= 0 || height <= 0) return 2;
  // Noise, so the encodings are about as large as those of a photograph.
  QImage picture(width, height, QImage::Format_RGB32);
  std::uint32_t state = 0x9E3779B9u;
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(picture.scanLine(y));
    for (int x = 0; x < width; ++x) {
      state ^= state << 13;
      state ^= state >> 17;
      state ^= state << 5;
      row[x] = 0xFF000000u | (state & 0x00FFFFFFu);
    }
  }
  QGuiApplication::clipboard()->setImage(picture);
  return app.exec();
}
