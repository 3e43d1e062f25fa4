#include "preview/preview_decode.h"

#include <QFileInfo>
#include <QImageReader>

#include <mutex>
#include <utility>

#include "engine/file_io.h"
#include "preview/DecoderMessages.h"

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
