// Cost of the password hash at the program's setting: one check is what an
// attacker pays per guess and what a login takes; an approval tries the
// users who may approve first, several at once, so it costs about one check
// while those fit in the processors, and a wrong password costs one check
// per batch of users.
#include <benchmark/benchmark.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/core/password_hash.h"

static void BM_OnePasswordCheck(benchmark::State& state) {
    const std::string h = zv::hashPassword("1234");
    for (auto _ : state) benchmark::DoNotOptimize(zv::verifyPassword("1234", h));
}
BENCHMARK(BM_OnePasswordCheck)->Unit(benchmark::kMillisecond);

static void BM_ApprovalAmongThirtyUsers(benchmark::State& state) {
    std::vector<zv::StoredPassword> users;
    for (int i = 0; i < 30; ++i) users.push_back({zv::hashPassword("senha" + std::to_string(i)), ""});
    const int parallel = static_cast<int>(std::max(2u, std::thread::hardware_concurrency()));
    const std::string typed = state.range(0) ? "senha0" : "errada";
    for (auto _ : state) benchmark::DoNotOptimize(zv::firstMatchingPassword(typed, users, parallel));
}
BENCHMARK(BM_ApprovalAmongThirtyUsers)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
