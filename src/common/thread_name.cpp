/*
 * Keeps a thread's full name in a thread-local string, gives the system a shortened one, and
 * starts detached threads that name themselves before running their body.
 */
#include "common/thread_name.h"

#include <pthread.h>

#include <system_error>
#include <thread>

namespace rararodar {
namespace {

thread_local std::string full_thread_name;

}  // namespace

void set_current_thread_name(std::string_view full_name) {
  full_thread_name = std::string(full_name);
  // Linux keeps 15 bytes; cut on a UTF-8 character boundary.
  size_t length = std::min<size_t>(full_name.size(), 15);
  // `full_name[length]` is the first byte left out; a continuation byte there means a split
  // character. Fourteen ASCII letters and a two-byte one start at 15 and end at 14.
  while (length > 0 && length < full_name.size() && (static_cast<unsigned char>(full_name[length]) & 0xC0) == 0x80) {
    --length;
  }
  std::string system_name(full_name.substr(0, length));
  pthread_setname_np(pthread_self(), system_name.c_str());
}

const std::string& current_thread_name() { return full_thread_name; }

bool start_named_detached_thread(std::string_view full_name, std::move_only_function<void()> body) {
  try {
    // The name is copied because the caller's view may be gone before the new thread reads it.
    std::thread([name = std::string(full_name), body = std::move(body)]() mutable {
      set_current_thread_name(name);
      body();
    }).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

}  // namespace rararodar
