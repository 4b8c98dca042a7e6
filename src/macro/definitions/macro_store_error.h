#pragma once

#include <cstdint>

namespace rararodar {

// Failures of the native macro store and of what it shares them with (the AI macro draft).
enum class MacroStoreError : uint8_t {
  Io = 0,              // a file cannot be opened or read (other than not found)
  Invalid = 1,         // the store file, an entry, a definition file or a size is not acceptable; a full store
  InvalidId = 2,
  InvalidFields = 3,   // name, description, script, input types or output type
  ScriptRejected = 4,  // the script analysis refused it
  DuplicateId = 5,
  NotFound = 6,
  ChangedOnDisk = 7,   // the store file is not what this store last read or wrote
  WriteFailed = 8,
};

}  // namespace rararodar
