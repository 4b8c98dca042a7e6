#pragma once

#include <cstdint>

namespace rararodar {

// One code for every failure of the self-update flow; the service turns Cancelled into its own
// cancelled outcome and every other kind into a failure.
enum class UpdateErrorKind : uint8_t {
  VersionInvalid = 0,
  FeedRejected = 1,
  AddressRefused = 2,
  TooManyRedirects = 3,
  RequestInvalid = 4,  // transfer failed: connection, head, status or a body not as announced
  TooLarge = 5,
  DigestMismatch = 6,
  BodyEnded = 10,
  FileFailure = 11,
  InstallerNotStarted = 12,
  NetworkFailure = 15,
  Cancelled = 16,
  TimedOut = 17,
};

}  // namespace rararodar
