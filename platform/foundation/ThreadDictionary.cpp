/*
 * Each thread gets its own thread_local dictionary, built on its first call.
 */
#include "platform/foundation/ThreadDictionary.h"

namespace ns {

ThreadDictionary& ThreadDictionary::current() {
    thread_local ThreadDictionary dictionary;
    return dictionary;
}

}  // namespace ns
