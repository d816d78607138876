/*
 * Asks the processor once, in a function-local static that C++ initialises once even across
 * threads, then returns the stored flags.
 */
#include "core/processor.h"

namespace kal {

const ProcessorFeatures& Processor() {
  static const ProcessorFeatures features = [] {
    __builtin_cpu_init();
    return ProcessorFeatures{__builtin_cpu_supports("avx2") != 0,
                             __builtin_cpu_supports("avx512f") != 0};
  }();
  return features;
}

}  // namespace kal
