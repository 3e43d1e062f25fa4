// Applying patches: any bytes as a patch, IPS patches of records and runs, or BPS patches of
// actions with sizes and checksums made right (or one of them wrong), onto a small file, now and
// then with a disk fault. Checked against the plain in-memory appliers: a patch they take gives
// exactly their file, any other changes nothing, and a fault that stops the writing leaves the file
// as it was.

#include <algorithm>
#include <cstdint>
#include <string>

#include "engine/bps_number.h"
#include "engine/file_io.h"
#include "engine/patch_apply.h"
#include "tests/engine/patch_reference.h"
#include "tests/fuzz/fuzz_support.h"

using namespace Quarnel32;
using namespace fuzz;

namespace {

enum class Shape { AnyBytes, Ips, Bps, BpsOneChecksumWrong };

void AppendNumber(Bytes& out, std::uint64_t value) {
  std::string spelling;
  AppendBpsNumber(spelling, value);
  out.insert(out.end(), spelling.begin(), spelling.end());
}

void AppendCrc(Bytes& out, std::uint32_t crc) {
  for (int shift = 0; shift < 32; shift += 8)
    out.push_back(static_cast<std::uint8_t>(crc >> shift));
}

void AppendBigEndian(Bytes& out, std::uint64_t value, int size) {
  for (int shift = (size - 1) * 8; shift >= 0; shift -= 8)
    out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// An offset near the file, now and then anywhere that three bytes reach.
std::uint64_t IpsOffset(Choices& g) {
  if (g.Chance(95)) return static_cast<std::uint64_t>(g.Int(0, 400));
  return static_cast<std::uint64_t>(g.Int(0, 0xFFFFFF));
}

// An IPS patch of records and runs, its end marker and now and then a length, or cut short or
// followed by stray bytes.
Bytes MakeIps(Choices& g) {
  Bytes patch = patch_testing::Text("PATCH");
  for (int records = g.Int(0, 8); records > 0; --records) {
    AppendBigEndian(patch, IpsOffset(g), 3);
    if (g.Chance(70)) {
      const int length = g.Chance(95) ? g.Int(1, 80) : g.Int(0, 0xFFFF);
      AppendBigEndian(patch, static_cast<std::uint64_t>(length), 2);
      const Bytes data = g.Data(static_cast<std::size_t>(length));
      patch.insert(patch.end(), data.begin(), data.end());
    } else {
      AppendBigEndian(patch, 0, 2);
      AppendBigEndian(
          patch, static_cast<std::uint64_t>(g.Chance(95) ? g.Int(1, 300) : g.Int(0, 0xFFFF)), 2);
      patch.push_back(g.Any<std::uint8_t>());
    }
  }
  patch.insert(patch.end(), {'E', 'O', 'F'});
  if (g.Chance(25)) AppendBigEndian(patch, IpsOffset(g), 3);
  if (g.Chance(5)) patch.resize(static_cast<std::size_t>(g.Int(0, static_cast<int>(patch.size()))));
  if (g.Chance(5)) patch.push_back(g.Any<std::uint8_t>());
  return patch;
}

// A BPS patch for source: actions of each kind with lengths and moves mostly inside the files,
// the head's sizes mostly those of source and of what the actions build, and the three checksums
// right, or one of them wrong.
Bytes MakeBps(Choices& g, const Bytes& source, bool oneWrong) {
  Bytes actions;
  std::uint64_t built = 0;
  std::int64_t sourceAt = 0, targetAt = 0;
  for (int count = g.Int(0, 10); count > 0; --count) {
    const int kind = g.Int(0, 3);
    const std::uint64_t length =
        static_cast<std::uint64_t>(g.Chance(97) ? g.Int(1, 120) : g.Int(1, 70000));
    AppendNumber(actions, (length - 1) << 2 | static_cast<std::uint64_t>(kind));
    if (kind == 1) {
      const Bytes data = g.Data(static_cast<std::size_t>(length));
      actions.insert(actions.end(), data.begin(), data.end());
    } else if (kind >= 2) {
      std::int64_t& at = kind == 2 ? sourceAt : targetAt;
      const std::int64_t end =
          kind == 2 ? static_cast<std::int64_t>(source.size()) : static_cast<std::int64_t>(built);
      const std::int64_t to = g.Chance(95)
                                  ? g.Int(0, static_cast<int>(std::max<std::int64_t>(end, 1)) - 1)
                                  : g.Int(-50, 70000);
      const std::int64_t move = to - at;
      AppendNumber(actions,
                   static_cast<std::uint64_t>(move < 0 ? -move : move) << 1 | (move < 0 ? 1u : 0u));
      at = to + static_cast<std::int64_t>(length);
    }
    built += length;
  }
  Bytes body = patch_testing::Text("BPS1");
  AppendNumber(body, g.Chance(95) ? source.size() : static_cast<std::uint64_t>(g.Int(0, 300)));
  AppendNumber(body, g.Chance(95) ? built : static_cast<std::uint64_t>(g.Int(0, 600)));
  const int metadata = g.Chance(90) ? 0 : g.Int(0, 6);
  AppendNumber(body, static_cast<std::uint64_t>(metadata));
  body.insert(body.end(), static_cast<std::size_t>(metadata), 'm');
  body.insert(body.end(), actions.begin(), actions.end());
  const int wrong = oneWrong ? g.Int(0, 2) : -1;
  const auto finished = [&](std::uint32_t targetCrc) {
    Bytes patch = body;
    AppendCrc(patch, patch_testing::CrcOf(source) ^ (wrong == 0 ? 1u : 0u));
    AppendCrc(patch, targetCrc ^ (wrong == 1 ? 1u : 0u));
    AppendCrc(patch, patch_testing::CrcOf(patch) ^ (wrong == 2 ? 1u : 0u));
    return patch;
  };
  // The result's checksum is that of what the actions build, when they build anything.
  const auto result = patch_testing::ReferenceBps(source, finished(0), false);
  Bytes patch = finished(result ? patch_testing::CrcOf(*result) : 0);
  if (g.Chance(3)) patch.resize(static_cast<std::size_t>(g.Int(0, static_cast<int>(patch.size()))));
  return patch;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FreshStart();
  SplitInput input(data, size, 4);
  Choices& head = input.head;
  Choices& g = input.rest;
  const auto shape = static_cast<Shape>(head.Int(0, 3));
  const int fault = head.Int(0, 7);  // 0 to 3: none
  const Bytes original = g.Data(static_cast<std::size_t>(g.Int(0, 300)));
  Bytes patch;
  switch (shape) {
    case Shape::AnyBytes: patch = g.Data(size); break;
    case Shape::Ips: patch = MakeIps(g); break;
    case Shape::Bps: patch = MakeBps(g, original, false); break;
    case Shape::BpsOneChecksumWrong: patch = MakeBps(g, original, true); break;
  }

  const std::string target = Scratch::Get().Target();
  const std::string patchPath = (Scratch::Get().Folder() / "patch").string();
  WriteFile(target, original);
  WriteFile(patchPath, patch);
  FileFaults faults;
  faults.path = fault == 5 ? patchPath : target;
  if (fault == 4) faults.writeLimit = static_cast<std::uint64_t>(head.Int(0, 400));
  if (fault == 5) faults.readLimit = static_cast<std::uint64_t>(head.Int(0, 400));
  if (fault == 6) faults.closeFailsAt = 1;
  if (fault == 7)
    faults.writeError = 5, faults.writeLimit = static_cast<std::uint64_t>(head.Int(0, 400));
  if (fault >= 4) SetFileFaults(&faults);

  ApplyOptions options;
  options.scratchFolder = Scratch::Get().Folder().string();
  const ApplyResult result = ApplyPatch(patchPath, target, options);
  SetFileFaults(nullptr);

  const bool ips =
      patch.size() >= 5 && Bytes(patch.begin(), patch.begin() + 5) == patch_testing::Text("PATCH");
  const auto expected = ips ? patch_testing::ReferenceIps(original, patch)
                            : patch_testing::ReferenceBps(original, patch);
  const Bytes now = ReadFile(target);
  if (result) {
    Check(expected.has_value(), "a patch the format refuses was applied");
    Check(now == *expected,
          "the patched file is not what the format makes, at " + FirstDifference(now, *expected));
    Check(result.length == now.size(), "the length told is not the file's");
    return 0;
  }
  Check(!result.targetTouched, "a failed patch says it left the file touched: " + result.problem);
  Check(now == original,
        "a patch that was not applied changed the file, at " + FirstDifference(now, original));
  Check(!result.problem.empty(), "a patch not applied says nothing of why");
  if (fault < 4) {
    Check(!expected.has_value(), "a patch the format takes was not applied: " + result.problem);
    Check(result.end == ApplyResult::End::Refused,
          "a patch failed without a fault: " + result.problem);
  }
  return 0;
}
