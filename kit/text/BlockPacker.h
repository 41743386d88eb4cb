#pragma once

// The threads that pack sealed text blocks (TextBlock.h), off every window's thread: a window hands over a
// block and goes on at once; nothing it does waits for the packing. Blocks are packed in the order they were
// sealed.
//
// Threads: Queue from any thread; the packing threads start with the first block and live as long as the
// process.

#include <SupportDefs.h>

#include <memory>

namespace kit {

class TextBlock;

namespace BlockPacker {

// Never fails and allocates nothing: a block that cannot be packed (no thread could be started, no memory
// for the frame) stays raw, as readable as any other.
void Queue(std::shared_ptr<TextBlock> block);

// Waits until every block queued so far is packed or kept raw; false after `timeout` microseconds. For
// tests and benchmarks, which want to see packed blocks.
bool WaitUntilIdle(bigtime_t timeout);

} // namespace BlockPacker

} // namespace kit
