// The Tools menu of the main window: where it sits, the random seed and its dialog, the title while
// a seed is set, recipes saved and opened (through the file dialogs too), the handlers that opening
// runs, recipes that change nothing, and a seeded recipe that repeats its run.

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>

#include "engine/quarnel32.h"
#include "engine/random_source.h"
#include "mainwin/SeedDialog.h"
#include "mainwin/WindowSeed.h"
#include "mainwin/frmMain.h"
#include "mainwin/recipe_window.h"
#include "recipe/recipe.h"
#include "recipe/recipe_fields.h"
#include "recipe/recipe_file.h"
#include "recipe/recipe_json.h"
#include "tests/gui/gui_test_support.h"
#include "ui/twips.h"

namespace {

// Most tests build a Session, which gives them their own window, message recorder and temporary
// folder, and then act on controls looked up by object name. Recipes are mostly written to a file
// with saveRecipe and opened with OpenSettings, after which the tests look at the controls, the
// title, the recorded messages and the engine's shared State(). Reading the window back with
// current() and comparing through SameRecipe checks a whole recipe at once. Actions that block in
// a modal dialog go through WithModal, while SeedDialog is also tested alone with a fixed number
// generator.
QLineEdit* Box(QWidget& window, const char* name) { return Find<QLineEdit>(window, name); }
QAbstractButton* Button(QWidget& window, const char* name) {
  return Find<QAbstractButton>(window, name);
}

// A fresh process with the main window and a folder for targets and recipes.
struct Session {
  // Members are built in this order and destroyed in reverse, so the process state and the message
  // recorder are in place before the window is constructed and outlive it.
  FreshProcess process;
  MessageRecorder messages;
  frmMain window;
  QTemporaryDir files;

  // Native separators matter because the tests compare this very text with the path in the window
  // title and in error messages.
  QString path(const QString& name) const { return QDir::toNativeSeparators(files.filePath(name)); }
  // The QFile closes when the function returns, so the bytes are flushed before the caller hands
  // the path to the window.
  QString write(const QString& name, const QByteArray& bytes) {
    QFile file(path(name));
    // These helpers return a value, so QVERIFY, which returns nothing, cannot be used in them.
    // qFatal ends the whole test program instead of failing one test.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
      qFatal("cannot write %s", qPrintable(name));
    return path(name);
  }
  QString load(const QString& name, const QByteArray& bytes) {
    const QString target = write(name, bytes);
    if (!window.LoadTargetFile(target.toStdString())) qFatal("cannot load %s", qPrintable(name));
    return target;
  }
  QString saveRecipe(const recipe::Recipe& made, const QString& name = "r.json") {
    const std::string error = recipe::WriteRecipeFile(path(name).toStdString(), made);
    if (!error.empty()) qFatal("%s", error.c_str());
    return path(name);
  }
  // Reads the controls as they stand now and adds the seed, which is held by randomSeed() and
  // passed in separately.
  [[nodiscard]] recipe::Recipe current() {
    return RecipeFromWindow(window, window.randomSeed().Seed());
  }
};

// Runs action, which opens a modal dialog, and hands the dialog to use once it is up.
void WithModal(const std::function<void()>& action, const std::function<void(QWidget*)>& use) {
  // Stays false when action returns without having run an event loop, which is how a dialog that
  // never opened is noticed.
  bool used = false;
  // The timer must be queued before action is called, because action blocks until the dialog
  // closes. The dialog's own event loop is what fires it.
  QTimer::singleShot(0, [&] {
    QWidget* dialog = QApplication::activeModalWidget();
    QVERIFY(dialog != nullptr);
    used = true;
    use(dialog);
    // A failed check inside use returns early and can leave the dialog open. Closing it here lets
    // action return, so the test run does not hang.
    if (dialog->isVisible()) dialog->close();
  });
  action();
  QVERIFY(used);
}

// A recipe that differs from the initial settings everywhere a recipe can.
recipe::Recipe EverythingChanged() {
  recipe::Recipe made;
  Quarnel32::RunSettings& m = made.main;
  m.txtStart = "a0";
  m.txtEnd = "7D0";
  // The options of a group move in pairs here: the one that is on at the start goes off and
  // another goes on. A recipe with two options of a group on is refused.
  m.optSetPower = false;
  m.optRanPower = true;
  m.txtPower = "3";
  m.optAllBytes = false;
  m.optRange = true;
  m.txtSpecific = "9";
  m.txtRangeFrom = "10";
  m.txtRangeTo = "20";
  m.optSpecificByte = false;
  m.optDecrease = true;
  m.txtRVal = "-5";
  m.Text2 = "x";
  m.optByte = false;
  m.optLong = true;
  m.chkBackup = false;
  m.chkLog = false;
  made.slope = {"20", "40", false, true};
  // The repeated "1" checks that list entries are kept by position and not merged, and the last
  // entry is one letter, é, written as its two UTF-8 bytes.
  made.predefined = {"1", "", "1", "\xC3\xA9"};
  // The largest 32-bit seed, 2^32 - 1. The bad seed row further down adds one to it.
  made.seed = 4294967295u;
  return made;
}

// A separate source started from seed, whose State() is what the shared source must show right
// after that seed is set.
Quarnel32::RandomSource Seeded(std::uint32_t seed) { return Quarnel32::RandomSource(seed); }

}  // namespace

