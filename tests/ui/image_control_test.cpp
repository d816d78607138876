/*
 * Tests for ImageControl inside a green-backed 100×60 window. The control paints nothing until it
 * is given a picture, then draws the picture from its own top-left corner. It shows the owner's
 * later redraw of the same image once PictureChanged is called, and takes the picture's size when
 * auto-size is on. Mouse presses come out through MouseDown in the control's coordinates, and the
 * control never takes the focus.
 */
#include "ui/image_control.h"

#include <gtest/gtest.h>

#include <QTest>
#include <vector>

namespace kal::ui {
namespace {

class ImageControlTest : public ::testing::Test {
 protected:
  // The green window background shows wherever the control paints nothing, so a green pixel in a
  // check means "not drawn".
  ImageControlTest() {
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, Qt::green);
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    window.resize(100, 60);
    // Placed at (10,10) and sized 40×30, the control's picture of 20×10 covers window pixels x
    // 10..29 and y 10..19.
    image = new ImageControl(&window);
    image->setGeometry(10, 10, 40, 30);
    window.show();
  }

  QWidget window;
  ImageControl* image;
};

TEST_F(ImageControlTest, ShowsItsPictureAtTheTopLeftAndNothingBefore) {
  EXPECT_EQ(window.grab().toImage().pixel(20, 20), qRgb(0, 255, 0));

  QImage picture(20, 10, QImage::Format_RGB32);
  picture.fill(Qt::red);
  image->ShowPicture(&picture);
  QImage shown = window.grab().toImage();
  EXPECT_EQ(shown.pixel(10, 10), qRgb(255, 0, 0));
  EXPECT_EQ(shown.pixel(29, 19), qRgb(255, 0, 0));
  EXPECT_EQ(shown.pixel(30, 19), qRgb(0, 255, 0));  // beyond the picture: the window

  // Redrawn in place by its owner, shown again once marked.
  picture.fill(Qt::blue);
  image->PictureChanged();
  EXPECT_EQ(window.grab().toImage().pixel(10, 10), qRgb(0, 0, 255));

  image->SetAutoSize(true);
  // Auto-size keeps the control's origin and takes the picture's 20×10 size.
  EXPECT_EQ(image->geometry(), QRect(10, 10, 20, 10));
}

TEST_F(ImageControlTest, ReportsEveryPressWithItsPositionAndTakesNoFocus) {
  struct Press {
    Qt::MouseButton button;
    int x, y;
  };
  std::vector<Press> presses;
  QObject::connect(image, &ImageControl::MouseDown,
                   [&](Qt::MouseButton button, Qt::KeyboardModifiers, int x, int y) {
                     presses.push_back({button, x, y});
                   });
  // Positions are in the control's own coordinates, so (39,29) is its bottom-right pixel.
  QTest::mouseClick(image, Qt::LeftButton, {}, QPoint(3, 4));
  QTest::mouseClick(image, Qt::RightButton, Qt::ControlModifier, QPoint(39, 29));
  ASSERT_EQ(presses.size(), 2u);
  EXPECT_EQ(presses[0].button, Qt::LeftButton);
  EXPECT_EQ(presses[0].x, 3);
  EXPECT_EQ(presses[0].y, 4);
  EXPECT_EQ(presses[1].button, Qt::RightButton);
  EXPECT_EQ(presses[1].x, 39);
  EXPECT_EQ(image->focusPolicy(), Qt::NoFocus);
}

}  // namespace
}  // namespace kal::ui
