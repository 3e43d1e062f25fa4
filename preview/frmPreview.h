#pragma once
// The preview window: the target as it is on disk. A picture that Qt's image reader decodes is
// shown decoded, scaled to fit; any other file as hex rows with the bytes that differ from the
// working copy marked, beside a list of the changed ranges to jump to. Decoding and the look for
// changes run on worker threads; a newer refresh wins over an older one still under way.

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "preview/changed_ranges.h"
#include "preview/preview_decode.h"

class HexView;
class ImageView;
class QLabel;
class QListWidget;
class QSplitter;
class QStackedWidget;
class QTimer;

namespace preview {
class ChangeScan;
}

class frmPreview final : public QWidget {
  Q_OBJECT

 public:
  explicit frmPreview(QWidget* owner = nullptr);
  ~frmPreview() override;

  [[nodiscard]] HexView* hexView() const { return hexPreview; }
  [[nodiscard]] ImageView* imageView() const { return imgPreview; }

 public slots:
  // Shows the target as it is on disk now: after every change to it, and after loading another.
  void refresh();

 signals:
  void refreshed();           // the newest refresh is on show
  void staleResultDropped();  // an older refresh ended after a newer one began, and was not shown
  void changesListed();       // the newest refresh's list of changed ranges is complete

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void createControls();
  [[nodiscard]] QSize imageBound() const;
  void showResult(const preview::PreviewResult& result);
  void showLines(const QString& file, const QString& note);
  void listChanges();
  void addChanges(const std::vector<preview::ChangedRange>& ranges);
  void endChanges(const preview::ChangeScanEnd& end);
  void jumpToChange(int row);

  QLabel* lblPreviewFile = nullptr;
  QLabel* lblPreviewNote = nullptr;
  QStackedWidget* stkPreview = nullptr;
  QWidget* emptyPage_ = nullptr;
  ImageView* imgPreview = nullptr;
  QSplitter* bytesPage_ = nullptr;
  HexView* hexPreview = nullptr;
  QLabel* lblChanges = nullptr;
  QListWidget* lstChanges = nullptr;
  QTimer* redecode_ = nullptr;

  std::uint64_t generation_ = 0;
  std::string target_;  // of the newest refresh
  std::string copy_;    // its working copy, or empty when none was taken for it
  preview::PreviewResult shown_;
  std::unique_ptr<preview::ChangeScan> scan_;
};
