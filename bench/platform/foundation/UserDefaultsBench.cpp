#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "platform/foundation/FileManager.h"
#include "platform/foundation/PropertyListSerialization.h"
#include "platform/foundation/UserDefaults.h"

namespace {

using ns::PlistValue;

// A preferences file of n keys, each a short text, as a host app that keeps many small settings
// would have it.
PlistValue::Dictionary preferencesOf(long n) {
    PlistValue::Dictionary values;
    for (long i = 0; i < n; ++i) values.emplace("setting." + std::to_string(i), PlistValue("value " + std::to_string(i)));
    return values;
}

// One change to a store already holding n keys: the whole cost of a write as a caller meets it
// (the file read again under its lock, the change applied, the file written, flushed and
// renamed), on a real file in the system's temporary directory.
void preferencesWrite(benchmark::State& state) {
    char pattern[] = "/tmp/clipvora-bench-XXXXXX";
    const std::string dir = ::mkdtemp(pattern);
    const std::string path = dir + "/prefs.plist";
    ns::PropertyListSerialization::writeFile(path, PlistValue(preferencesOf(state.range(0))), 0600,
                                             ns::PropertyListSerialization::Format::Binary);
    ns::UserDefaults defaults(path);
    if (defaults.dictionaryRepresentation().size() != static_cast<std::size_t>(state.range(0)))
        state.SkipWithError("the store did not load its keys");
    std::int64_t round = 0;
    for (auto _ : state) {
        if (!defaults.setInteger(++round, "launches")) state.SkipWithError("the write failed");
    }
    state.SetItemsProcessed(state.iterations());
    ns::FileManager::removeItemAtPath(dir);
}

}  // namespace

BENCHMARK(preferencesWrite)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
