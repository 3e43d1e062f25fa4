/*
 * Gives boxes their colours by editing a copy of their own palette, so its other roles stay;
 * TextBox applies this to each line edit it makes.
 */
#include "ui/boxes.h"

#include <QLineEdit>
#include <QPalette>
#include <QString>
#include <QWidget>

#include <climits>

namespace ui {

void WhiteOnBlack(QWidget* box) {
  QPalette p = box->palette();
  // Set for each group, so the colours hold in an inactive window or a disabled box.
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    p.setColor(group, QPalette::Base, Qt::black);
    p.setColor(group, QPalette::Text, Qt::white);
  }
  box->setPalette(p);
}

QLineEdit* TextBox(QWidget* parent, const QString& name, const QString& text) {
  // A non-null parent deletes the box.
  auto* box = new QLineEdit(text, parent);
  box->setObjectName(name);
  // Qt's default would cut a text at 32,767 characters.
  box->setMaxLength(INT_MAX);
  WhiteOnBlack(box);
  return box;
}

}  // namespace ui
