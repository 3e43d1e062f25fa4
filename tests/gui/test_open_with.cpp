// Opening the target elsewhere and the other ways in, apart from the main window: a chosen
// program started with the path as its one argument, the default application, programs that
// cannot be started, the remembered choice and its window, the recent targets, the command line
// and what a drop carries.

#include <QCommandLineParser>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include "opening/FileDropFilter.h"
#include "opening/command_line.h"
#include "opening/frmOpenWith.h"
#include "opening/open_with.h"
#include "opening/recent_files.h"
#include "tests/gui/gui_test_support.h"

namespace {

QString Touch(const QString& path, const QByteArray& bytes = "x") {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
    qFatal("cannot write %s", qPrintable(path));
  return QDir::toNativeSeparators(path);
}

// Takes the URLs the desktop is asked to open.
class UrlCatcher final : public QObject {
  Q_OBJECT

 public:
  UrlCatcher() { QDesktopServices::setUrlHandler("file", this, "open"); }
  ~UrlCatcher() override { QDesktopServices::unsetUrlHandler("file"); }
  QList<QUrl> opened;

 public slots:
  void open(const QUrl& url) { opened << url; }
};

}  // namespace

class TestOpenWith : public QObject {
  Q_OBJECT

 private slots:
  void init() { FreshSettings(); }

