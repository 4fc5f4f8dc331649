// Cost of the password hash: a supervisor approval checks the typed password
// against every user's hash, so 30 checks must stay well under 0.2 s.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/core/password_hash.h"

static void BM_VerifyThirtyUsers(benchmark::State& state) {
    std::vector<std::string> hashes;
    for (int i = 0; i < 30; ++i) hashes.push_back(zv::hashPassword("senha" + std::to_string(i)));
    for (auto _ : state) {
        int found = 0;
        for (const std::string& h : hashes) found += zv::verifyPassword("senha29", h);
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_VerifyThirtyUsers)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
