/*
 * Filters the events of the whole application for as long as the object lives. An event passes
 * when it is no input, or when its window was let in by allow() or is the active modal one and was
 * not modal at the start. Close requests stopped here are remembered, and the destructor sends
 * them again.
 */
#include "ui/InputBlocker.h"

#include <QApplication>
#include <QEvent>

namespace {

bool IsInput(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::NativeGesture:
    case QEvent::Gesture:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
    case QEvent::HoverLeave:
    case QEvent::ToolTip:
    case QEvent::WhatsThis:
    case QEvent::Close: return true;
    default: return false;
  }
}

// The widget an event is for: the receiver, or for a shortcut or action the widget it belongs to.
QWidget* WidgetOf(QObject* receiver) {
  // A shortcut or action object is no widget, so the walk goes up its parents to the first one
  // that is. Without one the result is null, and eventFilter swallows the input.
  for (QObject* object = receiver; object != nullptr; object = object->parent()) {
    if (object->isWidgetType()) return static_cast<QWidget*>(object);
  }
  return nullptr;
}

}  // namespace

InputBlocker::InputBlocker() {
  // Modal windows already up are noted, since takesInput would otherwise take one for a box opened
  // during the work.
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window->isModal() && window->isVisible()) modalBefore_.append(window);
  }
  qApp->installEventFilter(this);
}

InputBlocker::~InputBlocker() {
  qApp->removeEventFilter(this);
  for (const QPointer<QWidget>& window : closeLater_) {
    // Queued, so that the close runs from the event loop after this filter is gone. The pointer is
    // null for a window destroyed meanwhile.
    if (window) QMetaObject::invokeMethod(window, &QWidget::close, Qt::QueuedConnection);
  }
}

void InputBlocker::allow(QWidget* window) { allowed_.append(window); }

bool InputBlocker::takesInput(const QWidget* window) const {
  for (const QPointer<QWidget>& allowed : allowed_) {
    if (allowed == window) return true;
  }
  const QWidget* modal = QApplication::activeModalWidget();
  return modal == window && !modalBefore_.contains(modal);
}

bool InputBlocker::eventFilter(QObject* receiver, QEvent* event) {
  // The window system's own windows hand their events on to the widgets, which are judged there.
  if (!IsInput(event->type()) || receiver->isWindowType()) return false;
  QWidget* widget = WidgetOf(receiver);
  if (widget != nullptr && takesInput(widget->window())) return false;
  if (widget != nullptr && event->type() == QEvent::Close) {
    // A close event starts out accepted, and close() would then hide the window although the
    // filter swallowed the event.
    event->ignore();
    if (!closeLater_.contains(widget)) closeLater_.append(widget);
  }
  return true;
}
