// What every test program that makes a Qt application sets first: Qt's
// offscreen platform when none is given (no display in CI), and a private
// runtime directory when XDG_RUNTIME_DIR is unset (CI and containers), which
// Qt otherwise complains about on every run and every test listing.
#ifndef KAL_TESTS_QT_TEST_ENVIRONMENT_H_
#define KAL_TESTS_QT_TEST_ENVIRONMENT_H_

#include <QTemporaryDir>
#include <QtGlobal>

namespace kal {

// Keep the object alive as long as the application.
class QtTestEnvironment {
 public:
  QtTestEnvironment() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && runtime_.isValid()) {
      qputenv("XDG_RUNTIME_DIR", runtime_.path().toLocal8Bit());
    }
  }

 private:
  QTemporaryDir runtime_;  // made with permissions 0700, as Qt wants
};

}  // namespace kal

#endif  // KAL_TESTS_QT_TEST_ENVIRONMENT_H_
