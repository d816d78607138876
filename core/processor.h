// What the processor running the program offers beyond the baseline it is
// built for: the fast loops pick their widest vectors by it. The processor
// is asked once, on the first call; every later call returns the same answer.
#ifndef KAL_CORE_PROCESSOR_H_
#define KAL_CORE_PROCESSOR_H_

namespace kal {

struct ProcessorFeatures {
  bool avx2 = false;
  bool avx512 = false;  // the foundation, AVX-512F
};

const ProcessorFeatures& Processor();

}  // namespace kal

#endif  // KAL_CORE_PROCESSOR_H_
