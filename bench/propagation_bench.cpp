// One change of a unit propagated through 1,000 derived units to 1,000 watchers, against the
// same work done by calling 1,000 std::functions directly. Prints the ratio of CPU times.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "kinlo_runtime/manual_scheduler.h"
#include "kinlo_runtime/state/container.h"

namespace {

constexpr int kUnits = 1000;

class SourceNotifier final : public kinlo::Notifier<int> {
public:
    int build(kinlo::Ref) override { return 0; }
    void set(int v) { setState(v); }
};

kinlo::NotifierProvider<SourceNotifier> sourceProvider("sourceProvider", kinlo::Lifetime::keepAlive);
kinlo::ProviderFamily<int, int> derivedProvider("derivedProvider", kinlo::Lifetime::autoDispose,
                                                [](const kinlo::Ref& ref, const int& i) {
                                                    return ref.watch(kinlo::UnitHandle<int>(sourceProvider)) + i;
                                                });

void BM_ContainerPropagation(benchmark::State& state) {
    kinlo::ManualScheduler scheduler;
    kinlo::Container container(scheduler);
    long long sum = 0;
    std::vector<kinlo::Subscription> subscriptions;
    subscriptions.reserve(kUnits);
    for (int i = 0; i < kUnits; ++i)
        subscriptions.push_back(container.listen<int>(derivedProvider(i), [&sum](const int& v) { sum += v; }));
    auto& source = container.read(sourceProvider.notifier());
    int next = 0;
    for (auto _ : state) {
        source.set(++next);
    }
    benchmark::DoNotOptimize(sum);
}

void BM_DirectFunctions(benchmark::State& state) {
    long long sum = 0;
    std::vector<std::function<int(int)>> derive;
    std::vector<std::function<void(int)>> watchers;
    for (int i = 0; i < kUnits; ++i) {
        derive.emplace_back([i](int v) { return v + i; });
        watchers.emplace_back([&sum](int v) { sum += v; });
    }
    int next = 0;
    for (auto _ : state) {
        ++next;
        for (int i = 0; i < kUnits; ++i) watchers[i](derive[i](next));
    }
    benchmark::DoNotOptimize(sum);
}

BENCHMARK(BM_ContainerPropagation);
BENCHMARK(BM_DirectFunctions);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) cpu[run.benchmark_name()].push_back(run.GetAdjustedCPUTime());
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, std::vector<double>> cpu;
};

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    // Alternate the two, several rounds, and compare medians: timing drifts between runs here.
    for (int round = 0; round < 5; ++round) benchmark::RunSpecifiedBenchmarks(&reporter);
    const double ratio = median(reporter.cpu["BM_ContainerPropagation"]) / median(reporter.cpu["BM_DirectFunctions"]);
    std::printf("propagation ratio (container / direct std::function): %.2f\n", ratio);
    return 0;
}
