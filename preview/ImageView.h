#pragma once
// A picture scaled to fit the widget, its proportions kept: smoothly when made smaller, as whole
// pixels when made larger, so that the glitches of a small picture stay sharp.

#include <QImage>
#include <QWidget>

class ImageView final : public QWidget {
  Q_OBJECT

 public:
  explicit ImageView(QWidget* parent = nullptr);

  void setImage(const QImage& image);
  [[nodiscard]] const QImage& image() const { return image_; }
  // Where the picture is drawn, in the widget.
  [[nodiscard]] QRect imageRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage image_;
};
