#pragma once
// A picture stretched to its box, drawn in its own colours whatever the enabled state of the frame
// around it: a picture takes no input, so there is nothing for it to show as unavailable.

#include <QLabel>

class ImageBox final : public QLabel {
 public:
  ImageBox(const QPixmap& picture, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;
};
