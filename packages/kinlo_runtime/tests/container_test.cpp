#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "kinlo_runtime/manual_scheduler.h"
#include "kinlo_runtime/state/container.h"

namespace kinlo {
namespace {

struct Pair {
    int a = 0;
    int b = 0;
    bool operator==(const Pair&) const = default;
};

class PairNotifier final : public Notifier<Pair> {
public:
    Pair build(Ref) override { return {}; }
    void setA(int a) { setState({a, state().b}); }
    void setB(int b) { setState({state().a, b}); }
};

// Counts builds of every unit below; reset per test.
struct Counts {
    int selectedA = 0;
    int whole = 0;
    int keyed = 0;
    int loads = 0;
    int disposed = 0;
};
Counts counts;

NotifierProvider<PairNotifier> pairProvider("pairProvider", Lifetime::keepAlive);

Provider<int> selectedAProvider("selectedAProvider", Lifetime::autoDispose, [](const Ref& ref) {
    ++counts.selectedA;
    ref.onDispose([] { ++counts.disposed; });
    return ref.watch(UnitHandle<Pair>(pairProvider), [](const Pair& p) { return p.a; }) * 10;
});

Provider<int> wholeProvider("wholeProvider", Lifetime::autoDispose, [](const Ref& ref) {
    ++counts.whole;
    return ref.watch(UnitHandle<Pair>(pairProvider)).b;
});

ProviderFamily<std::string, int> keyedProvider("keyedProvider", Lifetime::autoDispose, [](const Ref&, const int& key) {
    ++counts.keyed;
    return "item " + std::to_string(key);
});

// An asynchronous unit whose loads complete after a delay on the scheduler; it fails when b is odd.
FutureProvider<int> loadProvider("loadProvider", Lifetime::autoDispose, [](Ref ref) -> Task<int> {
    ++counts.loads;
    const int b = ref.watch(UnitHandle<Pair>(pairProvider), [](const Pair& p) { return p.b; });
    co_await delay(ref.scheduler(), Milliseconds(100));
    if (b % 2 == 1) throw std::runtime_error("odd");
    co_return b + counts.loads * 1000;
});

class ContainerTest : public ::testing::Test {
public:
    void SetUp() override { counts = {}; }
    // Let suspended loads finish so their frames are released.
    void TearDown() override { scheduler.advance(Milliseconds(60'000)); }
    PairNotifier& pair() { return container.read(pairProvider.notifier()); }

    ManualScheduler scheduler;
    Container container{scheduler};
};

struct Scenario {
    const char* name;
    void (*run)(ContainerTest& t, Container& c, ManualScheduler& s);
};

class ContainerScenario : public ContainerTest, public ::testing::WithParamInterface<Scenario> {};

const Scenario scenarios[] = {
    {"recomputes on a selected change only",
     [](ContainerTest& t, Container& c, ManualScheduler&) {
         int seen = 0;
         auto sub = c.listen<int>(selectedAProvider, [&](const int& v) { seen = v; });
         EXPECT_EQ(counts.selectedA, 1);
         t.pair().setB(5);  // not selected
         EXPECT_EQ(counts.selectedA, 1);
         EXPECT_EQ(seen, 0);
         t.pair().setA(3);
         EXPECT_EQ(counts.selectedA, 2);
         EXPECT_EQ(seen, 30);
     }},
    {"a whole watch rebuilds at every notifier state, equal or not",
     [](ContainerTest& t, Container& c, ManualScheduler&) {
         int calls = 0;
         auto sub = c.listen<int>(wholeProvider, [&](const int&) { ++calls; });
         t.pair().setA(0);
         t.pair().setA(0);
         EXPECT_EQ(counts.whole, 3);
         EXPECT_EQ(calls, 0) << "an equal derived value stops propagation";
     }},
    {"discards a unit when its last watcher goes, at the end of the turn",
     [](ContainerTest&, Container& c, ManualScheduler& s) {
         {
             auto sub = c.listen<int>(selectedAProvider, [](const int&) {});
         }
         EXPECT_TRUE(c.exists<int>(selectedAProvider));
         s.runPending();
         EXPECT_FALSE(c.exists<int>(selectedAProvider));
         EXPECT_EQ(counts.disposed, 1);
     }},
    {"survives a watcher replaced by another within the turn",
     [](ContainerTest&, Container& c, ManualScheduler& s) {
         auto first = c.listen<int>(selectedAProvider, [](const int&) {});
         first = c.listen<int>(selectedAProvider, [](const int&) {});
         s.runPending();
         EXPECT_TRUE(c.exists<int>(selectedAProvider));
         EXPECT_EQ(counts.selectedA, 1);
         EXPECT_EQ(counts.disposed, 0);
     }},
    {"a read without watchers is discarded after the turn",
     [](ContainerTest&, Container& c, ManualScheduler& s) {
         EXPECT_EQ(c.read<int>(selectedAProvider), 0);
         s.runPending();
         EXPECT_FALSE(c.exists<int>(selectedAProvider));
     }},
    {"families share one unit per equal key",
     [](ContainerTest&, Container& c, ManualScheduler&) {
         auto a = c.listen<std::string>(keyedProvider(7), [](const std::string&) {});
         auto b = c.listen<std::string>(keyedProvider(7), [](const std::string&) {});
         auto d = c.listen<std::string>(keyedProvider(8), [](const std::string&) {});
         EXPECT_EQ(counts.keyed, 2);
         EXPECT_EQ(c.read<std::string>(keyedProvider(8)), "item 8");
     }},
    {"loads, then holds data",
     [](ContainerTest&, Container& c, ManualScheduler& s) {
         auto sub = c.listen<AsyncValue<int>>(loadProvider, [](const AsyncValue<int>&) {});
         EXPECT_TRUE(c.read<AsyncValue<int>>(loadProvider).isLoading());
         s.advance(Milliseconds(100));
         auto v = c.read<AsyncValue<int>>(loadProvider);
         ASSERT_EQ(v.kind(), AsyncValue<int>::Kind::data);
         EXPECT_EQ(v.value(), 1000);
     }},
    {"invalidate while loading drops the first load's result",
     [](ContainerTest&, Container& c, ManualScheduler& s) {
         std::vector<int> values;
         auto sub = c.listen<AsyncValue<int>>(loadProvider, [&](const AsyncValue<int>& v) {
             if (v.kind() == AsyncValue<int>::Kind::data) values.push_back(v.value());
         });
         s.advance(Milliseconds(50));
         c.invalidate<AsyncValue<int>>(loadProvider);
         s.advance(Milliseconds(200));
         EXPECT_EQ(values, std::vector<int>{2000});
     }},
    {"a refresh keeps showing data, a reload shows loading",
     [](ContainerTest& t, Container& c, ManualScheduler& s) {
         auto sub = c.listen<AsyncValue<int>>(loadProvider, [](const AsyncValue<int>&) {});
         s.advance(Milliseconds(100));
         c.invalidate<AsyncValue<int>>(loadProvider);
         auto refreshing = c.read<AsyncValue<int>>(loadProvider);
         EXPECT_TRUE(refreshing.isLoading());
         EXPECT_TRUE(refreshing.isRefreshing());
         EXPECT_EQ(refreshing.when([](int v) { return v; }, [](auto) { return -1; }, [] { return -2; }), 1000);
         s.advance(Milliseconds(100));
         t.pair().setB(2);
         auto reloading = c.read<AsyncValue<int>>(loadProvider);
         EXPECT_TRUE(reloading.isReloading());
         EXPECT_TRUE(reloading.hasValue());
         EXPECT_EQ(reloading.when([](int v) { return v; }, [](auto) { return -1; }, [] { return -2; }), -2);
     }},
    {"an error keeps the previous data",
     [](ContainerTest& t, Container& c, ManualScheduler& s) {
         auto sub = c.listen<AsyncValue<int>>(loadProvider, [](const AsyncValue<int>&) {});
         s.advance(Milliseconds(100));
         t.pair().setB(1);
         s.advance(Milliseconds(100));
         auto v = c.read<AsyncValue<int>>(loadProvider);
         ASSERT_TRUE(v.hasError());
         EXPECT_EQ(v.value(), 1000);
     }},
    {"a disposed unit's pending load never writes its result",
     [](ContainerTest&, Container& c, ManualScheduler& s) {
         {
             auto sub = c.listen<AsyncValue<int>>(loadProvider, [](const AsyncValue<int>&) {});
         }
         s.runPending();
         EXPECT_FALSE(c.exists<AsyncValue<int>>(loadProvider));
         s.advance(Milliseconds(200));
         EXPECT_FALSE(c.exists<AsyncValue<int>>(loadProvider));
         EXPECT_EQ(counts.loads, 1);
     }},
    {"exists asks without creating",
     [](ContainerTest&, Container& c, ManualScheduler&) {
         EXPECT_FALSE(c.exists<int>(wholeProvider));
         EXPECT_FALSE(c.exists<int>(wholeProvider));
         EXPECT_EQ(counts.whole, 0);
     }},
    {"a notifier keeps its own fields when it rebuilds",
     [](ContainerTest& t, Container& c, ManualScheduler&) {
         PairNotifier& before = t.pair();
         c.invalidate<Pair>(pairProvider);
         EXPECT_EQ(&before, &t.pair());
     }},
};

TEST_P(ContainerScenario, Runs) { GetParam().run(*this, container, scheduler); }

INSTANTIATE_TEST_SUITE_P(State, ContainerScenario, ::testing::ValuesIn(scenarios),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

// A diamond: both sides recompute before the bottom does, so the bottom never sees a mix.
Provider<int> leftProvider("leftProvider", Lifetime::autoDispose,
                           [](const Ref& ref) { return ref.watch(UnitHandle<Pair>(pairProvider)).a + 1; });
Provider<int> rightProvider("rightProvider", Lifetime::autoDispose,
                            [](const Ref& ref) { return ref.watch(UnitHandle<Pair>(pairProvider)).a * 2; });
std::vector<std::pair<int, int>> bottomSeen;
Provider<int> bottomProvider("bottomProvider", Lifetime::autoDispose, [](const Ref& ref) {
    const int l = ref.watch<int>(leftProvider);
    const int r = ref.watch<int>(rightProvider);
    bottomSeen.emplace_back(l, r);
    return l + r;
});

TEST_F(ContainerTest, DiamondRecomputesBottomOnceWithConsistentInputs) {
    bottomSeen.clear();
    auto sub = container.listen<int>(bottomProvider, [](const int&) {});
    pair().setA(5);
    EXPECT_EQ(bottomSeen, (std::vector<std::pair<int, int>>{{1, 0}, {6, 10}}));
}

TEST_F(ContainerTest, StaleRefThrowsAfterRebuild) {
    std::optional<Ref> kept;
    Provider<int> capture("capture", Lifetime::keepAlive, [&](const Ref& ref) {
        kept.emplace(ref);
        return ref.watch(UnitHandle<Pair>(pairProvider)).a;
    });
    container.read<int>(capture);
    Ref first = *kept;
    pair().setA(1);
    EXPECT_FALSE(first.alive());
    EXPECT_THROW(first.watch(UnitHandle<Pair>(pairProvider)), StateError);
}

TEST_F(ContainerTest, FailedBuildReachesReaders) {
    Provider<int> failing("failing", Lifetime::keepAlive, [](const Ref&) -> int { throw std::runtime_error("boom"); });
    EXPECT_THROW(container.read<int>(failing), std::runtime_error);
}


// A unit whose build fails while its watcher narrows it: the failure is that unit's error, and
// its sibling in the same pass still updates.
class IntNotifier final : public Notifier<int> {
public:
    int build(Ref) override { return 0; }
    void set(int v) { setState(v); }
};
NotifierProvider<IntNotifier> sourceProvider("sourceProvider", Lifetime::keepAlive);
Provider<int> failsAtTwoProvider("failsAtTwoProvider", Lifetime::autoDispose, [](const Ref& ref) {
    const int v = ref.watch<int>(sourceProvider);
    if (v == 2) throw std::runtime_error("two");
    return v;
});
Provider<int> narrowsFailingProvider("narrowsFailingProvider", Lifetime::autoDispose, [](const Ref& ref) {
    return ref.watch(UnitHandle<int>(failsAtTwoProvider), [](const int& v) { return v % 10; });
});
Provider<int> hundredTimesProvider("hundredTimesProvider", Lifetime::autoDispose,
                                   [](const Ref& ref) { return ref.watch<int>(sourceProvider) * 100; });

TEST_F(ContainerTest, FailingBuildUnderANarrowedWatchBecomesItsErrorAndSiblingsStillUpdate) {
    auto narrowed = container.listen<int>(narrowsFailingProvider, [](const int&) {});
    auto sibling = container.listen<int>(hundredTimesProvider, [](const int&) {});
    auto& source = container.read(sourceProvider.notifier());
    EXPECT_NO_THROW(source.set(2));
    EXPECT_EQ(container.read<int>(hundredTimesProvider), 200);
    EXPECT_THROW(container.read<int>(narrowsFailingProvider), std::runtime_error);
    source.set(3);
    EXPECT_EQ(container.read<int>(hundredTimesProvider), 300);
    EXPECT_EQ(container.read<int>(narrowsFailingProvider), 3);
}

// A middle unit that starts to watch a deeper chain without changing its value: a unit below it
// must still wait for the whole chain, never building with one input new and one old.
Provider<int> chainOneProvider("chainOneProvider", Lifetime::autoDispose,
                               [](const Ref& ref) { return ref.watch(UnitHandle<Pair>(pairProvider)).b; });
Provider<int> chainTwoProvider("chainTwoProvider", Lifetime::autoDispose,
                               [](const Ref& ref) { return ref.watch<int>(chainOneProvider); });
Provider<int> middleProvider("middleProvider", Lifetime::autoDispose, [](const Ref& ref) {
    const int a = ref.watch(UnitHandle<Pair>(pairProvider), [](const Pair& p) { return p.a; });
    if (a == 0) return 2;
    return ref.watch<int>(chainTwoProvider);
});
std::vector<std::pair<int, int>> lowerSeen;
Provider<int> lowerProvider("lowerProvider", Lifetime::autoDispose, [](const Ref& ref) {
    const int b = ref.watch(UnitHandle<Pair>(pairProvider), [](const Pair& p) { return p.b; });
    const int m = ref.watch<int>(middleProvider);
    lowerSeen.emplace_back(b, m);
    return b + m;
});

TEST_F(ContainerTest, DeeperSourceGainedWithoutAChangePushesRanksDown) {
    lowerSeen.clear();
    auto sub = container.listen<int>(lowerProvider, [](const int&) {});
    pair().setB(2);
    pair().setA(5);  // the middle now watches the chain, still 2: the lower unit does not rebuild
    lowerSeen.clear();
    pair().setB(7);
    EXPECT_EQ(lowerSeen, (std::vector<std::pair<int, int>>{{7, 7}}));
}

TEST_F(ContainerTest, SubscriptionDroppedInsideItsOwnCallback) {
    auto owner = std::make_unique<Subscription>();
    int calls = 0;
    *owner = container.listen<int>(selectedAProvider, [&](const int&) {
        owner.reset();  // a page that closes itself from its listener, then goes on
        ++calls;
    });
    pair().setA(1);
    pair().setA(2);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(owner, nullptr);
}

// The callback invalidates its own unit: the rebuild drops the listener that is running.
int selfRefreshCalls = 0;
Provider<int> selfRefreshingProvider("selfRefreshingProvider", Lifetime::keepAlive, [](const Ref& ref) {
    Container& c = ref.container();
    ref.listen<int>(selectedAProvider, [&c, calls = &selfRefreshCalls](const int&) {
        c.invalidate<int>(selfRefreshingProvider);
        ++*calls;
    });
    return 0;
});

TEST_F(ContainerTest, ListenerDroppedByTheRebuildItsCallbackCaused) {
    selfRefreshCalls = 0;
    container.read<int>(selfRefreshingProvider);
    pair().setA(1);
    pair().setA(2);
    EXPECT_EQ(selfRefreshCalls, 2);
}

FutureProvider<int> watchesLateProvider("watchesLateProvider", Lifetime::autoDispose, [](Ref ref) -> Task<int> {
    co_await delay(ref.scheduler(), Milliseconds(10));
    co_return ref.watch(UnitHandle<Pair>(pairProvider)).a;
});

TEST_F(ContainerTest, WatchAfterTheFirstSuspensionIsRefusedNamingTheUnit) {
    auto sub = container.listen<AsyncValue<int>>(watchesLateProvider, [](const AsyncValue<int>&) {});
    scheduler.advance(Milliseconds(10));
    const auto value = container.read<AsyncValue<int>>(watchesLateProvider);
    ASSERT_TRUE(value.hasError());
    try {
        std::rethrow_exception(value.errorPtr());
    } catch (const StateError& e) {
        EXPECT_NE(std::string(e.what()).find("watchesLateProvider"), std::string::npos) << e.what();
    } catch (...) {
        ADD_FAILURE() << "not a StateError";
    }
}

// A build of a unit that was disposed (or rebuilt) ends at its next await by itself.
int stepsRun = 0;
FutureProvider<int> stepsProvider("stepsProvider", Lifetime::autoDispose, [](Ref ref) -> Task<int> {
    co_await delay(ref.scheduler(), Milliseconds(10));
    ++stepsRun;
    co_await delay(ref.scheduler(), Milliseconds(10));
    ++stepsRun;
    co_return stepsRun;
});

TEST_F(ContainerTest, BuildOfADisposedUnitStopsAtItsNextAwait) {
    stepsRun = 0;
    {
        auto sub = container.listen<AsyncValue<int>>(stepsProvider, [](const AsyncValue<int>&) {});
    }
    scheduler.runPending();
    ASSERT_FALSE(container.exists<AsyncValue<int>>(stepsProvider));
    scheduler.advance(Milliseconds(100));
    EXPECT_EQ(stepsRun, 0);
}

// A listener that throws: whoever wrote the change (a load completing on the scheduler, a holder's
// setState, an invalidate, a discard at the end of the turn) goes on; the failure goes to the
// container's reporter with the unit's name, and the other listeners still hear of the change.
struct ThrowingListenerCase {
    const char* name;
    // Makes loadProvider's listeners hear one settled change.
    void (*write)(ContainerTest& t, Container& c, ManualScheduler& s);
};

class ThrowingListener : public ContainerTest, public ::testing::WithParamInterface<ThrowingListenerCase> {};

TEST_P(ThrowingListener, IsReportedAndNeverReachesTheWriter) {
    std::vector<std::string> reported;
    container.setCallbackErrorReporter([&](const char* unit, std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            reported.push_back(std::string(unit) + ": " + e.what());
        }
    });
    auto throwing = container.listen<AsyncValue<int>>(loadProvider, [](const AsyncValue<int>& v) {
        if (!v.isLoading()) throw std::runtime_error("listener failed");
    });
    int heard = 0;
    auto healthy = container.listen<AsyncValue<int>>(loadProvider, [&](const AsyncValue<int>& v) {
        if (!v.isLoading()) ++heard;
    });
    scheduler.advance(Milliseconds(100));
    reported.clear();
    heard = 0;
    EXPECT_NO_THROW(GetParam().write(*this, container, scheduler));
    EXPECT_EQ(reported, std::vector<std::string>{"loadProvider: listener failed"});
    EXPECT_EQ(heard, 1);
    // The container goes on: the next change reaches both again.
    pair().setB(4);
    scheduler.advance(Milliseconds(100));
    EXPECT_EQ(heard, 2);
    EXPECT_EQ(reported.size(), 2u);
}

const ThrowingListenerCase throwingListenerCases[] = {
    {"an asynchronous load completing",
     [](ContainerTest& t, Container&, ManualScheduler& s) {
         t.pair().setB(2);
         s.advance(Milliseconds(100));
     }},
    {"an invalidate whose load completes",
     [](ContainerTest&, Container& c, ManualScheduler& s) {
         c.invalidate<AsyncValue<int>>(loadProvider);
         s.advance(Milliseconds(100));
     }},
};

INSTANTIATE_TEST_SUITE_P(State, ThrowingListener, ::testing::ValuesIn(throwingListenerCases), [](const auto& info) {
    std::string name = info.param.name;
    for (char& ch : name)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
});

TEST_F(ContainerTest, ThrowingListenerOfAHolderIsReportedAndSetStateGoesOn) {
    int reports = 0;
    container.setCallbackErrorReporter([&](const char* unit, std::exception_ptr) {
        EXPECT_STREQ(unit, "pairProvider");
        ++reports;
    });
    auto throwing = container.listen<Pair>(pairProvider, [](const Pair&) { throw std::runtime_error("view failed"); });
    int wholeSeen = -1;
    auto healthy = container.listen<int>(wholeProvider, [&](const int& v) { wholeSeen = v; });
    EXPECT_NO_THROW(pair().setB(3));
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(wholeSeen, 3);
}

// What a unit's build registers runs under the same rule: a throwing onDispose callback is reported,
// and the discard at the end of the turn finishes.
Provider<int> throwsOnDisposeProvider("throwsOnDisposeProvider", Lifetime::autoDispose, [](const Ref& ref) {
    ref.onDispose([] { throw std::runtime_error("cleanup failed"); });
    ref.onDispose([] { ++counts.disposed; });
    return 1;
});

TEST_F(ContainerTest, ThrowingDisposeCallbackIsReportedAndTheOthersRun) {
    int reports = 0;
    container.setCallbackErrorReporter([&](const char* unit, std::exception_ptr) {
        EXPECT_STREQ(unit, "throwsOnDisposeProvider");
        ++reports;
    });
    EXPECT_EQ(container.read<int>(throwsOnDisposeProvider), 1);
    EXPECT_NO_THROW(scheduler.runPending());
    EXPECT_FALSE(container.exists<int>(throwsOnDisposeProvider));
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(counts.disposed, 1);
}

// Ranks only ever rise: a unit that once sat below a long chain keeps its rank after the chain is
// discarded. A new watcher below it is no cycle.
ProviderFamily<int, int> chainLinkProvider("chainLinkProvider", Lifetime::autoDispose, [](const Ref& ref, const int& n) {
    if (n == 0) return ref.watch(UnitHandle<Pair>(pairProvider), [](const Pair& p) { return p.a; });
    return ref.watch<int>(chainLinkProvider(n - 1)) + 1;
});
Provider<int> onceDeepProvider("onceDeepProvider", Lifetime::autoDispose, [](const Ref& ref) {
    const int b = ref.watch(UnitHandle<Pair>(pairProvider), [](const Pair& p) { return p.b; });
    if (b == 0) return ref.watch<int>(chainLinkProvider(30));
    return b;
});
Provider<int> belowOnceDeepProvider("belowOnceDeepProvider", Lifetime::autoDispose,
                                    [](const Ref& ref) { return ref.watch<int>(onceDeepProvider) * 2; });

TEST_F(ContainerTest, WatcherOfAUnitWhoseDeepSourcesWereDiscardedIsNoCycle) {
    auto deep = container.listen<int>(onceDeepProvider, [](const int&) {});
    EXPECT_EQ(container.read<int>(onceDeepProvider), 30);
    pair().setB(1);
    scheduler.runPending();
    ASSERT_FALSE(container.exists<int>(chainLinkProvider(0)));
    int seen = 0;
    auto below = container.listen<int>(belowOnceDeepProvider, [&](const int& v) { seen = v; });
    EXPECT_EQ(container.read<int>(belowOnceDeepProvider), 2);
    pair().setB(5);
    EXPECT_EQ(seen, 10);
}

// A cycle closed by a rebuild (the first build had none) is the closing unit's error, names it, and
// ends: propagation does not go round it.
int cycleBuilds = 0;
extern Provider<int> cycleBackProvider;
Provider<int> cycleFrontProvider("cycleFrontProvider", Lifetime::autoDispose, [](const Ref& ref) {
    ++cycleBuilds;
    const int a = ref.watch(UnitHandle<Pair>(pairProvider), [](const Pair& p) { return p.a; });
    if (a == 0) return 0;
    return ref.watch<int>(cycleBackProvider) + a;
});
Provider<int> cycleBackProvider("cycleBackProvider", Lifetime::autoDispose, [](const Ref& ref) {
    ++cycleBuilds;
    return ref.watch<int>(cycleFrontProvider) + 1;
});

TEST_F(ContainerTest, CycleClosedByARebuildIsTheClosingUnitsErrorAndStops) {
    cycleBuilds = 0;
    auto back = container.listen<int>(cycleBackProvider, [](const int&) {});
    EXPECT_EQ(container.read<int>(cycleBackProvider), 1);
    EXPECT_NO_THROW(pair().setA(1));
    EXPECT_LT(cycleBuilds, 10);
    try {
        container.read<int>(cycleFrontProvider);
        ADD_FAILURE() << "the cycle was not refused";
    } catch (const StateError& e) {
        EXPECT_NE(std::string(e.what()).find("cycleFrontProvider' depends on itself"), std::string::npos) << e.what();
    }
    EXPECT_THROW(container.read<int>(cycleBackProvider), StateError);
    // Without the cycle both recover.
    EXPECT_NO_THROW(pair().setA(0));
    EXPECT_EQ(container.read<int>(cycleBackProvider), 1);
}

}  // namespace
}  // namespace kinlo
