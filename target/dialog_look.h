#pragma once
// The frame and face shared by the open-file and save dialogs: a fixed single border with only a
// close box, the grey face, Arial 8.25 and the program icon.

#include <QDialog>

#include "help/program_icon.h"
#include "mainwin/look.h"

namespace target {

inline void SetUpFileDialog(QDialog* dialog, const char* caption, int widthTwips, int heightTwips) {
  dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  dialog->setWindowTitle(QString::fromLatin1(caption));
  dialog->setWindowIcon(ProgramIcon());
  dialog->setFont(look::Arial());
  look::GreyFace(dialog);
  dialog->setFixedSize(look::Twips(widthTwips), look::Twips(heightTwips));
  // The close box discards the dialog; the next opening creates it afresh.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
}

}  // namespace target
