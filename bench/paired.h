#pragma once

// A measure against its peer in the same run: the two run in alternation, one of each per
// iteration, so that both see the same machine state; the medians of both times and of the
// ratios of the pairs are reported, with the ratio the measure is held to. scripts/bench
// gathers every benchmark that reports a `ratio` into one table.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace quenvo::bench {

template<typename Work> double millisecondsOf(Work &&work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

inline double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Reports `ours_ms`, `peer_ms`, `ratio` (median of ours ÷ peer per pair) and `target`.
inline void reportPairs(benchmark::State &state, const std::vector<double> &ours,
                        const std::vector<double> &peer, double target) {
    std::vector<double> ratios;
    for (std::size_t i = 0; i < ours.size() && i < peer.size(); ++i)
        if (peer[i] > 0) ratios.push_back(ours[i] / peer[i]);
    state.counters["ours_ms"] = median(ours);
    state.counters["peer_ms"] = median(peer);
    state.counters["ratio"] = median(ratios);
    state.counters["target"] = target;
}

// Times `ours` and `peer` once each per iteration, the order swapped every other iteration.
template<typename Ours, typename Peer>
void alternatePairs(benchmark::State &state, double target, Ours &&ours, Peer &&peer) {
    std::vector<double> oursTimes;
    std::vector<double> peerTimes;
    bool oursFirst = true;
    for (auto _ : state) {
        if (oursFirst) {
            oursTimes.push_back(millisecondsOf(ours));
            peerTimes.push_back(millisecondsOf(peer));
        } else {
            peerTimes.push_back(millisecondsOf(peer));
            oursTimes.push_back(millisecondsOf(ours));
        }
        oursFirst = !oursFirst;
    }
    reportPairs(state, oursTimes, peerTimes, target);
}

} // namespace quenvo::bench
