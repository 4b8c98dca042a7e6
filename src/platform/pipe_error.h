#pragma once

#include <cstdint>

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

}  // namespace rararodar
