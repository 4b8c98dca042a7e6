// A second process for the sealing tests: seals the bytes of a file, or opens a sealed text from standard
// input and prints the SHA-256 of what it opened (never the secret itself).
#include "common/digest.h"
#include "platform/secret_sealing.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
  using namespace rararodar;
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "seal" && argc == 3) {
    std::ifstream in(argv[2], std::ios::binary);
    std::string plaintext((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto sealed = dpapi_protect(plaintext);
    if (!sealed) {
      std::cout << "error " << seal_error_name(sealed.error()) << "\n";
      return 1;
    }
    std::cout << *sealed << "\n";
    return 0;
  }
  if (mode == "unseal") {
    std::string text((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    auto opened = dpapi_unprotect(text);
    if (!opened) {
      std::cout << "error " << seal_error_name(opened.error()) << "\n";
      return 1;
    }
    std::cout << sha256_hex(opened->view()) << "\n";
    return 0;
  }
  std::cerr << "usage: sealing_probe seal FILE | unseal\n";
  return 2;
}
