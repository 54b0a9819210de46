#include "skin/skin_container.h"

#include <string_view>

#include "skin/skin_text.h"

namespace skin {
namespace {

constexpr std::string_view kMagic = "QVSK";
constexpr std::uint16_t kVersion = 1;
constexpr std::size_t kMaxEntries = 64;
constexpr std::size_t kMaxNameLength = 32;
constexpr std::string_view kTextKind = "TEXT";
constexpr std::string_view kPictureKind = "PICT";
constexpr std::string_view kDescriptionName = "skin";
constexpr std::size_t kBytesPerPixel = 4;

// Reads little-endian fields; any read past the end leaves it failed for good.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::span<const std::uint8_t> take(std::size_t count) {
    if (failed_ || count > bytes_.size() - at_) {
      failed_ = true;
      return {};
    }
    auto part = bytes_.subspan(at_, count);
    at_ += count;
    return part;
  }
  std::string_view text(std::size_t count) {
    auto part = take(count);
    return {reinterpret_cast<const char*>(part.data()), part.size()};
  }
  std::uint32_t number(std::size_t width) {
    std::uint32_t value = 0;
    auto part = take(width);
    for (std::size_t i = part.size(); i-- > 0;) value = value << 8 | part[i];
    return value;
  }
  bool failed() const { return failed_; }
  bool atEnd() const { return !failed_ && at_ == bytes_.size(); }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
  bool failed_ = false;
};

bool validName(std::string_view name) { return isValidName(name, kMaxNameLength); }

std::optional<Picture> parsePicture(std::span<const std::uint8_t> payload) {
  Reader reader(payload);
  Picture picture;
  picture.width = static_cast<int>(reader.number(2));
  picture.height = static_cast<int>(reader.number(2));
  if (reader.failed() || picture.width < 1 || picture.height < 1 || picture.width > kMaxPictureSide ||
      picture.height > kMaxPictureSide) {
    return std::nullopt;
  }
  const std::size_t size =
      static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * kBytesPerPixel;
  auto pixels = reader.take(size);
  if (!reader.atEnd()) return std::nullopt;
  picture.bgra.assign(pixels.begin(), pixels.end());
  return picture;
}

}  // namespace

// A plain loop: the library's search unrolls itself for a handful of names.
std::size_t nameIndex(const std::vector<std::string>& names, std::string_view name) {
  std::size_t i = 0;
  while (i < names.size() && names[i] != name) ++i;
  return i;
}

std::optional<SkinContainer> parseSkinContainer(std::span<const std::uint8_t> bytes) {
  Reader reader(bytes);
  if (reader.text(kMagic.size()) != kMagic || reader.number(2) != kVersion) return std::nullopt;
  const std::size_t count = reader.number(2);
  if (reader.failed() || count == 0 || count > kMaxEntries) return std::nullopt;

  SkinContainer container;
  bool haveDescription = false;
  for (std::size_t i = 0; i < count; ++i) {
    const auto kind = reader.text(kTextKind.size());
    const std::string_view name = reader.text(reader.number(1));
    const auto payload = reader.take(reader.number(4));
    if (reader.failed() || !validName(name)) return std::nullopt;
    if (kind == kTextKind) {
      if (haveDescription || name != kDescriptionName) return std::nullopt;
      container.description.assign(payload.begin(), payload.end());
      haveDescription = true;
    } else if (kind == kPictureKind) {
      auto picture = parsePicture(payload);
      auto& names = container.pictureNames;
      if (!picture || nameIndex(names, name) != names.size()) return std::nullopt;
      names.emplace_back(name);
      container.pictures.push_back(std::move(*picture));
    } else {
      return std::nullopt;
    }
  }
  if (!reader.atEnd() || !haveDescription) return std::nullopt;
  return container;
}

}  // namespace skin
