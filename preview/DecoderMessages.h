#pragma once
// Qt's image plugins tell of damage they decode past (a JPEG that ends early, corrupt data) only
// as warnings, not through the reader. While one of these lives, the warnings raised on its own
// thread are kept in it instead of being printed; other threads' messages go on as before.

#include <QStringList>

namespace preview {

class DecoderMessages {
 public:
  DecoderMessages();
  ~DecoderMessages();
  DecoderMessages(const DecoderMessages&) = delete;
  DecoderMessages& operator=(const DecoderMessages&) = delete;

  [[nodiscard]] const QStringList& messages() const { return messages_; }

 private:
  friend void KeepDecoderMessage(QtMsgType, const QMessageLogContext&, const QString&);

  QStringList messages_;
  DecoderMessages* outer_;
};

}  // namespace preview
