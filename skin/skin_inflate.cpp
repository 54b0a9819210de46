#include "skin/skin_inflate.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace skin {
namespace {

constexpr std::size_t kFirstChunk = 64 * 1024;

// One inflate state, ended on every path out.
class Inflater {
 public:
  Inflater() { ok_ = inflateInit(&stream_) == Z_OK; }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;
  ~Inflater() {
    if (ok_) inflateEnd(&stream_);
  }
  bool ok() const { return ok_; }
  z_stream& stream() { return stream_; }

 private:
  z_stream stream_{};
  bool ok_ = false;
};

}  // namespace

std::optional<std::vector<std::uint8_t>> inflateZlib(std::span<const std::uint8_t> input, std::size_t limit) {
  if (input.empty() || input.size() > std::numeric_limits<uInt>::max()) return std::nullopt;
  Inflater inflater;
  if (!inflater.ok()) return std::nullopt;
  z_stream& z = inflater.stream();
  // zlib does not write through next_in; its API just lacks the const.
  z.next_in = const_cast<Bytef*>(input.data());
  z.avail_in = static_cast<uInt>(input.size());

  std::vector<std::uint8_t> out;
  for (;;) {
    // Doubling keeps the copies few; one byte past the limit tells an
    // over-long stream from an exact fit.
    const std::size_t room = std::min(std::max(kFirstChunk, out.size()), limit + 1 - out.size());
    const std::size_t used = out.size();
    out.resize(used + room);
    z.next_out = out.data() + used;
    z.avail_out = static_cast<uInt>(room);
    const int result = inflate(&z, Z_NO_FLUSH);
    out.resize(used + room - z.avail_out);
    if (out.size() > limit) return std::nullopt;
    if (result == Z_STREAM_END) break;
    // Z_BUF_ERROR with input left means no progress was possible.
    if (result != Z_OK) return std::nullopt;
    if (z.avail_in == 0 && z.avail_out != 0) return std::nullopt;  // truncated
  }
  if (z.avail_in != 0) return std::nullopt;
  return out;
}

}  // namespace skin
