#pragma once
// Opening the target outside the program: in the desktop's default application for its type, or
// in a program the user chose (an emulator, a viewer), which gets the path as its one argument.

#include <QString>

#include <string>

namespace opening {

struct OpenWithChoice {
  bool defaultApplication = true;
  QString program;  // when not the default application: a path, or a name found on the PATH
  friend bool operator==(const OpenWithChoice&, const OpenWithChoice&) = default;
};

// The choice last made, remembered between runs; the default application until one is made.
[[nodiscard]] OpenWithChoice RememberedChoice();
void RememberChoice(const OpenWithChoice& choice);

// Whether the target opens after every run of Erode; remembered too. Off until ticked.
[[nodiscard]] bool OpensAfterErode();
void SetOpensAfterErode(bool opens);

// Opens the file at path as choice says. A program is started on its own, with the path as its
// one argument and never through a shell. Gives the error box's text, or an empty text once the
// program or the default application has been started.
[[nodiscard]] std::string OpenWith(const OpenWithChoice& choice, const std::string& path);

}  // namespace opening
