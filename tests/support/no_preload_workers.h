// While a value lives, loads start no preload workers: the jobs they hand over are dropped, and
// a test puts whatever it needs into the cache itself.
#pragma once

#include <utility>

#include "document/preload.h"

namespace pelmora::testing {

class NoPreloadWorkers {
public:
    NoPreloadWorkers() : previous_(set_preload_starter([](PreloadJob) {})) {}
    ~NoPreloadWorkers() { set_preload_starter(std::move(previous_)); }
    NoPreloadWorkers(const NoPreloadWorkers&) = delete;
    NoPreloadWorkers& operator=(const NoPreloadWorkers&) = delete;

private:
    PreloadStarter previous_;
};

}  // namespace pelmora::testing
