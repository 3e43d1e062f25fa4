#include "engine/patch_apply.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "engine/bps_apply.h"
#include "engine/bps_format.h"
#include "engine/file_io.h"
#include "engine/ips_apply.h"
#include "engine/ips_format.h"
#include "engine/patch_reader.h"

namespace Quarnel32 {
namespace {

ApplyResult Ended(ApplyResult::End end, std::string problem) {
  ApplyResult result;
  result.end = end;
  result.problem = std::move(problem);
  return result;
}

bool EndsWith(const std::string& path, const char* suffix) {
  const std::size_t size = std::strlen(suffix);
  if (path.size() < size) return false;
  return std::equal(suffix, suffix + size, path.end() - static_cast<std::ptrdiff_t>(size),
                    [](char a, char b) {
                      return std::tolower(static_cast<unsigned char>(a)) ==
                             std::tolower(static_cast<unsigned char>(b));
                    });
}

// Says what a patch that begins with neither format's mark is not, by the name it was given.
std::string Unrecognised(const std::string& patchPath) {
  if (EndsWith(patchPath, ".ips"))
    return "it is not an IPS patch: it does not begin with \"PATCH\"";
  if (EndsWith(patchPath, ".bps")) return "it is not a BPS patch: it does not begin with \"BPS1\"";
  return "it is neither an IPS nor a BPS patch: it begins with neither \"PATCH\" nor \"BPS1\"";
}

}  // namespace

ApplyResult ApplyPatch(const std::string& patchPath, const std::string& target,
                       const ApplyOptions& options) {
  using End = ApplyResult::End;
  // Looked at before it is opened: opening a pipe waits for a writer.
  FileInfo info;
  if (IoStatus status = Inspect(patchPath, info); !status)
    return Ended(End::Failed, patchPath + " could not be read: " + status.Reason());
  if (info.kind == FileKind::Directory || info.kind == FileKind::Other)
    return Ended(End::Refused, patchPath + " is " + KindName(info.kind) + ", not a file");
  PatchReader reader;
  if (!reader.Open(patchPath)) return Ended(End::Failed, reader.Failure());
  unsigned char head[kIpsMagicSize] = {};
  const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(reader.Size(), sizeof head));
  if (!reader.Take(head, size)) return Ended(End::Failed, reader.Failure());
  reader.Rewind();
  if (size == kIpsMagicSize && std::memcmp(head, kIpsMagic, kIpsMagicSize) == 0)
    return ApplyIps(reader, target, options);
  if (size >= kBpsMagicSize && std::memcmp(head, kBpsMagic, kBpsMagicSize) == 0)
    return ApplyBps(reader, target, options);
  return Ended(End::Refused, Unrecognised(patchPath));
}

}  // namespace Quarnel32
