#pragma once

#include <cstdint>
#include <string_view>

namespace rararodar {

// The failure kind of every operation of the authenticated local channel.
enum class PipeError : uint8_t {
  InvalidName,         // the logical channel name breaks the name rule
  SecurityDescriptor,  // the private folder could not be made or is not ours alone
  CreateFailed,        // the socket could not be bound (also: the name is taken)
  ConnectFailed,       // a client could not connect
  QueryFailed,         // the peer process or its credentials could not be read
  PeerMismatch,        // the peer is not the expected process, or changed between two readings
  TimedOut,            // the deadline passed
  Cancelled,           // the cancel flag was set
  IoFailed,            // a socket operation failed, a message did not fit the buffer, or the peer hung up
  MessageTooLarge,     // a message of 4,294,967,296 bytes or more was to be written
};

// A few words for a diagnostic line.
constexpr std::string_view describe(PipeError error) {
  switch (error) {
    case PipeError::InvalidName: return "the channel's name or socket path is not usable";
    case PipeError::SecurityDescriptor: return "the folder is not private to this user";
    case PipeError::CreateFailed: return "the socket could not be made";
    case PipeError::ConnectFailed: return "the socket could not be reached";
    case PipeError::QueryFailed: return "the peer could not be identified";
    case PipeError::PeerMismatch: return "the peer is not the expected process";
    case PipeError::TimedOut: return "the time ran out";
    case PipeError::Cancelled: return "cancelled";
    case PipeError::IoFailed: return "a socket operation failed";
    case PipeError::MessageTooLarge: return "a message was too large";
  }
  return "unknown channel failure";
}

}  // namespace rararodar
