// The figures measure and draw text, which needs a QGuiApplication; without
// a platform given, the tests draw off screen.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include "qt_test_environment.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  kal::QtTestEnvironment environment;
  QGuiApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
