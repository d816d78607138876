// An ordered parallel pipeline: items are read one after another on the
// calling thread, worked on by several worker threads at once, and delivered
// on one thread in the order they were read, so the result is the same for
// any number of workers.
//
// The caller keeps the items in PipelineSlots(jobs) slots of its own and the
// pipeline says which slot each stage handles: item s lives in slot
// s % PipelineSlots(jobs), and the reader takes a slot only once the item
// before it there was delivered. That bounds the items in flight (memory
// stays flat however many items pass) and keeps the order without sorting.
#ifndef KAL_BATCH_PIPELINE_H_
#define KAL_BATCH_PIPELINE_H_

#include <cstddef>
#include <functional>

namespace kal::batch {

struct PipelineStages {
  // Fills the slot with the next item; false when there is none. Runs on the
  // calling thread.
  std::function<bool(std::size_t slot)> read;
  // Works on the item in the slot, on worker `worker` (0 .. jobs - 1); one
  // worker's calls never overlap, so per-worker state needs no lock.
  std::function<void(std::size_t worker, std::size_t slot)> work;
  // Takes the item in the slot, items in the order read, one call at a time.
  // False stops the reading; the items read already still pass through work
  // and deliver.
  std::function<bool(std::size_t slot)> deliver;
};

// How many slots the caller keeps for `jobs` workers.
std::size_t PipelineSlots(int jobs);

// Runs the stages until read finds no more items or deliver says stop, and
// returns once every item read was delivered. With jobs <= 1 all stages run
// on the calling thread, item after item, in slot 0.
void RunPipeline(int jobs, const PipelineStages& stages);

}  // namespace kal::batch

#endif  // KAL_BATCH_PIPELINE_H_
