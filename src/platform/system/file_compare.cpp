// A save compared with its newest backup, on any system: through a fixed
// buffer, skipping what both files leave as holes.
#include <algorithm>
#include <cstring>
#include <memory>

#include "system/file_ops.h"

namespace platform {

int sameContent(const RecordFile& a, const RecordFile& b, bool& same) {
  same = false;
  std::uint64_t sizeA = 0, sizeB = 0;
  if (int result = fileSize(a, sizeA); result != 0 || (result = fileSize(b, sizeB)) != 0)
    return result;
  if (sizeA != sizeB) return 0;
  const std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[2 * CopyPiece]);
  std::uint8_t* pieceA = buffer.get();
  std::uint8_t* pieceB = buffer.get() + CopyPiece;
  for (std::uint64_t at = 0; at < sizeA;) {
    // A hole in both holds zeros in both.
    const std::uint64_t data = std::min(nextDataAt(a, at, sizeA), nextDataAt(b, at, sizeA));
    if (data >= sizeA) break;
    const std::size_t size =
        static_cast<std::size_t>(std::min<std::uint64_t>(CopyPiece, sizeA - data));
    std::size_t gotA = 0, gotB = 0;
    if (int result = readFileAt(a, pieceA, size, data, gotA);
        result != 0 || (result = readFileAt(b, pieceB, size, data, gotB)) != 0)
      return result;
    if (gotA != size || gotB != size || std::memcmp(pieceA, pieceB, size) != 0) return 0;
    at = data + size;
  }
  same = true;
  return 0;
}

}  // namespace platform