// Qt Test calls each private slot as a test. A slot whose name ends in _data is not a test itself
// but fills the table of rows for the slot of the same name, which then runs once per row.
class TestToolsMenu : public QObject {
  Q_OBJECT

 private slots:
  void toolsMenuSitsBetweenFileAndHelp() {
    Session s;
    const QList<QAction*> menus = s.window.menuBar()->actions();
    const auto at = [&](const char* name) {
      return menus.indexOf(Find<QMenu>(s.window, name)->menuAction());
    };
    // indexOf gives -1 for a menu that is not in the bar. With File known to be at 0 or later, the
    // two strict comparisons below also prove that Tools and Help are there.
    QVERIFY(at("mnuFile") >= 0);
    QVERIFY(at("mnuFile") < at("mnuTools"));
    QVERIFY(at("mnuTools") < at("mnuHelp"));
    QCOMPARE(Find<QMenu>(s.window, "mnuTools")->title(), QString("&Tools"));
    // Comparing the whole list fixes the order as well, and fails if a separator or another entry
    // is added.
    QCOMPARE(Find<QMenu>(s.window, "mnuTools")->actions(),
             (QList<QAction*>{Find<QAction>(s.window, "mnuTools_Seed"),
                              Find<QAction>(s.window, "mnuTools_SaveSettings"),
                              Find<QAction>(s.window, "mnuTools_OpenSettings")}));
    QCOMPARE(Find<QAction>(s.window, "mnuTools_Seed")->text(), QString("&Random Seed..."));
    QCOMPARE(Find<QAction>(s.window, "mnuTools_SaveSettings")->text(),
             QString("&Save Settings As..."));
    QCOMPARE(Find<QAction>(s.window, "mnuTools_OpenSettings")->text(),
             QString("&Open Settings..."));
    // The menu works before a file is loaded, as the others do.
    QVERIFY(Find<QAction>(s.window, "mnuTools_Seed")->isEnabled());
  }

  void titleShowsTheSeedOnlyWhileOneIsSet() {
    Session s;
    QCOMPARE(s.window.windowTitle(), QString("Quarnel v.3"));
    s.window.randomSeed().Set(1234);
    QCOMPARE(s.window.windowTitle(), QString("Quarnel v.3 [seed 1234]"));
    const QString target = s.load("game.bin", QByteArray(8, '\0'));
    QCOMPARE(s.window.windowTitle(), "Quarnel v.3 - " + target + " [seed 1234]");
    // Zero is a seed like any other and is shown in the title. Only an empty optional means that
    // no seed is set.
    s.window.randomSeed().Set(0);
    QCOMPARE(s.window.windowTitle(), "Quarnel v.3 - " + target + " [seed 0]");
    s.window.randomSeed().Set(std::nullopt);
    QCOMPARE(s.window.windowTitle(), "Quarnel v.3 - " + target);
    const QString other = s.load("other.bin", QByteArray(8, '\0'));
    QCOMPARE(s.window.windowTitle(), "Quarnel v.3 - " + other);
  }

