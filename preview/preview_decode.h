#pragma once
// How the preview shows a file, decided and decoded off the UI thread: an image that Qt's image
// reader decodes (in full, or the part of it that decodes), or the file's bytes.

#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>

namespace preview {

struct PreviewRequest {
  std::string path;  // the target
  QSize bound;       // an image is decoded no larger than this, in device pixels; empty: as it is
};

struct PreviewResult {
  enum class Kind { Image, Bytes, Unreadable };
  Kind kind = Kind::Unreadable;
  std::uint64_t size = 0;  // of the file, in bytes
  // Image: the picture as decoded, the picture's own size and its format ("PNG").
  QImage image;
  QSize imageSize;
  QString format;
  bool reduced = false;  // decoded smaller than its own size, to fit the bound
  // Image: what the decoder said of the part that did not decode. Bytes: why an image file did
  // not decode. Empty when there is nothing to say.
  QString note;
  QString error;  // Unreadable: why
};

// Runs on any thread.
[[nodiscard]] PreviewResult DecodePreview(const PreviewRequest& request);

// For tests: called with the path at the start of every decode, on the decoding thread, so that a
// test can hold a decode back. Empty: none.
void SetDecodeGate(std::function<void(const std::string& path)> gate);

}  // namespace preview
