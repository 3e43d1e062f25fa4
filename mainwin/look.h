#pragma once
// The look every window shares: geometry in twips, the grey face, white-on-black boxes, the fonts.

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QPalette>
#include <QRect>
#include <QString>
#include <QWidget>

namespace look {

// 15 twips make one pixel at 96 dpi; Qt scales logical pixels for other densities.
inline int Twips(int twips) { return (twips + 7) / 15; }
inline QRect TwipsRect(int left, int top, int width, int height) {
  return QRect(Twips(left), Twips(top), Twips(width), Twips(height));
}
inline void PlaceTwips(QWidget* w, int left, int top, int width, int height) {
  w->setGeometry(TwipsRect(left, top, width, height));
}

inline const QColor kFaceGrey(212, 208, 199);

inline QFont Font(const QString& family, double points, bool bold = false, bool italic = false) {
  QFont f(family);
  f.setPointSizeF(points);
  f.setBold(bold);
  f.setItalic(italic);
  return f;
}
inline QFont Arial(double points = 8.25, bool bold = false) { return Font("Arial", points, bold); }

// Grey background (window, frame, check box, option button, label) and grey button face.
inline void GreyFace(QWidget* w) {
  QPalette p = w->palette();
  p.setColor(QPalette::Window, kFaceGrey);
  p.setColor(QPalette::Button, kFaceGrey);
  w->setPalette(p);
  w->setAutoFillBackground(true);
}

// White text on black: every text box and list box.
inline void WhiteOnBlack(QWidget* w) {
  QPalette p = w->palette();
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    p.setColor(group, QPalette::Base, Qt::black);
    p.setColor(group, QPalette::Text, Qt::white);
  }
  w->setPalette(p);
}

// A tool window shows no icon: a blank one, since a window without an icon of its own takes its
// owner's.
inline void NoIcon(QWidget* w) {
  QPixmap blank(16, 16);
  blank.fill(Qt::transparent);
  w->setWindowIcon(QIcon(blank));
}

inline void TextColour(QWidget* w, const QColor& colour) {
  QPalette p = w->palette();
  p.setColor(QPalette::WindowText, colour);
  p.setColor(QPalette::ButtonText, colour);
  w->setPalette(p);
}

// The grey face and the usual font for the whole program, so that message boxes and dialogs that
// set no palette or font of their own share the look.
inline void ApplyProgramLook() {
  QPalette p = QApplication::palette();
  p.setColor(QPalette::Window, kFaceGrey);
  p.setColor(QPalette::Button, kFaceGrey);
  QApplication::setPalette(p);
  QApplication::setFont(Arial());
}

}  // namespace look
