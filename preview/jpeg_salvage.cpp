#include "preview/jpeg_salvage.h"

namespace preview {

namespace {

constexpr unsigned char kSos = 0xDA;
constexpr unsigned char kEoi = 0xD9;

bool IsRestart(unsigned char marker) { return marker >= 0xD0 && marker <= 0xD7; }

// Markers without a length field after them.
bool StandsAlone(unsigned char marker) {
  return marker == 0x01 || marker == 0xD8 || IsRestart(marker);
}

bool IsProgressiveFrame(unsigned char marker) {
  return marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
}

// What may come between the scans of a progressive picture: tables, restart intervals, comments,
// application data and the next scan's header.
bool MayFollowAScan(unsigned char marker) {
  return marker == 0xC4 || marker == 0xCC || marker == 0xDB || marker == 0xDD || marker == kSos ||
         marker == 0xFE || (marker >= 0xE0 && marker <= 0xEF);
}

class Parse {
 public:
  explicit Parse(const QByteArray& jpeg)
      : data_(reinterpret_cast<const unsigned char*>(jpeg.constData())), size_(jpeg.size()) {}

  // Where the stray marker stands; -1 when there is none to cut at.
  qint64 StrayMarker() {
    if (size_ < 4 || data_[0] != 0xFF || data_[1] != 0xD8) return -1;
    qint64 at = 2;
    while (at + 1 < size_) {
      if (data_[at] != 0xFF) return sawScan_ ? at : -1;  // garbage where a marker belongs
      const unsigned char marker = data_[at + 1];
      if (marker == 0xFF) {  // fill before a marker
        ++at;
        continue;
      }
      if (marker == kEoi) return -1;
      if (sawScan_ && !(progressive_ && MayFollowAScan(marker))) return at;
      if (StandsAlone(marker)) {
        at += 2;
        continue;
      }
      if (at + 3 >= size_) return -1;
      const qint64 length = (qint64{data_[at + 2]} << 8) | data_[at + 3];
      if (length < 2) return sawScan_ ? at : -1;
      if ((marker & 0xF0) == 0xC0 && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
        progressive_ = IsProgressiveFrame(marker);
      at += 2 + length;
      if (marker == kSos) {
        sawScan_ = true;
        at = PastScanData(at);
      }
    }
    return -1;
  }

 private:
  // The first marker after a scan's compressed data: a stuffed FF 00, a restart or fill is data.
  [[nodiscard]] qint64 PastScanData(qint64 at) const {
    while (at + 1 < size_) {
      if (data_[at] != 0xFF) {
        ++at;
      } else if (data_[at + 1] == 0x00 || IsRestart(data_[at + 1])) {
        at += 2;
      } else if (data_[at + 1] == 0xFF) {
        ++at;
      } else {
        return at;
      }
    }
    return size_;
  }

  const unsigned char* data_;
  qint64 size_;
  bool progressive_ = false;
  bool sawScan_ = false;
};

}  // namespace

std::optional<JpegCut> CutAtStrayMarker(const QByteArray& jpeg) {
  const qint64 at = Parse(jpeg).StrayMarker();
  if (at < 0) return std::nullopt;
  return JpegCut{jpeg.left(at) + QByteArray("\xFF\xD9", 2), at};
}

}  // namespace preview