  void aSeedRestartsTheRandomSource() {
    Session s;
    Quarnel32::State().random.Next();
    s.window.randomSeed().Set(77);
    QCOMPARE(Quarnel32::State().random.State(), Seeded(77).State());
    // Moves the source away from its start, so that setting the same seed again has to restart it.
    // A Set that ignored an unchanged value would fail the next check.
    Quarnel32::State().random.Next();
    s.window.randomSeed().Set(77);  // chosen again: from its start again
    QCOMPARE(Quarnel32::State().random.State(), Seeded(77).State());
    s.window.randomSeed().Set(std::nullopt);
    QCOMPARE(Quarnel32::State().random.State(), Quarnel32::RandomSource::kInitialState);
  }

  // The seed column is a double because that is what the spin box holds. A double stores every
  // 32-bit seed exactly, while a signed int could not hold 4294967295. Rows with seeded false
  // never read their seed.
  void seedDialog_data() {
    QTest::addColumn<QString>("press");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<bool>("seeded");
    QTest::addColumn<double>("seed");
    QTest::newRow("typed, OK") << "typed" << true << true << 1234.0;
    QTest::newRow("largest, OK") << "largest" << true << true << 4294967295.0;
    QTest::newRow("New, OK") << "new" << true << true << 777.0;
    QTest::newRow("Fixed Start") << "fixed" << true << false << 0.0;
    QTest::newRow("Cancel") << "cancel" << false << false << 0.0;
  }

  void seedDialog() {
    QFETCH(QString, press);
    QFETCH(bool, accepted);
    QFETCH(bool, seeded);
    QFETCH(double, seed);
    // The second argument stands for the generator of new seeds. With a fixed 777, the effect of
    // the New button can be predicted.
    SeedDialog dialog(5, [] { return 777u; });
    auto* box = Find<QDoubleSpinBox>(dialog, "txtSeed");
    QCOMPARE(box->value(), 5.0);  // the current seed
    auto* buttons = Find<QDialogButtonBox>(dialog, "buttons");
    if (press == "typed" || press == "largest") {
      // Without the selection the typed digits would be added to the 5 already in the box instead
      // of replacing it.
      box->selectAll();
      QTest::keyClicks(box, press == "typed" ? "1234" : "4294967295");
      buttons->button(QDialogButtonBox::Ok)->click();
    } else if (press == "new") {
      Click(dialog, "cmdNewSeed");
      QCOMPARE(box->value(), 777.0);
      buttons->button(QDialogButtonBox::Ok)->click();
    } else if (press == "fixed") {
      // This button ends the dialog by itself: the result must be accepted with no OK pressed, and
      // chosenSeed() must be empty. Cancel leaves chosenSeed() empty too, so only the result tells
      // the two apart.
      Click(dialog, "cmdFixedStart");
    } else {
      buttons->button(QDialogButtonBox::Cancel)->click();
    }
    QCOMPARE(dialog.result() == QDialog::Accepted, accepted);
    QCOMPARE(dialog.chosenSeed().has_value(), seeded);
    // The optional is read only in rows that expect a seed, since dereferencing an empty one is
    // undefined.
    if (seeded) QCOMPARE(static_cast<double>(*dialog.chosenSeed()), seed);
  }

  void seedDialogOffersANewSeedWhenNoneIsSet() {
    // With no current seed the box is filled from the generator straight away, with no click on
    // New.
    SeedDialog dialog(std::nullopt, [] { return 4242u; });
    QCOMPARE(Find<QDoubleSpinBox>(dialog, "txtSeed")->value(), 4242.0);
  }

