#pragma once
// While work runs off the UI thread, the windows keep painting but take no input: every click,
// key, wheel turn, hover and close request aimed at them is swallowed. Without greying anything,
// so they look as they did. Boxes that open during the work (modal over everything else) and
// windows let in by allow() take input as usual. A window closed meanwhile is closed once the
// work is over, as if the request had waited for it.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

class InputBlocker final : public QObject {
 public:
  // Starts swallowing, for every window open now.
  InputBlocker();
  // Stops, and closes the windows whose close it held back.
  ~InputBlocker() override;
  InputBlocker(const InputBlocker&) = delete;
  InputBlocker& operator=(const InputBlocker&) = delete;

  void allow(QWidget* window);

 protected:
  bool eventFilter(QObject* receiver, QEvent* event) override;

 private:
  [[nodiscard]] bool takesInput(const QWidget* window) const;

  QList<QPointer<QWidget>> modalBefore_;  // modal when the work began: blocked like the rest
  QList<QPointer<QWidget>> allowed_;
  QList<QPointer<QWidget>> closeLater_;
};
