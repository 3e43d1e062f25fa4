#pragma once
// The frame and face shared by the open-file and save dialogs: a fixed single border with only a
// close box, the grey face, Arial 8.25 and the program icon.

class QDialog;

namespace ui {

// The close box discards the dialog; the next opening creates it afresh.
void SetUpFileDialog(QDialog* dialog, const char* caption, int widthTwips, int heightTwips);

}  // namespace ui
