#include "preview/frmPreview.h"

#include <QFutureWatcher>
#include <QLabel>
#include <QListWidget>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent>

#include "engine/quarnel32.h"
#include "preview/ChangeScan.h"
#include "preview/HexView.h"
#include "preview/ImageView.h"
#include "targetfile/target_file.h"
#include "ui/boxes.h"
#include "ui/colours.h"
#include "ui/fonts.h"
#include "ui/program_icon.h"

namespace {

using preview::ChangedRange;
using preview::ChangeScanEnd;
using preview::PreviewResult;

const QColor kNoteColour(255, 0, 0);
constexpr int kRedecodeDelayMs = 200;

// The working copy to compare the target with: only one taken when this target was loaded.
std::string WorkingCopyOf(const std::string& target) {
  const Quarnel32::TakenCopy& taken = Quarnel32::State().workingCopy;
  if (!taken.taken || taken.targetPath != target || taken.copyPath != targetfile::WorkingCopyPath())
    return {};
  return taken.copyPath;
}

QString FileName(const std::string& path) {
  return QString::fromStdString(Quarnel32::FileNameFromPath(path));
}

QString Bytes(std::uint64_t count) {
  return count == 1 ? QStringLiteral("1 byte") : QStringLiteral("%1 bytes").arg(count);
}

QString RangeText(const ChangedRange& range, int digits) {
  const QString first = QString::fromStdString(preview::HexText(range.first, digits));
  if (range.first == range.last) return QStringLiteral("%1  1 byte").arg(first);
  return QStringLiteral("%1-%2  %3")
      .arg(first, QString::fromStdString(preview::HexText(range.last, digits)),
           Bytes(range.Length()));
}

QString Ranges(std::size_t count) {
  return count == 1 ? QStringLiteral("1 changed range")
                    : QStringLiteral("%1 changed ranges").arg(count);
}

}  // namespace

frmPreview::frmPreview(QWidget* owner) : QWidget(owner, Qt::Window) {
  setObjectName("frmPreview");
  setWindowTitle("Preview");
  setWindowIcon(ui::ProgramIcon());
  setFont(ui::Arial());
  ui::GreyFace(this);
  createControls();
  resize(800, 480);
  redecode_ = new QTimer(this);
  redecode_->setSingleShot(true);
  redecode_->setInterval(kRedecodeDelayMs);
  connect(redecode_, &QTimer::timeout, this, &frmPreview::refresh);
}

frmPreview::~frmPreview() = default;

void frmPreview::createControls() {
  lblPreviewFile = new QLabel(this);
  lblPreviewFile->setObjectName("lblPreviewFile");
  lblPreviewFile->setFont(ui::Arial(8.25, true));
  lblPreviewNote = new QLabel(this);
  lblPreviewNote->setObjectName("lblPreviewNote");
  lblPreviewNote->setWordWrap(true);
  ui::TextColour(lblPreviewNote, kNoteColour);
  lblPreviewNote->hide();

  stkPreview = new QStackedWidget(this);
  stkPreview->setObjectName("stkPreview");
  emptyPage_ = new QWidget(stkPreview);
  imgPreview = new ImageView(stkPreview);
  bytesPage_ = new QSplitter(Qt::Horizontal, stkPreview);
  bytesPage_->setObjectName("splPreview");
  hexPreview = new HexView(bytesPage_);
  auto* changes = new QWidget(bytesPage_);
  bytesPage_->addWidget(hexPreview);
  bytesPage_->addWidget(changes);
  lblChanges = new QLabel(changes);
  lblChanges->setObjectName("lblChanges");
  lblChanges->setWordWrap(true);
  lstChanges = new QListWidget(changes);
  lstChanges->setObjectName("lstChanges");
  lstChanges->setToolTip("Offsets count from 0; the main window's positions count from 1.");
  ui::WhiteOnBlack(lstChanges);
  auto* changesLayout = new QVBoxLayout(changes);
  changesLayout->setContentsMargins(0, 0, 0, 0);
  changesLayout->addWidget(lblChanges);
  changesLayout->addWidget(lstChanges, 1);
  // The rows have a width of their own; room beyond it goes to the list.
  bytesPage_->setStretchFactor(0, 0);
  bytesPage_->setStretchFactor(1, 1);
  bytesPage_->setCollapsible(0, false);
  for (QWidget* page :
       {emptyPage_, static_cast<QWidget*>(imgPreview), static_cast<QWidget*>(bytesPage_)})
    stkPreview->addWidget(page);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblPreviewFile);
  layout->addWidget(lblPreviewNote);
  layout->addWidget(stkPreview, 1);
  connect(lstChanges, &QListWidget::currentRowChanged, this, &frmPreview::jumpToChange);
}

