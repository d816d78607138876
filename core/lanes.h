// The vectors of numbers the fast loops work on: `Lanes<T, N>` is N values
// of type T in one vector of the compiler's vector extension, added and
// multiplied lane by lane. One name for every width, so that a loop written
// once as a template is compiled for two, four, eight or sixteen lanes.
#ifndef KAL_CORE_LANES_H_
#define KAL_CORE_LANES_H_

#include <cstddef>

namespace kal {

// The vector attribute cannot stand on a template parameter directly; a
// typedef in a class template takes it.
template <typename T, size_t kLanes>
struct LanesOf {
  typedef T type __attribute__((vector_size(kLanes * sizeof(T))));
};

template <typename T, size_t kLanes>
using Lanes = typename LanesOf<T, kLanes>::type;

}  // namespace kal

#endif  // KAL_CORE_LANES_H_
