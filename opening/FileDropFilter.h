#pragma once
// A file dropped anywhere on a window, its text boxes included, is handed on to be loaded. Only a
// single local file is taken; other drops go on as before (text into a text box), and nothing is
// taken while busy work runs or a box is open.

#include <QObject>
#include <QString>

#include <functional>

class QMimeData;
class QWidget;

namespace opening {

// The one local file that data carries, in the system's form; empty for anything else.
[[nodiscard]] QString DroppedFile(const QMimeData* data);

class FileDropFilter final : public QObject {
 public:
  // Lives as long as window; load runs once the drop is over.
  FileDropFilter(QWidget* window, std::function<void(const QString& path)> load);
  ~FileDropFilter() override;

 protected:
  bool eventFilter(QObject* receiver, QEvent* event) override;

 private:
  [[nodiscard]] bool isOnWindow(QObject* receiver) const;

  QWidget* window_;
  std::function<void(const QString& path)> load_;
};

}  // namespace opening
