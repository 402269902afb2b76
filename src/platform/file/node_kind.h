// What a path turned out to be when a regular file was wanted: a file to read that is none, or
// a place to write that cannot take a file.
#pragma once

#include <cstdint>

namespace orvelo {

enum class NodeKind : uint8_t { kFolder, kFifo, kCharDevice, kBlockDevice, kSocket, kOther };

}  // namespace orvelo
