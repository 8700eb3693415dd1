// A design file framed again around a changed payload, its size field and
// checksum repaired, so that a test can damage a stored value and reach the
// reader's own checks rather than the archive's.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace archive_frame {

// The archive: 8 bytes of magic, 4 of version, 8 of payload size, the
// payload, then the CRC-32 of all before it.
constexpr std::size_t kHeader = 20;

inline std::string Reframe(const std::string& good, const std::string& body) {
  std::string file = good.substr(0, kHeader) + body;
  const std::uint64_t size = body.size();
  for (int i = 0; i < 8; ++i) file[12 + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
  const auto crc = static_cast<std::uint32_t>(
      ::crc32(0L, reinterpret_cast<const Bytef*>(file.data()), static_cast<uInt>(file.size())));
  for (int i = 0; i < 4; ++i) file.push_back(static_cast<char>((crc >> (8 * i)) & 0xFF));
  return file;
}

}  // namespace archive_frame
