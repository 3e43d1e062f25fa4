#include "preview/DecoderMessages.h"

#include <atomic>
#include <mutex>

namespace preview {

namespace {

thread_local DecoderMessages* keeping = nullptr;
std::atomic<QtMessageHandler> previous{nullptr};

}  // namespace

void KeepDecoderMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (keeping != nullptr && (type == QtWarningMsg || type == QtCriticalMsg)) {
    if (!keeping->messages_.contains(text)) keeping->messages_.append(text);
    return;
  }
  if (const QtMessageHandler handler = previous.load()) handler(type, context, text);
}

// Installed at the first use and left in place: it passes every other message on to the handler
// that was there before it.
DecoderMessages::DecoderMessages() : outer_(keeping) {
  static std::once_flag installed;
  std::call_once(installed, [] { previous = qInstallMessageHandler(KeepDecoderMessage); });
  keeping = this;
}

DecoderMessages::~DecoderMessages() { keeping = outer_; }

}  // namespace preview
