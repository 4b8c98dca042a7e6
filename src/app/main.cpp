#include <cstdio>

// The resident application is assembled area by area; until the main window lands this entry only
// reports what it is.
int main() {
  std::puts("rararodar 0.1.0: the clipboard core libraries are built; the resident window is not yet.");
  return 0;
}
