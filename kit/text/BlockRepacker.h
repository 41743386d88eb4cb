#pragma once

// The threads that pack cold blocks again, harder. The packer (BlockPacker.h) packs at zstd's fastest
// level, to keep up with a flood; a block of a long log's older text that nobody has read for a while is
// then packed again at a strong level, with a dictionary learnt from the log's own lines, which saves a
// tenth to a third of its first packing (bench/RESULTS.md).
//
// Re-packing runs on threads of the lowest ordinary priority (nice 19) and shares with readers only each
// block's lock, held for a pointer swap: it never delays a frame, a search or a copy. Reading a re-packed
// block costs what reading it did before: zstd decodes its strong levels as fast as its fastest.
//
// Only the packed blocks that went unread for a while are re-packed, each once; a block read meanwhile
// waits a while more. Once every block is re-packed the threads wait with no time-out, and the process is
// idle again; their contexts, tens of megabytes each, are let go whenever they wait.
//
// Threads: any. The re-packing threads start with the first block and live as long as the process.

#include <SupportDefs.h>

#include <memory>

namespace kit {

class TextBlock;

namespace BlockRepacker {

// Packer thread, once a block is packed. Never fails: a block that cannot be watched (no thread, no memory)
// stays as it was packed.
void Watch(const std::shared_ptr<TextBlock>& block);

// Off, the threads re-pack nothing more (the block at hand is finished) and let their contexts go; the
// blocks wait, and are re-packed once it is on again. On unless told.
void Allow(bool allowed);

// How long a block goes unread before it counts as cold; a minute unless told. For tests and benchmarks,
// which cannot wait a minute.
void SetColdAfter(bigtime_t after);

// Waits until every block watched so far is re-packed, let go or kept as it was; false after `timeout`
// microseconds. For tests and benchmarks.
bool WaitUntilIdle(bigtime_t timeout);

} // namespace BlockRepacker

} // namespace kit
