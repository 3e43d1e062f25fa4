#include "opening/FileDropFilter.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <utility>

#include "ui/busy_work.h"

namespace opening {

QString DroppedFile(const QMimeData* data) {
  if (data == nullptr || !data->hasUrls()) return {};
  const QList<QUrl> urls = data->urls();
  if (urls.size() != 1 || !urls.first().isLocalFile()) return {};
  return QDir::toNativeSeparators(urls.first().toLocalFile());
}

// Watches the whole application: a text box on the window takes drops itself, before the window
// would see them.
FileDropFilter::FileDropFilter(QWidget* window, std::function<void(const QString& path)> load)
    : QObject(window), window_(window), load_(std::move(load)) {
  window_->setAcceptDrops(true);
  qApp->installEventFilter(this);
}

FileDropFilter::~FileDropFilter() { qApp->removeEventFilter(this); }

bool FileDropFilter::isOnWindow(QObject* receiver) const {
  return receiver->isWidgetType() && static_cast<QWidget*>(receiver)->window() == window_;
}

bool FileDropFilter::eventFilter(QObject* receiver, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) return false;
  if (!isOnWindow(receiver)) return false;
  auto* drop = static_cast<QDropEvent*>(event);
  const QString path = DroppedFile(drop->mimeData());
  if (path.isEmpty()) return false;
  if (ui::IsBusy() || QApplication::activeModalWidget() != nullptr) {
    drop->ignore();
    return true;
  }
  drop->acceptProposedAction();
  // Loaded once the drop is over, so that the dragging program is not kept waiting on the load.
  if (type == QEvent::Drop)
    QMetaObject::invokeMethod(
        window_, [this, path] { load_(path); }, Qt::QueuedConnection);
  return true;
}

}  // namespace opening
