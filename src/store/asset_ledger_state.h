#pragma once

#include <cstdint>

namespace rararodar {

// Where the publication of one history image asset stands; the numbers are stored.
enum class AssetLedgerState : uint8_t { Prepared = 0, AssetPublished = 1, DocumentCommitted = 2 };

}  // namespace rararodar
