// Writes the benchmark inputs to a folder so that other tools can be timed on the very same bytes.
#include "transform/text_bench_inputs.h"
#include "transform/text_encodings.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

// Takes a single argument, the target folder, creates it with any missing parents and fills it
// with five files from the same generators the transform benchmarks use. Fixed seeds and plain
// counters make repeated runs give the same bytes.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  namespace bench = rararodar::bench;
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  const auto write = [&](const char* name, const std::string& bytes) {
    // Binary mode keeps line ends as generated, such as the "\r\n" in the HTML page; the temporary
    // stream closes the file at the end of this statement.
    std::ofstream(folder / name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  };
  write("random.bin", bench::random_bytes(bench::kInputBytes));
  write("base64.txt", rararodar::encode_base64_text(bench::utf8_text(bench::kInputBytes / 4 * 3)));
  write("base64-binary.txt", rararodar::encode_base64_text(bench::random_bytes(bench::kInputBytes / 4 * 3)));
  write("document.json", bench::json_document(bench::kInputBytes));
  write("page.html", bench::html_document(bench::kInputBytes));
  return 0;
}
