/*
 * Gives a dialog its flags, caption, icon, font, face and size in one call.
 */
#include "ui/file_dialog_frame.h"

#include <QDialog>
#include <QString>

#include "ui/colours.h"
#include "ui/fonts.h"
#include "ui/program_icon.h"
#include "ui/twips.h"
#include "ui/window_flags.h"

namespace ui {

void SetUpFileDialog(QDialog* dialog, const char* caption, int widthTwips, int heightTwips) {
  dialog->setWindowFlags(kFileDialogFlags);
  dialog->setWindowTitle(QString::fromLatin1(caption));
  dialog->setWindowIcon(ProgramIcon());
  dialog->setFont(Arial());
  GreyFace(dialog);
  dialog->setFixedSize(Twips(widthTwips), Twips(heightTwips));
  // Closing deletes the dialog, so a plain pointer to it must not be used afterwards.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
}

}  // namespace ui
