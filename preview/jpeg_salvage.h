#pragma once
// A run that writes FF into a JPEG's compressed data, or a byte after an FF there, makes a marker
// that has no place in it, and the decoder stops outright with no picture, though everything before
// that point decodes. The data up to that marker, closed with an end marker, decodes to that part.

#include <QByteArray>

#include <optional>

namespace preview {

struct JpegCut {
  QByteArray bytes;   // the data before the stray marker, then FF D9
  qint64 offset = 0;  // of the cut in the file
};

// The JPEG cut at the first marker in its compressed data that has no place there (any but a
// restart or the end in a sequential picture; in a progressive one, also the tables and scan
// headers that stand between its scans), or after its first scan where a marker should stand and
// none does. Nothing when jpeg is not a JPEG, its damage lies before its first scan, or nothing
// stray comes before the end.
[[nodiscard]] std::optional<JpegCut> CutAtStrayMarker(const QByteArray& jpeg);

}  // namespace preview
