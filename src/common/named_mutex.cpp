#include "common/named_mutex.h"

#include <cstdio>
#include <cstdlib>

namespace rararodar {

void fail_lock_poisoned(const char* lock_name) {
  std::fprintf(stderr, "%s lock poisoned\n", lock_name);
  std::fflush(stderr);
  std::abort();
}

}  // namespace rararodar
