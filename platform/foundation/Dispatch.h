#pragma once

#include <functional>
#include <mutex>

#include "platform/foundation/Clock.h"

namespace ns::dispatch {

using Block = std::function<void()>;

enum class Priority { High, Default, Low, Background };

// The main queue: the main run loop's queue, run in every mode, in order.
void mainAsync(Block block);
void after(Nanos delay, Block block);

// The concurrent global queues: a small pool of worker threads shared by all priorities;
// a higher priority is taken first when several blocks wait.
void globalAsync(Priority priority, Block block);
// Runs work on a global queue, then hands its result back to the main queue.
void globalThenMain(Priority priority, Block work, Block onMain);

// Blocks until every block queued on the global queues so far has finished (tests, shutdown).
void waitForGlobalIdle();
// The same for at most the timeout; answers whether the queues became idle.
bool waitForGlobalIdle(Nanos timeout);

using OnceFlag = std::once_flag;
inline void once(OnceFlag& flag, const Block& block) { std::call_once(flag, block); }

}  // namespace ns::dispatch
