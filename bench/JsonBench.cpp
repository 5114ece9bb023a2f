/*
 * Times qh::Json::parseObject on a small fixed object holding a number, a string, an array and a
 * nested object.
 */
#include "Support/Json.h"

#include <benchmark/benchmark.h>

namespace {

void BM_ParseObject(benchmark::State& state)
{
    const QByteArray bytes = R"({"a":1,"b":"two","c":[1,2,3],"d":{"e":true}})";
    for (auto _ : state)
        benchmark::DoNotOptimize(qh::Json::parseObject(bytes));
}
BENCHMARK(BM_ParseObject);

} // namespace