  void seedThroughTheMenu() {
    Session s;
    WithModal([&] { Find<QAction>(s.window, "mnuTools_Seed")->trigger(); },
              [](QWidget* dialog) {
                Find<QDoubleSpinBox>(*dialog, "txtSeed")->setValue(99);
                Find<QDialogButtonBox>(*dialog, "buttons")->button(QDialogButtonBox::Ok)->click();
              });
    QCOMPARE(s.window.randomSeed().Seed(), std::optional<std::uint32_t>(99));
    QCOMPARE(s.window.windowTitle(), QString("Quarnel v.3 [seed 99]"));
    // The second visit starts with seed 99 set, so it shows that Fixed Start removes a seed and
    // its title suffix.
    WithModal([&] { Find<QAction>(s.window, "mnuTools_Seed")->trigger(); },
              [](QWidget* dialog) { Click(*dialog, "cmdFixedStart"); });
    QVERIFY(!s.window.randomSeed().Seed());
    QCOMPARE(s.window.windowTitle(), QString("Quarnel v.3"));
  }

  // Settings made by clicks and typing, saved, and opened in a window started afresh.
  void savedSettingsOpenAsTheyWere() {
    // This folder is declared outside both sessions because a Session deletes its own folder when
    // it ends, and the file must outlive the first one.
    QTemporaryDir keep;
    const QString saved = keep.filePath("made.json");
    recipe::Recipe made;
    {
      Session s;
      s.load("game.bin", QByteArray(16, '\0'));
      Click(s.window, "optRange");
      Box(s.window, "txtRangeFrom")->setText("3");
      Click(s.window, "optRanPower");
      Click(s.window, "optLong");
      Click(s.window, "chkBackup");
      Click(s.window, "optSlope");
      Box(s.window.slopeWindow().Instance(), "txtSlopeStart")->setText("7");
      Click(s.window.slopeWindow().Instance(), "optSlopeDown");
      // The mode moves on from Slope to Predefined, yet the slope values entered above must still
      // be saved: a recipe holds the settings of both dialogs whichever mode is on.
      Click(s.window, "optPredefined");
      frmPredefined& list = s.window.predefinedWindow().Instance();
      Box(list, "txtAdd")->setText("12");
      Click(list, "Command1");
      // The second click adds 12 again, so the list holds a duplicate. The count of 2 checked
      // later shows that both entries came back.
      Click(list, "Command1");
      s.window.randomSeed().Set(31);
      QVERIFY(s.window.SaveSettings(saved));
      // Taken while the first window still exists, to be compared with what the second window
      // shows after opening the file.
      made = s.current();
      QVERIFY(s.messages.messages.empty());
    }
    Session s;
    QVERIFY(s.window.OpenSettings(saved));
    QVERIFY(recipe::SameRecipe(s.current(), made));
    QCOMPARE(Box(s.window, "txtPower")->text(), QString("2"));  // as Long left it
    QCOMPARE(Find<QListWidget>(s.window.predefinedWindow().Instance(), "Lst")->count(), 2);
    QCOMPARE(s.window.windowTitle(), QString("Quarnel v.3 [seed 31]"));
  }

  void everySettingOfARecipeReachesItsControl() {
    Session s;
    const recipe::Recipe made = EverythingChanged();
    QVERIFY(s.window.OpenSettings(s.saveRecipe(made)));
    QVERIFY(s.messages.messages.empty());
    QVERIFY(recipe::SameRecipe(s.current(), made));
    // The value box of the list keeps its own text.
    QCOMPARE(Box(s.window.predefinedWindow().Instance(), "txtAdd")->text(), QString("0"));
  }

