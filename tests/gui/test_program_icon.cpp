// The windows' icon: a copy run from its build shows the built-in picture whatever the icon theme
// holds; an installed copy takes the theme's icon of the program's id, and the built-in picture
// where the theme has none.

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include "ui/program_icon.h"

namespace {

QImage Argb(const QImage& image) { return image.convertToFormat(QImage::Format_ARGB32); }

QImage IconPicture() { return Argb(ui::ProgramIcon().pixmap(32, 32).toImage()); }

QImage BuiltIn() { return Argb(ui::ProgramPixmap().toImage()); }

// A picture unlike the built-in one, as a theme's icon of the program would be.
QImage ThemePicture() {
  QImage picture(32, 32, QImage::Format_ARGB32);
  picture.fill(QColor(0, 0, 255));
  return picture;
}

}  // namespace

class TestProgramIcon : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanup() { ui::SetProgramIconFromTheme(false); }

  void buildShowsTheBuiltInPictureOverTheThemes();
  void installedCopyTakesTheThemesIcon();
  void installedCopyShowsTheBuiltInPictureWhereTheThemeHasNone();

 private:
  // Icon themes in a folder of their own: "with" holds the program's icon, "without" does not.
  QTemporaryDir themes_;
};

void TestProgramIcon::initTestCase() {
  QVERIFY(themes_.isValid());
  const QString index = QStringLiteral(
      "[Icon Theme]\nName=%1\nDirectories=32x32/apps\n\n[32x32/apps]\nSize=32\nType=Fixed\n");
  for (const QString name : {"with", "without"}) {
    QDir theme(themes_.filePath(name));
    QVERIFY(theme.mkpath("32x32/apps"));
    QFile file(theme.filePath("index.theme"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.write(index.arg(name).toUtf8()) > 0);
  }
  QVERIFY(ThemePicture().save(themes_.filePath("with/32x32/apps/" QUARNEL_APP_ID ".png")));
  QIcon::setThemeSearchPaths({themes_.path()});
  QVERIFY(BuiltIn() != ThemePicture());
}

void TestProgramIcon::buildShowsTheBuiltInPictureOverTheThemes() {
  QIcon::setThemeName("with");
  QCOMPARE(IconPicture(), BuiltIn());
}

void TestProgramIcon::installedCopyTakesTheThemesIcon() {
  QIcon::setThemeName("with");
  ui::SetProgramIconFromTheme(true);
  QCOMPARE(IconPicture(), ThemePicture());
}

void TestProgramIcon::installedCopyShowsTheBuiltInPictureWhereTheThemeHasNone() {
  QIcon::setThemeName("without");
  ui::SetProgramIconFromTheme(true);
  QCOMPARE(IconPicture(), BuiltIn());
}

QTEST_MAIN(TestProgramIcon)
#include "test_program_icon.moc"
