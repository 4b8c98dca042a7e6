#pragma once

// A session bus of the test's own (dbus-daemon), which starts no service by itself, with or without a desktop
// notification server on it (fake_notification_server.cpp, built as rararodar_test_notification_server).

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "support/child_program.h"

namespace rararodar::test {

class PrivateSessionBus {
 public:
  // The bus's socket and configuration go in `folder`; nothing when dbus-daemon does not start.
  static std::unique_ptr<PrivateSessionBus> start(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    const auto config = folder / "session.conf";
    std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                             "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                             "<busconfig><type>session</type><listen>unix:dir=" +
                                 folder.string() +
                                 "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                                 "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/>"
                                 "</policy></busconfig>\n";
    int ends[2];
    if (::pipe(ends) != 0) return nullptr;
    const pid_t daemon = ::fork();
    if (daemon == 0) {
      ::close(ends[0]);
      ::dup2(ends[1], STDOUT_FILENO);
      ::execlp("dbus-daemon", "dbus-daemon", "--nofork", "--print-address", ("--config-file=" + config.string()).c_str(),
               static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(ends[1]);
    std::unique_ptr<PrivateSessionBus> bus(new PrivateSessionBus(daemon));
    char c = 0;
    while (::read(ends[0], &c, 1) == 1 && c != '\n') bus->address_ += c;
    ::close(ends[0]);
    if (bus->address_.empty()) return nullptr;
    return bus;
  }
  ~PrivateSessionBus() {
    end(server_);
    end(daemon_);
  }
  PrivateSessionBus(const PrivateSessionBus&) = delete;
  PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

  // For DBUS_SESSION_BUS_ADDRESS.
  const std::string& address() const { return address_; }

  // Starts the notification server `server`, which writes each notice it is handed to `log`; false when it
  // does not hold its name within a few seconds.
  bool serve_notifications(const std::filesystem::path& server, const std::filesystem::path& log) {
    server_ = ::fork();
    if (server_ == 0) {
      ::setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
      ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
      ::execl(server.c_str(), server.c_str(), log.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!std::filesystem::exists(log)) {
      if (::waitpid(server_, nullptr, WNOHANG) == server_) {
        server_ = -1;
        return false;
      }
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
  }

 private:
  explicit PrivateSessionBus(pid_t daemon) : daemon_(daemon) {}
  static void end(pid_t& child) {
    end_child(child, "dbus-daemon");
    child = -1;
  }
  pid_t daemon_ = -1;
  pid_t server_ = -1;
  std::string address_;
};

}  // namespace rararodar::test
