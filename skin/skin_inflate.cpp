#include "skin/skin_inflate.h"

#include <zlib.h>

#include <limits>
#include <memory>

#include "skin/zlib_checksums.h"

namespace skin {
namespace {

// zlib's callback inflater: it decodes raw deflate only, and without the
// stream wrapper, header and checksum code its whole-stream inflate carries.
// The two-byte header and the Adler-32 trailer (RFC 1950) are read here.
constexpr int kWindowBits = 15;
constexpr std::size_t kHeaderSize = 2;
constexpr std::size_t kTrailerSize = 4;
constexpr unsigned kDeflateMethod = 8;
constexpr unsigned kPresetDictionary = 0x20;

bool headerOk(const std::uint8_t* header) {
  const unsigned method = header[0] & 0x0F;
  const unsigned windowBits = (header[0] >> 4) + 8;
  return method == kDeflateMethod && windowBits <= kWindowBits && ((header[0] << 8) | header[1]) % 31 == 0 &&
         (header[1] & kPresetDictionary) == 0;
}

struct Sink {
  std::vector<std::uint8_t>* out;
  std::size_t limit;
};

// The input is all in memory: handed over once at the start.
unsigned noMoreInput(void*, z_const unsigned char**) { return 0; }

int collect(void* context, unsigned char* data, unsigned size) {
  Sink& sink = *static_cast<Sink*>(context);
  if (size > sink.limit - sink.out->size()) return 1;  // stops the inflater
  sink.out->insert(sink.out->end(), data, data + size);
  return 0;
}

// One callback inflate state, ended on every path out.
class BackInflater {
 public:
  explicit BackInflater(unsigned char* window) {
    ok_ = inflateBackInit(&stream_, kWindowBits, window) == Z_OK;
  }
  BackInflater(const BackInflater&) = delete;
  BackInflater& operator=(const BackInflater&) = delete;
  ~BackInflater() {
    if (ok_) inflateBackEnd(&stream_);
  }
  bool ok() const { return ok_; }
  z_stream& stream() { return stream_; }

 private:
  z_stream stream_{};
  bool ok_ = false;
};

}  // namespace

std::optional<std::vector<std::uint8_t>> inflateZlib(std::span<const std::uint8_t> input, std::size_t limit) {
  if (input.size() < kHeaderSize || input.size() > std::numeric_limits<uInt>::max()) return std::nullopt;
  if (!headerOk(input.data())) return std::nullopt;
  const auto window = std::make_unique<unsigned char[]>(std::size_t{1} << kWindowBits);
  BackInflater inflater(window.get());
  if (!inflater.ok()) return std::nullopt;
  z_stream& z = inflater.stream();
  // zlib does not write through next_in; its API just lacks the const.
  z.next_in = const_cast<Bytef*>(input.data() + kHeaderSize);
  z.avail_in = static_cast<uInt>(input.size() - kHeaderSize);

  std::vector<std::uint8_t> out;
  Sink sink{&out, limit};
  if (inflateBack(&z, noMoreInput, nullptr, collect, &sink) != Z_STREAM_END) return std::nullopt;
  // What is left must be the checksum and nothing after it.
  if (z.avail_in != kTrailerSize) return std::nullopt;
  const std::uint8_t* t = z.next_in;
  const std::uint32_t expected = (std::uint32_t{t[0]} << 24) | (std::uint32_t{t[1]} << 16) | (t[2] << 8) | t[3];
  if (adler32Update(1, out.data(), out.size()) != expected) return std::nullopt;
  return out;
}

}  // namespace skin
