#pragma once
// Tells the windows when long work off the UI thread begins and ends (see busy_work.h), so that
// those showing what the work may change can hold their picture meanwhile, and when the work's
// progress window has opened, the work waiting until then.

#include <QObject>

class QProgressDialog;

class BusySignals final : public QObject {
  Q_OBJECT

 public:
  [[nodiscard]] static BusySignals& Instance();

 signals:
  void began();
  void ended();
  void progressOpened(QProgressDialog* window);

 private:
  BusySignals() = default;
};