  void startsTheChosenProgramWithThePath_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "game.bin";
    QTest::newRow("blanks") << "my game (1).bin";
    QTest::newRow("what a shell would read") << "it's; $HOME `id` & \"x\" | y.bin";
  }

  // The path reaches the program as it is: no shell splits or expands it.
  void startsTheChosenProgramWithThePath() {
    QFETCH(QString, name);
    QTemporaryDir dir;
    const QString target = Touch(dir.filePath(name));
    const QString record = dir.filePath("argument.txt");
    const QString program = WriteArgumentRecorder(dir.path(), record);
    QCOMPARE(opening::OpenWith({false, program}, target.toStdString()), std::string());
    QTRY_VERIFY(QFile::exists(record));
    QCOMPARE(QString::fromUtf8(ReadFile(record)), target);
  }

  // A bare name is found on the PATH.
  void findsABareNameOnThePath() {
    QTemporaryDir dir;
    const QString record = dir.filePath("argument.txt");
    const QString program = WriteArgumentRecorder(dir.path(), record);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QDir::toNativeSeparators(dir.path()).toLocal8Bit() + ":" + path);
    const QString target = Touch(dir.filePath("game.bin"));
    const std::string error =
        opening::OpenWith({false, QFileInfo(program).fileName()}, target.toStdString());
    qputenv("PATH", path);
    QCOMPARE(error, std::string());
    QTRY_VERIFY(QFile::exists(record));
    QCOMPARE(QString::fromUtf8(ReadFile(record)), target);
  }

  void theDefaultApplicationGetsTheFile() {
    QTemporaryDir dir;
    const QString target = Touch(dir.filePath("game.bin"));
    UrlCatcher desktop;
    QCOMPARE(opening::OpenWith({true, "ignored"}, target.toStdString()), std::string());
    QCOMPARE(desktop.opened, QList<QUrl>{QUrl::fromLocalFile(target)});
  }

  void aProgramThatCannotStart_data() {
    QTest::addColumn<QString>("program");  // a name in the test's folder
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << "no-such-program"
                             << "there is no such program.";
    QTest::newRow("a folder") << "folder"
                              << "it is a folder, not a program.";
    QTest::newRow("not executable") << "plain.txt"
                                    << "it is not marked as a program that can be run.";
    // The system's own reason, in Qt's words around it.
    QTest::newRow("executable, not a program") << "garbage.exe"
                                               << "*Exec format error.";
  }

  void aProgramThatCannotStart() {
    QFETCH(QString, program);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("folder"));
    Touch(dir.filePath("plain.txt"), "just text");
    Touch(dir.filePath("garbage.exe"), QByteArray("\x01\x02\x03\x04 not a program"));
    QFile(dir.filePath("garbage.exe")).setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    const QString target = Touch(dir.filePath("game.bin"));
    const QString named = QDir::toNativeSeparators(dir.filePath(program));
    const QString error =
        QString::fromStdString(opening::OpenWith({false, named}, target.toStdString()));
    const QString start =
        QStringLiteral("Could not start the program %1 to open %2:\r\n").arg(named, target);
    const QString untouched = QStringLiteral("\r\nThe file itself was not touched.");
    QVERIFY2(error.startsWith(start) && error.endsWith(untouched), qPrintable(error));
    const QString why = error.mid(start.size(), error.size() - start.size() - untouched.size());
    if (reason.startsWith('*')) {
      QVERIFY2(why.endsWith(reason.mid(1)), qPrintable(error));
    } else {
      QCOMPARE(why, reason);
    }
  }

  void noProgramNamed() {
    QCOMPARE(opening::OpenWith({false, "  "}, "/games/game.bin"),
             std::string("No program was chosen to open /games/game.bin with.\r\n"
                         "The file itself was not touched."));
  }

  // --- The remembered choice ------------------------------------------------------------------

  void theChoiceIsRemembered_data() {
    QTest::addColumn<bool>("defaultApplication");
    QTest::addColumn<QString>("program");
    QTest::newRow("a program") << false << "/opt/emulator/run";
    QTest::newRow("the default application") << true << "/opt/emulator/run";
  }

  void theChoiceIsRemembered() {
    QFETCH(bool, defaultApplication);
    QFETCH(QString, program);
    QCOMPARE(opening::RememberedChoice(), (opening::OpenWithChoice{true, {}}));
    opening::RememberChoice({defaultApplication, program});
    QCOMPARE(opening::RememberedChoice(), (opening::OpenWithChoice{defaultApplication, program}));
    QVERIFY(!opening::OpensAfterErode());
    opening::SetOpensAfterErode(true);
    QVERIFY(opening::OpensAfterErode());
  }

  // The window starts from the remembered choice; typing a program chooses it, and Open is only
  // there once one is named.
  void theWindow() {
    frmOpenWith window("/games/game.bin", {true, "/opt/emulator/run"});
    window.show();
    auto* program = Find<QLineEdit>(window, "txtProgram");
    auto* open = Find<QPushButton>(window, "cmdOpen");
    QVERIFY(Find<QRadioButton>(window, "optDefaultApp")->isChecked());
    QCOMPARE(program->text(), QDir::toNativeSeparators("/opt/emulator/run"));
    QCOMPARE(window.choice(),
             (opening::OpenWithChoice{true, QDir::toNativeSeparators("/opt/emulator/run")}));
    QVERIFY(open->isEnabled());

    program->clear();
    QTest::keyClicks(program, "viewer");
    QVERIFY(Find<QRadioButton>(window, "optProgram")->isChecked());
    QCOMPARE(window.choice(), (opening::OpenWithChoice{false, "viewer"}));
    program->clear();
    QVERIFY(!open->isEnabled());
    Find<QRadioButton>(window, "optDefaultApp")->click();
    QVERIFY(open->isEnabled());
    Click(window, "cmdOpen");
    QCOMPARE(window.result(), int(QDialog::Accepted));
  }

  // --- Recent targets -------------------------------------------------------------------------

  void recentFiles() {
    QTemporaryDir dir;
    QCOMPARE(opening::RecentFiles(), QStringList());
    QStringList added;
    for (int i = 0; i < 12; ++i) {
      added.prepend(QDir::toNativeSeparators(dir.filePath(QStringLiteral("file%1.bin").arg(i))));
      opening::AddRecentFile(added.first());
    }
    QCOMPARE(opening::RecentFiles(), added.mid(0, opening::kMaxRecentFiles));
    // Loaded again, by another name for the same file: first, and only once.
    const QString again = dir.path() + "/sub/../file5.bin";
    opening::AddRecentFile(again);
    QStringList expected = added.mid(0, opening::kMaxRecentFiles);
    expected.removeAll(QDir::toNativeSeparators(dir.filePath("file5.bin")));
    expected.prepend(again);
    QCOMPARE(opening::RecentFiles(), expected);
  }

  // --- The command line -----------------------------------------------------------------------

  void commandLine_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("target");
    const QString here = QDir::currentPath();
    QTest::newRow("none") << QStringList{"quarnel"} << QString();
    QTest::newRow("absolute") << QStringList{"quarnel", "/games/game.bin"}
                              << QDir::toNativeSeparators("/games/game.bin");
    QTest::newRow("relative") << QStringList{"quarnel", "roms/game.bin"}
                              << QDir::toNativeSeparators(here + "/roms/game.bin");
    QTest::newRow("after --, a name like an option")
        << QStringList{"quarnel", "--", "-game.bin"}
        << QDir::toNativeSeparators(here + "/-game.bin");
    QTest::newRow("the first of two")
        << QStringList{"quarnel", "/a.bin", "/b.bin"} << QDir::toNativeSeparators("/a.bin");
  }

  void commandLine() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, target);
    QCommandLineParser parser;
    opening::DescribeCommandLine(parser);
    QVERIFY(parser.parse(arguments));
    QCOMPARE(opening::CommandLineTarget(parser), target);
  }

  // --- What a drop carries --------------------------------------------------------------------

  void droppedFile_data() {
    QTest::addColumn<QList<QUrl>>("urls");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("file");
    QTest::newRow("one file") << QList<QUrl>{QUrl::fromLocalFile("/games/a b.bin")} << QString()
                              << QDir::toNativeSeparators("/games/a b.bin");
    QTest::newRow("two files") << QList<QUrl>{QUrl::fromLocalFile("/a.bin"),
                                              QUrl::fromLocalFile("/b.bin")}
                               << QString() << QString();
    QTest::newRow("a web address")
        << QList<QUrl>{QUrl("https://example.org/a.bin")} << QString() << QString();
    QTest::newRow("text") << QList<QUrl>{} << "/games/a.bin" << QString();
  }

  void droppedFile() {
    QFETCH(QList<QUrl>, urls);
    QFETCH(QString, text);
    QFETCH(QString, file);
    QMimeData data;
    if (!urls.isEmpty()) data.setUrls(urls);
    if (!text.isEmpty()) data.setText(text);
    QCOMPARE(opening::DroppedFile(&data), file);
    QCOMPARE(opening::DroppedFile(nullptr), QString());
  }
};

QTEST_MAIN(TestOpenWith)
#include "test_open_with.moc"
