#pragma once

// Reading, unpacking, editing and repacking skins for the skin tests, on
// their own code rather than the loader's, so a fault in one shows in the other.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "skin/skin.h"
#include "skin/skin_inflate.h"

namespace skintest {

using Bytes = std::vector<std::uint8_t>;

inline const Bytes& storedSkin() {
  static const Bytes bytes = [] {
    std::ifstream in(QUENVAR_TEST_SKIN, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }();
  return bytes;
}

inline Bytes deflateBytes(const Bytes& raw, int level = Z_BEST_COMPRESSION) {
  uLongf size = compressBound(raw.size());
  Bytes out(size);
  if (compress2(out.data(), &size, raw.data(), raw.size(), level) != Z_OK) ADD_FAILURE() << "compress2";
  out.resize(size);
  return out;
}

inline Bytes inflateBytes(const Bytes& stream) {
  auto raw = skin::inflateZlib(stream, std::size_t{64} << 20);
  if (!raw) ADD_FAILURE() << "the stored skin does not inflate";
  return raw.value_or(Bytes{});
}

inline void put(Bytes& out, std::uint32_t value, int width) {
  for (int i = 0; i < width; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

inline std::uint32_t get(const Bytes& in, std::size_t at, int width) {
  std::uint32_t value = 0;
  for (int i = width; i-- > 0;) value = value << 8 | in.at(at + i);
  return value;
}

struct Entry {
  std::string kind;
  std::string name;
  Bytes payload;
};

struct Container {
  std::string magic = "QVSK";
  std::uint32_t version = 1;
  std::vector<Entry> entries;

  Entry& entry(std::string_view name) {
    for (auto& e : entries) {
      if (e.name == name) return e;
    }
    ADD_FAILURE() << "no entry " << name;
    static Entry none;
    return none;
  }
  std::string text() { return {entry("skin").payload.begin(), entry("skin").payload.end()}; }
  void setText(std::string_view text) { entry("skin").payload.assign(text.begin(), text.end()); }

  Bytes pack() const {
    Bytes out(magic.begin(), magic.end());
    std::size_t size = 8;
    for (const auto& e : entries) size += 9 + e.name.size() + e.payload.size();
    out.reserve(size);
    put(out, version, 2);
    put(out, static_cast<std::uint32_t>(entries.size()), 2);
    for (const auto& e : entries) {
      out.insert(out.end(), e.kind.begin(), e.kind.end());
      put(out, static_cast<std::uint32_t>(e.name.size()), 1);
      out.insert(out.end(), e.name.begin(), e.name.end());
      put(out, static_cast<std::uint32_t>(e.payload.size()), 4);
      out.insert(out.end(), e.payload.begin(), e.payload.end());
    }
    return out;
  }
  Bytes stream() const { return deflateBytes(pack()); }
};

inline Container unpack(const Bytes& raw) {
  Container c;
  c.magic.assign(raw.begin(), raw.begin() + 4);
  c.version = get(raw, 4, 2);
  const std::uint32_t count = get(raw, 6, 2);
  std::size_t at = 8;
  for (std::uint32_t i = 0; i < count; ++i) {
    Entry e;
    e.kind.assign(raw.begin() + at, raw.begin() + at + 4);
    const std::size_t nameLength = raw.at(at + 4);
    e.name.assign(raw.begin() + at + 5, raw.begin() + at + 5 + nameLength);
    at += 5 + nameLength;
    const std::size_t length = get(raw, at, 4);
    e.payload.assign(raw.begin() + at + 4, raw.begin() + at + 4 + length);
    at += 4 + length;
    c.entries.push_back(std::move(e));
  }
  EXPECT_EQ(at, raw.size());
  return c;
}

inline const Container& storedContainer() {
  static const Container c = unpack(inflateBytes(storedSkin()));
  return c;
}

inline Bytes picturePayload(int width, int height, std::uint8_t grey) {
  Bytes out;
  put(out, static_cast<std::uint32_t>(width), 2);
  put(out, static_cast<std::uint32_t>(height), 2);
  for (int i = 0; i < width * height; ++i) out.insert(out.end(), {grey, grey, grey, 0xFF});
  return out;
}

// Edits of the description text, by section and key.
class IniEdit {
 public:
  explicit IniEdit(std::string text) : text_(std::move(text)) {}
  const std::string& text() const { return text_; }

  IniEdit& set(std::string_view section, std::string_view key, std::string_view value) {
    const auto at = keyLine(section, key);
    const auto end = text_.find('\n', at);
    text_.replace(at, end - at, std::string(key) + "=" + std::string(value));
    return *this;
  }
  IniEdit& remove(std::string_view section, std::string_view key) {
    const auto at = keyLine(section, key);
    text_.erase(at, text_.find('\n', at) - at + 1);
    return *this;
  }
  IniEdit& removeSection(std::string_view section) {
    const auto at = sectionLine(section);
    auto end = text_.find("\n[", at + 1);
    end = end == std::string::npos ? text_.size() : end + 1;
    text_.erase(at, end - at);
    return *this;
  }
  IniEdit& append(std::string_view lines) {
    text_ += lines;
    return *this;
  }

 private:
  std::size_t sectionLine(std::string_view section) const {
    const auto at = text_.find("[" + std::string(section) + "]\n");
    EXPECT_NE(at, std::string::npos) << section;
    return at;
  }
  std::size_t keyLine(std::string_view section, std::string_view key) const {
    const auto start = sectionLine(section);
    const auto at = text_.find("\n" + std::string(key) + "=", start);
    const auto next = text_.find("\n[", start + 1);
    EXPECT_TRUE(at != std::string::npos && at < next) << section << "/" << key;
    return at + 1;
  }
  std::string text_;
};

}  // namespace skintest
