// The window's tests need one application object for the whole run; without
// a display they use Qt's offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>

#include "qt_test_environment.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  kal::QtTestEnvironment environment;
  QApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
