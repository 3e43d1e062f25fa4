#include "help/frmAbout.h"

#include <QPlainTextEdit>
#include <QTextOption>

#include "ui/boxes.h"
#include "ui/colours.h"
#include "ui/fonts.h"
#include "ui/program_icon.h"
#include "ui/twips.h"
#include "ui/window_flags.h"

namespace {

const QString kCrLf = QStringLiteral("\r\n");

const char* const kDescription =
    "Quarnel is a simple program I created that corrupts files.  The results of this tool can be "
    "quite interesting, depending upon what type of file you use it on.  Beware, it does NOT back "
    "up your files!";
const char* const kCredit = "Quarnel v.3 by the Quarnel developers";
const char* const kIdea =
    "The idea came from the Quarnel developers' wish to see what broken files look like.";
const char* const kRights = "Quarnel v.3 (c) 2026 the Quarnel developers";

}  // namespace

frmAbout::frmAbout(QWidget* owner) : QWidget(owner, ui::kFixedWindowFlags) {
  setObjectName("frmAbout");
  setWindowTitle("About");
  setWindowIcon(ui::ProgramIcon());
  setFont(ui::Font("MS Sans Serif", 8.25));
  ui::GreyFace(this);
  setFixedSize(ui::Twips(4680), ui::Twips(3465));
  createControls();
  LoadStep();
}

void frmAbout::createControls() {
  txtAbout = new QPlainTextEdit(this);
  txtAbout->setObjectName("txtAbout");
  txtAbout->setPlainText(QStringLiteral("Quarnel v.3\r\n"));
  txtAbout->setReadOnly(true);
  txtAbout->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  txtAbout->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  txtAbout->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  txtAbout->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  QTextOption centred = txtAbout->document()->defaultTextOption();
  centred.setAlignment(Qt::AlignHCenter);
  txtAbout->document()->setDefaultTextOption(centred);
  ui::WhiteOnBlack(txtAbout);
  // 15 twips wider and higher than the client area, so no edge of the box shows on the right or
  // below.
  ui::PlaceTwips(txtAbout, 0, 0, 4695, 3480);
}

// The initial text ends with a line break, which closes line 3. The box hands its line breaks
// back as LF; they are put back as CR LF so the whole text is joined one way.
void frmAbout::LoadStep() {
  QString initial = txtAbout->toPlainText();
  initial.replace(QChar('\n'), kCrLf);
  txtAbout->setPlainText(kCrLf + kCrLf + initial + kCrLf + kCrLf + QLatin1String(kDescription) +
                         kCrLf + kCrLf + QLatin1String(kCredit) + kCrLf + kCrLf +
                         QLatin1String(kIdea) + kCrLf + kCrLf + QLatin1String(kRights));
}