  void openingRunsTheOptionHandlers_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("slopeShown");
    QTest::addColumn<bool>("predefinedShown");
    QTest::newRow("Slope") << "optSlope" << true << false;
    QTest::newRow("Predefined Values") << "optPredefined" << false << true;
    QTest::newRow("Random Byte") << "optRandom" << false << false;
  }

  void openingRunsTheOptionHandlers() {
    QFETCH(QString, mode);
    QFETCH(bool, slopeShown);
    QFETCH(bool, predefinedShown);
    Session s;
    s.window.show();
    recipe::Recipe made;
    // A default recipe has this option on. It must go off before another mode is turned on, or the
    // recipe would have two options of one group.
    made.main.optSpecificByte = false;
    // Picks the field to set through a pointer to member. The mode text is also the object name of
    // the option button, which the last check of this test uses.
    made.main.*(mode == "optSlope"        ? &Quarnel32::RunSettings::optSlope
                : mode == "optPredefined" ? &Quarnel32::RunSettings::optPredefined
                                          : &Quarnel32::RunSettings::optRandom) = true;
    QVERIFY(s.window.OpenSettings(s.saveRecipe(made)));
    // As after a click on the option: both dialogs exist, one of them shown at most.
    QVERIFY(s.window.slopeWindow().Exists());
    QVERIFY(s.window.predefinedWindow().Exists());
    QCOMPARE(s.window.slopeWindow().Instance().isVisible(), slopeShown);
    QCOMPARE(s.window.predefinedWindow().Instance().isVisible(), predefinedShown);
    QVERIFY(Button(s.window, mode.toLatin1().constData())->isChecked());
  }

  void openingASlopeRecipeStartsTheSlopeAtItsStart() {
    Session s;
    recipe::Recipe made;
    made.main.optSpecificByte = false;
    made.main.optSlope = true;
    made.slope.txtSlopeStart = "20";
    QVERIFY(s.window.OpenSettings(s.saveRecipe(made)));
    // Opening alone sets the engine's running slope value from the text "20", before any pass has
    // been run.
    QCOMPARE(Quarnel32::State().slope.value, 20);
    QVERIFY(Quarnel32::State().slope.direction);
  }

  void openingLogOffNarrowsTheWindow() {
    Session s;
    recipe::Recipe made;
    made.main.chkLog = false;
    QVERIFY(s.window.OpenSettings(s.saveRecipe(made)));
    // The constant is in twips, so it is converted to pixels before it is compared with the
    // widget's width.
    QCOMPARE(s.window.centralWidget()->width(), ui::Twips(frmMain::kNarrowClientWidth));
    QVERIFY(!Find(s.window, "txtLog")->isEnabled());
  }

  // Long's handler turns a power of 1 into 2; the recipe's own power is set after it.
  void theRecipesTextsWinOverTheHandlers() {
    Session s;
    recipe::Recipe made;
    made.main.optByte = false;
    made.main.optLong = true;
    QVERIFY(s.window.OpenSettings(s.saveRecipe(made)));
    QVERIFY(Button(s.window, "optLong")->isChecked());
    // The recipe keeps the default power text "1". Had the text been set before the option, the
    // handler would have left "2", the value the saved settings test expects because it was saved
    // that way.
    QCOMPARE(Box(s.window, "txtPower")->text(), QString("1"));
  }

  void aRecipeLikeTheWindowCreatesNoDialog() {
    Session s;
    QVERIFY(s.window.OpenSettings(s.saveRecipe(recipe::Recipe{})));
    // Exists() is asked because Instance() creates the dialog when there is none, which would
    // spoil the check.
    QVERIFY(!s.window.slopeWindow().Exists());
    QVERIFY(!s.window.predefinedWindow().Exists());
    QCOMPARE(s.window.windowTitle(), QString("Quarnel v.3"));
  }

  void aRecipeWithoutASeedGoesBackToTheFixedStart() {
    Session s;
    s.window.randomSeed().Set(5);
    // One draw takes the source past the start of seed 5, so opening must both drop the seed and
    // reset the source.
    Quarnel32::State().random.Next();
    QVERIFY(s.window.OpenSettings(s.saveRecipe(recipe::Recipe{})));
    QVERIFY(!s.window.randomSeed().Seed());
    QCOMPARE(Quarnel32::State().random.State(), Quarnel32::RandomSource::kInitialState);
  }

  void badRecipesChangeNothing_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("key");
    // Each row below damages this one valid recipe in a single way, so the key named in the
    // message can be traced to that change.
    const QByteArray good = recipe::RecipeToJson(EverythingChanged());
    const auto replaced = [&](const char* from, const char* to) {
      QByteArray changed = good;
      changed.replace(from, to);
      // If the writer's layout changed and the text were no longer found, the row would test a
      // valid recipe. Stopping here makes that visible.
      if (changed == good) qFatal("%s is not in the recipe", from);
      return changed;
    };
    QTest::newRow("unknown key") << replaced("\"txtEnd\"", "\"txtFinish\"") << "frmMain.txtFinish";
    // The recipe already has optDecrease on, so optRandom makes two. The message names
    // optSpecificByte, which is neither of them but belongs to the same group.
    QTest::newRow("two options") << replaced("\"optRandom\": false", "\"optRandom\": true")
                                 << "frmMain.optSpecificByte";
    // 2000 is the value of hexadecimal 7D0, but the field must be a JSON string, so even an equal
    // number is refused.
    QTest::newRow("text as number")
        << replaced("\"txtEnd\": \"7D0\"", "\"txtEnd\": 2000") << "frmMain.txtEnd";
    // List positions count from zero, so Lst[1] is the second entry.
    QTest::newRow("bad list entry") << replaced("\"\",", "null,") << "frmPredefined.Lst[1]";
    QTest::newRow("newer version") << replaced("\"version\": 1", "\"version\": 2") << "version";
    // 4294967296 is 2^32, the first number that no longer fits a 32-bit seed.
    QTest::newRow("bad seed") << replaced("4294967295", "4294967296") << "seed";
    QTest::newRow("cut short") << good.left(good.size() / 2) << "";
  }

  void badRecipesChangeNothing() {
    QFETCH(QByteArray, json);
    QFETCH(QString, key);
    Session s;
    s.window.randomSeed().Set(8);
    // With seed 8 set and one number drawn, the source is neither at its initial state nor at the
    // start of the seed, so a reset or a restart by the refused recipe would show.
    Quarnel32::State().random.Next();
    const std::uint32_t randomState = Quarnel32::State().random.State();
    const recipe::Recipe before = s.current();
    const QString title = s.window.windowTitle();

    const QString file = s.write("bad.json", json);
    QVERIFY(!s.window.OpenSettings(file));
    QCOMPARE(s.messages.messages.size(), std::size_t{1});
    const QString text = QString::fromStdString(s.messages.messages[0].text);
    QCOMPARE(QString::fromStdString(s.messages.messages[0].title), QString("Error:"));
    QVERIFY2(text.startsWith("The recipe " + file + " cannot be used:\r\n"), qPrintable(text));
    QVERIFY2(text.contains(key), qPrintable(text));
    QVERIFY2(text.endsWith("\r\nNothing was changed."), qPrintable(text));
    QVERIFY(recipe::SameRecipe(s.current(), before));
    // Also shows that reading the window with current() creates no dialog, since it ran twice
    // before this check.
    QVERIFY(!s.window.slopeWindow().Exists());
    QVERIFY(!s.window.predefinedWindow().Exists());
    QCOMPARE(s.window.windowTitle(), title);
    QCOMPARE(Quarnel32::State().random.State(), randomState);
  }

  void aRecipeThatCannotBeWrittenSaysSo() {
    Session s;
    // The parent folder does not exist and saving does not create it, so the write fails and
    // SaveSettings returns false after a single message.
    QVERIFY(!s.window.SaveSettings(s.path("missing-folder/r.json")));
    QCOMPARE(s.messages.messages.size(), std::size_t{1});
    QVERIFY(QString::fromStdString(s.messages.messages[0].text)
                .startsWith("Could not write the recipe " + s.path("missing-folder/r.json")));
  }

  // The same seeded recipe opened before each run gives the same bytes and the same log; without
  // opening it again the random source goes on where it stopped.
  void aSeededRecipeRepeatsItsRun() {
    Session s;
    const QString target = s.load("game.bin", QByteArray(64, '\0'));
    recipe::Recipe made;
    // Positions are hexadecimal, so 40 is 64, the size of the target.
    made.main.txtEnd = "40";
    made.main.optSpecificByte = false;
    made.main.optRandom = true;
    made.main.chkBackup = false;
    made.seed = 2024;
    const QString file = s.saveRecipe(made);

    // One run from equal conditions: the log is emptied so that it holds this run only, and the
    // target is restored before it is eroded. Both the bytes and the log text are returned for
    // comparison.
    const auto run = [&] {
      Quarnel32::State().log.Clear();
      Click(s.window, "cmdRestore");
      Click(s.window, "cmdErode");
      return std::make_pair(ReadFile(target), Quarnel32::State().log.Text());
    };
    QVERIFY(s.window.OpenSettings(file));
    const auto first = run();
    // Opening the file again sets seed 2024 again, which puts the random source back at its start
    // even though the seed has not changed.
    QVERIFY(s.window.OpenSettings(file));
    QCOMPARE(run(), first);
    QVERIFY(run() != first);
    // Guards the comparisons above: runs that left the target untouched would also give equal
    // bytes.
    QVERIFY(first.first != QByteArray(64, '\0'));
  }

  void saveAndOpenThroughTheMenu() {
    Session s;
    const QString file = s.path("through-menu.json");
    Box(s.window, "txtEnd")->setText("ABC");
    WithModal([&] { Find<QAction>(s.window, "mnuTools_SaveSettings")->trigger(); },
              [&](QWidget* dialog) {
                auto* files = qobject_cast<QFileDialog*>(dialog);
                QVERIFY(files);
                QCOMPARE(files->acceptMode(), QFileDialog::AcceptSave);
                files->selectFile(file);
                // accept() is protected in QFileDialog but public in QDialog, hence the cast. The
                // call is virtual, so the file dialog's own version still runs.
                static_cast<QDialog*>(files)->accept();  // what its Save or Open button does
              });
    QVERIFY(QFile::exists(file));
    // Overwrites the saved text, so that ABC can only come back from the file.
    Box(s.window, "txtEnd")->setText("1");
    WithModal([&] { Find<QAction>(s.window, "mnuTools_OpenSettings")->trigger(); },
              [&](QWidget* dialog) {
                auto* files = qobject_cast<QFileDialog*>(dialog);
                QVERIFY(files);
                files->selectFile(file);
                static_cast<QDialog*>(files)->accept();  // what its Save or Open button does
              });
    QCOMPARE(Box(s.window, "txtEnd")->text(), QString("ABC"));
    QVERIFY(s.messages.messages.empty());
  }

  // Every key of a recipe names a control of its window, of the kind its value needs.
  void everyKeyNamesAControl() {
    Session s;
    // A generic lambda, so that it takes the key tables of both windows. findChild gives null for
    // a missing name and also for a control of another type, so one check covers both. A failure
    // leaves only the lambda, and the next window is still checked.
    const auto check = [](QWidget& window, const auto& keys) {
      for (const auto& text : keys.texts)
        QVERIFY2(window.findChild<QLineEdit*>(text.key), text.key);
      for (const auto& group : keys.groups) {
        for (const auto& option : group.options)
          QVERIFY2(window.findChild<QAbstractButton*>(option.key), option.key);
      }
      for (const auto& box : keys.checks)
        QVERIFY2(window.findChild<QAbstractButton*>(box.key), box.key);
    };
    check(s.window, recipe::MainWindowKeys());
    check(s.window.slopeWindow().Instance(), recipe::SlopeWindowKeys());
  }
};

QTEST_MAIN(TestToolsMenu)
#include "test_tools_menu.moc"
