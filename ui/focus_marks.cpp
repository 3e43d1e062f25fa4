/*
 * Draws focus marks with the control's own style, through an event filter on the control. A
 * FocusMark is a child of its control and so is destroyed with it; it holds the paint function
 * that suits that control.
 */
#include "ui/focus_marks.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <QStyleOptionFrame>

namespace ui {
namespace {

void PaintFrameMark(QWidget* box) {
  QStyleOptionFrame option;
  option.initFrom(box);
  option.state |= QStyle::State_HasFocus;
  // initFrom does not fill in lineWidth, which would stay 0.
  option.lineWidth = box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box);
  QPainter painter(box);
  box->style()->drawPrimitive(QStyle::PE_FrameLineEdit, &option, &painter, box);
}

void PaintInsideMark(QPushButton* button) {
  QStyleOptionButton face;
  face.initFrom(button);
  QStyleOptionFocusRect option;
  option.initFrom(button);
  option.rect = button->style()->subElementRect(QStyle::SE_PushButtonFocusRect, &face, button);
  option.backgroundColor = button->palette().color(QPalette::Button);
  QPainter painter(button);
  button->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, button);
}

// Draws a mark over what the control itself paints, while it has the focus.
class FocusMark final : public QObject {
 public:
  using Paint = void (*)(QWidget*);

  FocusMark(QWidget* control, Paint paint) : QObject(control), paint_(paint) {
    control->installEventFilter(this);
  }

 protected:
  // Calls the control's event() directly, as sending the event again would come back to this
  // filter. The call goes through QObject, where event() is public; QWidget makes it protected.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Paint) return false;
    auto* control = static_cast<QWidget*>(watched);
    // The control paints itself first, then the mark goes on top.
    static_cast<QObject*>(control)->event(event);
    if (control->hasFocus()) paint_(control);
    // The painting is done; false would have the control paint itself again, over the mark.
    return true;
  }

 private:
  Paint paint_;
};

}  // namespace

void MarkFocusOnFrame(QAbstractScrollArea* box) { new FocusMark(box, PaintFrameMark); }

void MarkFocusInside(QPushButton* button) {
  new FocusMark(button,
                [](QWidget* control) { PaintInsideMark(static_cast<QPushButton*>(control)); });
}

}  // namespace ui