void frmPreview::refresh() {
  const std::uint64_t generation = ++generation_;
  redecode_->stop();
  scan_.reset();
  target_ = Quarnel32::State().targetPath;
  copy_ = WorkingCopyOf(target_);
  if (target_.empty()) {
    shown_ = {};
    hexPreview->clear();
    stkPreview->setCurrentWidget(emptyPage_);
    showLines(QStringLiteral("No file is loaded: load one to see it here."), {});
    emit refreshed();
    return;
  }
  auto* watcher = new QFutureWatcher<PreviewResult>(this);
  connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
    watcher->deleteLater();
    if (generation != generation_) {
      emit staleResultDropped();
      return;
    }
    showResult(watcher->result());
  });
  watcher->setFuture(
      QtConcurrent::run(preview::DecodePreview, preview::PreviewRequest{target_, imageBound()}));
}

// The picture fits the space the pages have, in the screen's own pixels.
QSize frmPreview::imageBound() const {
  const qreal ratio = devicePixelRatioF();
  return {static_cast<int>(stkPreview->width() * ratio),
          static_cast<int>(stkPreview->height() * ratio)};
}

void frmPreview::showResult(const PreviewResult& result) {
  shown_ = result;
  const QString name = FileName(target_);
  switch (result.kind) {
    case PreviewResult::Kind::Image:
      imgPreview->setImage(result.image);
      stkPreview->setCurrentWidget(imgPreview);
      showLines(QStringLiteral("%1: %2 image, %3 x %4, %5")
                    .arg(name, result.format)
                    .arg(result.imageSize.width())
                    .arg(result.imageSize.height())
                    .arg(Bytes(result.size)),
                result.note);
      break;
    case PreviewResult::Kind::Bytes:
      imgPreview->setImage({});
      hexPreview->showFile(target_, result.size, copy_);
      stkPreview->setCurrentWidget(bytesPage_);
      showLines(QStringLiteral("%1: %2").arg(name, Bytes(result.size)), result.note);
      listChanges();
      break;
    case PreviewResult::Kind::Unreadable:
      imgPreview->setImage({});
      hexPreview->clear();
      stkPreview->setCurrentWidget(emptyPage_);
      showLines(QStringLiteral("%1 cannot be shown.").arg(name), result.error);
      break;
  }
  emit refreshed();
}

void frmPreview::showLines(const QString& file, const QString& note) {
  lblPreviewFile->setText(file);
  lblPreviewNote->setText(note);
  lblPreviewNote->setVisible(!note.isEmpty());
}

void frmPreview::listChanges() {
  lstChanges->clear();
  if (copy_.empty()) {
    lblChanges->setText("No working copy was taken of this file, so no byte is marked as changed.");
    emit changesListed();
    return;
  }
  lblChanges->setText("Looking for changed bytes...");
  scan_ = std::make_unique<preview::ChangeScan>(target_, copy_);
  connect(scan_.get(), &preview::ChangeScan::found, this, &frmPreview::addChanges);
  connect(scan_.get(), &preview::ChangeScan::progressed, this, [this](int steps) {
    lblChanges->setText(QStringLiteral("Looking for changed bytes... %1%, %2 so far")
                            .arg(steps / (preview::ChangeScan::kProgressSteps / 100))
                            .arg(Ranges(static_cast<std::size_t>(lstChanges->count()))));
  });
  connect(scan_.get(), &preview::ChangeScan::ended, this, &frmPreview::endChanges);
}

void frmPreview::addChanges(const std::vector<ChangedRange>& ranges) {
  const int digits = preview::OffsetDigits(shown_.size);
  for (const ChangedRange& range : ranges) {
    auto* item = new QListWidgetItem(RangeText(range, digits), lstChanges);
    item->setData(Qt::UserRole, QVariant::fromValue<qulonglong>(range.first));
    item->setData(Qt::UserRole + 1, QVariant::fromValue<qulonglong>(range.last));
  }
}

void frmPreview::endChanges(const ChangeScanEnd& end) {
  const auto count = static_cast<std::size_t>(lstChanges->count());
  switch (end.how) {
    case ChangeScanEnd::How::Failed:
      lblChanges->setText(QStringLiteral("The changed bytes could not all be looked for: %1.")
                              .arg(QString::fromStdString(end.error)));
      break;
    case ChangeScanEnd::How::Stopped: return;  // a newer refresh took over
    case ChangeScanEnd::How::Done:
      if (count == 0) {
        lblChanges->setText("No byte differs from the working copy.");
      } else if (end.capped) {
        lblChanges->setText(QStringLiteral("More than %1; the first are listed, %2.")
                                .arg(Ranges(count), Bytes(end.changedBytes)));
      } else {
        lblChanges->setText(QStringLiteral("%1, %2.").arg(Ranges(count), Bytes(end.changedBytes)));
      }
      break;
  }
  emit changesListed();
}

void frmPreview::jumpToChange(int row) {
  const QListWidgetItem* item = lstChanges->item(row);
  if (item == nullptr) return;
  hexPreview->jumpTo(
      {item->data(Qt::UserRole).toULongLong(), item->data(Qt::UserRole + 1).toULongLong()});
}

// A picture decoded smaller than it is gets decoded again when the window has grown past it.
void frmPreview::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (shown_.kind != PreviewResult::Kind::Image || !shown_.reduced) return;
  const QSize fits = shown_.imageSize.scaled(imageBound(), Qt::KeepAspectRatio);
  if (fits.width() > shown_.image.width() || fits.height() > shown_.image.height())
    redecode_->start();
}
