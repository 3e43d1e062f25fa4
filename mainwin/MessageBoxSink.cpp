#include "mainwin/MessageBoxSink.h"

#include <QApplication>
#include <QMessageBox>

void MessageBoxSink::ShowMessage(Quarnel32::MessageIcon icon, const std::string& title,
                                 const std::string& text) {
  const QMessageBox::Icon shown =
      icon == Quarnel32::MessageIcon::Error ? QMessageBox::Critical : QMessageBox::Information;
  // The engine joins lines with CR LF; a label breaks lines at LF alone.
  QString body = QString::fromStdString(text);
  body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  QMessageBox box(shown, QString::fromStdString(title), body, QMessageBox::Ok,
                  QApplication::activeWindow());
  box.setTextFormat(Qt::PlainText);
  box.exec();
}
