// The application the benchmarks that draw need for their fonts, started
// once and kept for the process, drawing off screen.
#ifndef KAL_BENCH_BENCH_APPLICATION_H_
#define KAL_BENCH_BENCH_APPLICATION_H_

#include <QGuiApplication>
#include <cstdlib>

namespace kal::bench {

// Starts the application under the name `program` (a string literal) unless
// one runs: on the offscreen platform, or, with `platform_from_environment`,
// on the one QT_QPA_PLATFORM names when it names one.
inline void EnsureApplication(const char* program, bool platform_from_environment = false) {
  if (QGuiApplication::instance() != nullptr) return;
  static int argc = 1;
  static char* argv[] = {const_cast<char*>(program), nullptr};
  if (!platform_from_environment || std::getenv("QT_QPA_PLATFORM") == nullptr) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  new QGuiApplication(argc, argv);  // lives as long as the process
}

}  // namespace kal::bench

#endif  // KAL_BENCH_BENCH_APPLICATION_H_
