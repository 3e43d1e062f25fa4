#pragma once
// Chooses how the target is opened outside the program: the desktop's default application for its
// type, or a program picked with the file dialog or typed in.

#include <QDialog>

#include "opening/open_with.h"

class QLineEdit;
class QPushButton;
class QRadioButton;

class frmOpenWith final : public QDialog {
  Q_OBJECT

 public:
  // Starts from choice, for the target at path.
  frmOpenWith(const QString& target, const opening::OpenWithChoice& choice,
              QWidget* owner = nullptr);

  // The choice as the controls hold it now.
  [[nodiscard]] opening::OpenWithChoice choice() const;

 private:
  void createControls(const QString& target);
  void cmdBrowseClick();
  void updateOpen();

  QRadioButton* optDefaultApp = nullptr;
  QRadioButton* optProgram = nullptr;
  QLineEdit* txtProgram = nullptr;
  QPushButton* cmdBrowse = nullptr;
  QPushButton* cmdOpen = nullptr;
  QPushButton* cmdCancel = nullptr;
};
