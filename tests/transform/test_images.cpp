/*
 * Provides the helpers that the transform tests share: reading files, loading, building and
 * combining BGRA images, and running a program without a shell. Images are made with tightly
 * packed rows and no size limit, except that pasting keeps the stride of its base. PNG loading
 * uses libspng directly and not the codec under test, so it can serve as an independent check. It
 * throws on bad input, whereas running a program reports trouble as -1.
 */
#include "transform/test_images.h"

#include <fcntl.h>
#include <spawn.h>
#include <spng.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

// POSIX leaves this declaration to the program. Passing it on gives the child our environment.
extern char** environ;

namespace rararodar::test {

std::string read_text_file(const std::filesystem::path& file) {
  // A file that cannot be opened yields an empty string, not an error.
  std::ifstream in(file, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

Bgra8Image load_png_file(const std::filesystem::path& file) {
  // The decoder reads from this string without copying it, so it must outlive the decoding below.
  const std::string bytes = read_text_file(file);
  std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> context(spng_ctx_new(0), spng_ctx_free);
  spng_ihdr header{};
  size_t size = 0;
  if (spng_set_png_buffer(context.get(), bytes.data(), bytes.size()) != 0 ||
      spng_get_ihdr(context.get(), &header) != 0 ||
      spng_decoded_image_size(context.get(), SPNG_FMT_RGBA8, &size) != 0) {
    throw std::runtime_error("not a PNG: " + file.string());
  }
  std::vector<std::byte> pixels(size);
  // Any colour type is converted to 8-bit RGBA, and a tRNS chunk is turned into alpha.
  if (spng_decode_image(context.get(), pixels.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS) != 0) {
    throw std::runtime_error("undecodable PNG: " + file.string());
  }
  // Swaps red and blue in place, RGBA to BGRA.
  for (size_t i = 0; i + 3 < pixels.size(); i += 4) std::swap(pixels[i], pixels[i + 2]);
  auto image = make_bgra8_image(std::move(pixels), header.width, header.height, header.width * 4, "image/bgra8",
                                UINT64_MAX);
  if (!image) throw std::runtime_error("bad image: " + file.string());
  return std::move(*image);
}

Bgra8Image solid_image(uint32_t width, uint32_t height, uint8_t blue, uint8_t green, uint8_t red, uint8_t alpha) {
  // Widening the first factor makes the whole product size_t, so large images do not overflow 32
  // bits.
  std::vector<std::byte> pixels(size_t{width} * height * 4);
  for (size_t i = 0; i < pixels.size(); i += 4) {
    pixels[i] = std::byte{blue};
    pixels[i + 1] = std::byte{green};
    pixels[i + 2] = std::byte{red};
    pixels[i + 3] = std::byte{alpha};
  }
  return *make_bgra8_image(std::move(pixels), width, height, width * 4, "image/bgra8", UINT64_MAX);
}

Bgra8Image paste(const Bgra8Image& base, const Bgra8Image& top, uint32_t left, uint32_t top_row) {
  // Works on a copy; the base stays as it is.
  std::vector<std::byte> pixels = base.pixels();
  // Rows and columns that would fall outside the base are cut off.
  for (uint32_t y = 0; y < top.height() && top_row + y < base.height(); ++y) {
    for (uint32_t x = 0; x < top.width() && left + x < base.width(); ++x) {
      for (uint32_t c = 0; c < 4; ++c) {
        // Replaces all four channels without blending, so transparent pixels overwrite too. Each
        // image uses its own stride.
        pixels[size_t{top_row + y} * base.stride() + size_t{left + x} * 4 + c] =
            top.pixels()[size_t{y} * top.stride() + size_t{x} * 4 + c];
      }
    }
  }
  return *make_bgra8_image(std::move(pixels), base.width(), base.height(), base.stride(), "image/bgra8",
                           UINT64_MAX);
}

int run_program(const std::vector<std::string>& argv, const std::filesystem::path& stdout_file) {
  std::vector<char*> arguments;
  // Only pointers are stored, so argv must stay alive until the spawn. It needs at least the
  // program name, which is read as the first argument.
  for (const std::string& argument : argv) arguments.push_back(const_cast<char*>(argument.c_str()));
  arguments.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // An empty path leaves the child writing to our standard output.
  if (!stdout_file.empty()) {
    // O_TRUNC drops earlier content, so one output file can serve several runs.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, stdout_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
  }
  pid_t pid = 0;
  // Searches PATH for the program and returns an error number instead of setting errno.
  const int spawned = posix_spawnp(&pid, arguments[0], &actions, nullptr, arguments.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace rararodar::test
