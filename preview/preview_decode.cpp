#include "preview/preview_decode.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <mutex>
#include <utility>

#include "engine/file_io.h"
#include "preview/DecoderMessages.h"
#include "preview/hex_rows.h"
#include "preview/jpeg_salvage.h"

namespace preview {

namespace {

std::mutex gateMutex;
std::function<void(const std::string&)> decodeGate;

void PassGate(const std::string& path) {
  std::function<void(const std::string&)> gate;
  {
    const std::lock_guard lock(gateMutex);
    gate = decodeGate;
  }
  if (gate) gate(path);
}

PreviewResult Unreadable(const QString& why) {
  PreviewResult result;
  result.error = why;
  return result;
}

// Named as an image (game.png) though no image reader recognises what it holds.
bool NamedAsImage(const QString& path) {
  const QByteArray suffix = QFileInfo(path).suffix().toLower().toLatin1();
  return !suffix.isEmpty() && QImageReader::supportedImageFormats().contains(suffix);
}

// A JPEG read whole to look for a stray marker is at most this long.
constexpr qint64 kMaxSalvagedBytes = qint64{256} << 20;

// The part of a JPEG before a stray marker in its compressed data, decoded at scaled (when
// valid); a null image when there is no such marker or that part does not decode either.
QImage DecodeBeforeStrayMarker(const QString& path, const QSize& scaled, qint64& cutAt) {
  QFile file(path);
  if (file.size() > kMaxSalvagedBytes || !file.open(QIODevice::ReadOnly)) return {};
  const std::optional<JpegCut> cut = CutAtStrayMarker(file.readAll());
  if (!cut) return {};
  QBuffer buffer;
  buffer.setData(cut->bytes);
  QImageReader reader(&buffer, "jpeg");
  reader.setAutoTransform(true);
  if (scaled.isValid()) reader.setScaledSize(scaled);
  const DecoderMessages quiet;  // what it says of the cut is no news
  cutAt = cut->offset;
  return reader.read();
}

void DecodeImage(QImageReader& reader, const QSize& bound, PreviewResult& result) {
  result.format = QString::fromLatin1(reader.format()).toUpper();
  result.imageSize = reader.size();
  if (bound.isValid() && result.imageSize.isValid() &&
      (result.imageSize.width() > bound.width() || result.imageSize.height() > bound.height())) {
    reader.setScaledSize(result.imageSize.scaled(bound, Qt::KeepAspectRatio));
    result.reduced = true;
  }
  const DecoderMessages messages;
  result.image = reader.read();
  const QString said = messages.messages().join(QStringLiteral("; "));
  if (result.image.isNull() && result.format == QLatin1String("JPEG")) {
    qint64 cutAt = 0;
    result.image = DecodeBeforeStrayMarker(reader.fileName(), reader.scaledSize(), cutAt);
    if (!result.image.isNull()) {
      result.kind = PreviewResult::Kind::Image;
      const QString why = said.isEmpty() ? reader.errorString() : said;
      const std::string offset =
          HexText(static_cast<std::uint64_t>(cutAt), OffsetDigits(result.size));
      result.note = QStringLiteral(
                        "Only part of this image decodes. The decoder says: %1 "
                        "(at offset %2, where it stops)")
                        .arg(why, QString::fromStdString(offset));
      if (!result.imageSize.isValid()) result.imageSize = result.image.size();
      return;
    }
  }
  if (result.image.isNull()) {
    result.kind = PreviewResult::Kind::Bytes;
    const QString why = said.isEmpty() ? reader.errorString()
                                       : QStringLiteral("%1 (%2)").arg(reader.errorString(), said);
    result.note = QStringLiteral("The %1 image does not decode: %2.").arg(result.format, why);
    result.image = QImage();
    return;
  }
  result.kind = PreviewResult::Kind::Image;
  if (!result.imageSize.isValid()) result.imageSize = result.image.size();
  if (!said.isEmpty())
    result.note = QStringLiteral("Only part of this image decodes. The decoder says: %1").arg(said);
}

}  // namespace

PreviewResult DecodePreview(const PreviewRequest& request) {
  PassGate(request.path);
  Quarnel32::FileInfo info;
  if (const Quarnel32::IoStatus status = Quarnel32::Inspect(request.path, info); !status)
    return Unreadable(QString::fromStdString(status.Reason()));
  if (info.kind == Quarnel32::FileKind::Missing)
    return Unreadable(QStringLiteral("The file no longer exists."));
  if (info.kind != Quarnel32::FileKind::Regular)
    return Unreadable(QStringLiteral("It is %1, not a file.")
                          .arg(QString::fromLatin1(Quarnel32::KindName(info.kind))));

  PreviewResult result;
  result.size = info.size;
  result.kind = PreviewResult::Kind::Bytes;
  const QString path = QString::fromStdString(request.path);
  QImageReader reader(path);
  reader.setAutoTransform(true);
  if (reader.canRead()) {
    DecodeImage(reader, request.bound, result);
  } else if (NamedAsImage(path)) {
    result.note = QStringLiteral(
                      "It is named as a %1 image, but no image reader recognises it: "
                      "%2.")
                      .arg(QFileInfo(path).suffix().toUpper(), reader.errorString());
  }
  return result;
}

void SetDecodeGate(std::function<void(const std::string& path)> gate) {
  const std::lock_guard lock(gateMutex);
  decodeGate = std::move(gate);
}

}  // namespace preview
