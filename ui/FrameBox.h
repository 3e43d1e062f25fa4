#pragma once
// A frame as the program draws it: a thin etched border whose top line runs through the middle of
// the caption, over the window's own grey. Children are placed by hand, as in every frame here.

#include <QGroupBox>

class FrameBox final : public QGroupBox {
 public:
  explicit FrameBox(const QString& caption, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  static constexpr int kCaptionLeft = 6;     // pixels from the left edge to the caption's gap
  static constexpr int kCaptionPadding = 2;  // blank pixels either side of the caption
};
