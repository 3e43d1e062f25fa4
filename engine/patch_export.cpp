#include "engine/patch_export.h"

#include "engine/bps_writer.h"
#include "engine/change_scan.h"
#include "engine/ips_format.h"
#include "engine/ips_writer.h"

namespace Quarnel32 {
namespace {

using End = ExportResult::End;

// Thrown out of the writing when the export stops, so that no part of a patch is put in place.
struct Stopped {
  End end;
};

ExportResult Ended(End end, std::string failure = {}) {
  ExportResult result;
  result.end = end;
  result.failure = std::move(failure);
  return result;
}

// Compares the files into sink; throws when the comparison fails or gives nothing to write.
void Compare(ChangeScan& scan, ChangeSink& sink, const ExportOptions& options) {
  if (!scan.Run(sink, options.progress))
    throw Stopped{scan.Cancelled() ? End::Cancelled : End::Failed};
  if (options.originalPrint && !(scan.OriginalPrint() == *options.originalPrint))
    throw Stopped{End::OriginalChanged};
  if (!scan.FoundChanges()) throw Stopped{End::NoChanges};
}

}  // namespace

PatchFormat ProposedFormat(std::uint64_t originalSize, std::uint64_t changedSize) {
  return IpsCanExpress(originalSize, changedSize) ? PatchFormat::Ips : PatchFormat::Bps;
}

ExportResult ExportPatch(const std::string& original, const std::string& changed,
                         const std::string& patchPath, PatchFormat format,
                         const ExportOptions& options) {
  ChangeScan scan;
  if (!scan.Open(original, changed)) return Ended(End::Failed, scan.Failure());
  const std::uint64_t originalSize = scan.OriginalSize();
  const std::uint64_t changedSize = scan.ChangedSize();
  if (format == PatchFormat::Ips && !IpsCanExpress(originalSize, changedSize))
    return Ended(End::TooLargeForIps);
  try {
    const CopyResult written = WriteWholeFile(patchPath, [&](std::ostream& out) {
      if (format == PatchFormat::Ips) {
        IpsWriter writer(out, originalSize, changedSize);
        Compare(scan, writer, options);
        writer.Finish();
      } else {
        BpsWriter writer(out, originalSize, changedSize);
        Compare(scan, writer, options);
        writer.Finish(scan.OriginalCrc(), scan.ChangedCrc());
      }
    });
    if (!written) return Ended(End::Failed, written.Describe());
  } catch (const Stopped& stopped) {
    return Ended(stopped.end, stopped.end == End::Failed ? scan.Failure() : std::string());
  }
  return Ended(End::Written);
}

}  // namespace Quarnel32
