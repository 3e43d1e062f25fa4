#pragma once
// Shared by the patch tests: files in a folder of their own, export and apply by name, patches
// built by hand; the plain in-memory appliers of patch_reference.h check the exported patches
// independently of the program's own applier.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/crc32.h"
#include "engine/patch_apply.h"
#include "engine/patch_export.h"
#include "tests/engine/engine_test_support.h"
#include "tests/engine/patch_reference.h"

namespace patch_testing {

inline constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
inline constexpr std::uint64_t kIpsLimit = 16 * kMiB;  // the largest file IPS reaches

// Four bytes from each draw: files of 16 MiB are made quickly.
inline Bytes RandomBytes(std::size_t size, std::mt19937& random) {
  Bytes bytes(size);
  std::uint32_t draw = 0;
  for (std::size_t i = 0; i < size; ++i) {
    if (i % 4 == 0) draw = static_cast<std::uint32_t>(random());
    bytes[i] = static_cast<std::uint8_t>(draw >> (8 * (i % 4)));
  }
  return bytes;
}

inline Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

inline Bytes BigEndian(std::uint64_t value, int size) {
  Bytes bytes;
  for (int shift = (size - 1) * 8; shift >= 0; shift -= 8)
    bytes.push_back(static_cast<std::uint8_t>(value >> shift));
  return bytes;
}

inline Bytes LittleEndian32(std::uint32_t value) {
  return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
          static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

// A BPS patch's body followed by the checksums of source and target and its own.
inline Bytes WithBpsChecksums(const Bytes& body, std::uint32_t source, std::uint32_t target) {
  Bytes patch = Cat({body, LittleEndian32(source), LittleEndian32(target)});
  return Cat({patch, LittleEndian32(CrcOf(patch))});
}

// A fresh process state and a folder of files for the patch tests.
class PatchTest : public testing_support::EngineTest {
 protected:
  void TearDown() override {
    Quarnel32::SetFileFaults(nullptr);
    EngineTest::TearDown();
  }
  [[nodiscard]] std::string In(const std::string& name) const { return (Folder() / name).string(); }
  void Write(const std::string& name, const Bytes& bytes) const {
    testing_support::WriteFile(In(name), bytes);
  }
  // Read in one piece: files of 16 MiB are read often.
  [[nodiscard]] Bytes Read(const std::string& name) const {
    std::ifstream in(In(name), std::ios::binary);
    Bytes bytes(static_cast<std::size_t>(std::filesystem::file_size(In(name))));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bytes;
  }
  [[nodiscard]] bool Exists(const std::string& name) const {
    return std::filesystem::exists(In(name));
  }

  // Exports the change from original to changed as the file patch.
  Quarnel32::ExportResult Export(const Bytes& original, const Bytes& changed,
                                 Quarnel32::PatchFormat format, const std::string& patch) {
    Write("original.bin", original);
    Write("changed.bin", changed);
    std::filesystem::remove(In(patch));
    return Quarnel32::ExportPatch(In("original.bin"), In("changed.bin"), In(patch), format);
  }
  // Applies the file patch to a file holding target; gives what the file holds afterwards.
  Bytes Apply(const std::string& patch, const Bytes& target, Quarnel32::ApplyResult& result) {
    Write("target.bin", target);
    Quarnel32::ApplyOptions options;
    options.scratchFolder = Folder().string();
    result = Quarnel32::ApplyPatch(In(patch), In("target.bin"), options);
    return Read("target.bin");
  }
};

}  // namespace patch_testing
