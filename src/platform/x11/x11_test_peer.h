#pragma once

// Another X11 client for tests of the clipboard: it owns the CLIPBOARD with any targets a test needs (xclip
// offers only one) and can stand in for a clipboard manager that keeps the content of programs that exit.
// Linked by tests only.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace rararodar {

class X11TestPeer {
 public:
  // Nothing when no display is reachable.
  static std::unique_ptr<X11TestPeer> start();
  ~X11TestPeer();

  // Owns the CLIPBOARD with these (target, bytes) pairs, each announced with the target as its type. A peer
  // that does not `deliver` lists its targets but never answers a request for their data, like a hung program.
  bool own_clipboard(std::vector<std::pair<std::string, std::string>> targets, bool deliver = true);
  // As own_clipboard, but only the first window that asks is answered, as by a program that served one reader and
  // ended: every other window's request is left unanswered and counted.
  bool own_clipboard_for_one_reader(std::vector<std::pair<std::string, std::string>> targets);
  std::uint64_t requests_left_unanswered();

  // How many times a program took the CLIPBOARD since the peer started (an owner that closed, leaving it to
  // nobody, does not count).
  std::uint64_t clipboard_owner_changes();
  // The server time (ms) of each of them, as XFixes reported it.
  std::vector<std::uint32_t> clipboard_owner_change_times();
  // Waits at most `timeout` until the CLIPBOARD changed owner more than `seen` times; false when it did not.
  bool wait_for_clipboard_owner_changes_beyond(std::uint64_t seen, std::chrono::milliseconds timeout);

  // How many requests for the data of its own content (any target but TARGETS and TIMESTAMP) the peer has
  // answered; and a wait until more than `seen` were.
  std::uint64_t content_requests_answered();
  bool wait_for_content_requests_beyond(std::uint64_t seen, std::chrono::milliseconds timeout);

  // Owns CLIPBOARD_MANAGER and answers SAVE_TARGETS by copying every target the clipboard owner asks to keep.
  bool become_clipboard_manager();
  // Waits at most `timeout` for a finished SAVE_TARGETS and returns what was copied (target name -> bytes).
  std::optional<std::map<std::string, std::string>> wait_for_saved_content(std::chrono::milliseconds timeout);

  class Impl;

 private:
  explicit X11TestPeer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace rararodar
