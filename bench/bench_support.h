// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Helpers shared by the benchmarks.
//
// minMaxStatistics: with --benchmark_repetitions, min and max across the
// repetitions besides the library's mean, median, stddev and cv, for the time
// and every counter; scripts/bench prints the median, min and max rows.
//
// PairedRatio: the ratio of two timings taken pair by pair. Each iteration
// times side A and side B back to back over the same input, the order
// swapping every iteration, and keeps A / B. The figure is the median of
// those per-pair ratios with its interquartile range, so a change of machine
// load (the machine is shared) moves both sides of a pair alike, which the
// quotient of two separately run benchmarks does not. Counters, for a name N:
// N (median of A / B), N_p25 and N_p75 (its interquartile range), N_a_ns and
// N_b_ns (the median time of each side); with reportDifference also
// N_minus_ns (the median of the per-pair differences A - B).
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace bench {

// For ->Apply(bench::minMaxStatistics).
inline void minMaxStatistics(benchmark::internal::Benchmark* b) {
  b->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
  b->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); });
}

class PairedRatio {
 public:
  // Each side is run `batch` times per timing, so that reading the clock
  // stays small against what is timed.
  explicit PairedRatio(int batch = 1) : batch_(batch) {}

  template <class A, class B>
  void pair(A&& a, B&& b) {
    double ta, tb;
    if (first_a_) {
      ta = time(a);
      tb = time(b);
    } else {
      tb = time(b);
      ta = time(a);
    }
    first_a_ = !first_a_;
    a_ns_.push_back(ta);
    b_ns_.push_back(tb);
    ratios_.push_back(ta / tb);
  }

  // As pair(), for sides that time themselves: each returns its own duration
  // in nanoseconds (a start-up timed to its first frame, say).
  template <class A, class B>
  void pairTimed(A&& a, B&& b) {
    double ta, tb;
    if (first_a_) {
      ta = a();
      tb = b();
    } else {
      tb = b();
      ta = a();
    }
    first_a_ = !first_a_;
    a_ns_.push_back(ta);
    b_ns_.push_back(tb);
    ratios_.push_back(ta / tb);
  }

  // Besides report(): N_minus_ns, the median of the per-pair differences A - B.
  void reportDifference(benchmark::State& state, const std::string& name) {
    if (a_ns_.empty()) return;
    std::vector<double> differences;
    for (std::size_t i = 0; i < a_ns_.size(); ++i) differences.push_back(a_ns_[i] - b_ns_[i]);
    state.counters[name + "_minus_ns"] = quantile(differences, 0.5);
  }

  void report(benchmark::State& state, const std::string& name) {
    if (ratios_.empty()) return;
    state.counters[name] = quantile(ratios_, 0.5);
    state.counters[name + "_p25"] = quantile(ratios_, 0.25);
    state.counters[name + "_p75"] = quantile(ratios_, 0.75);
    state.counters[name + "_a_ns"] = quantile(a_ns_, 0.5);
    state.counters[name + "_b_ns"] = quantile(b_ns_, 0.5);
  }

 private:
  template <class F>
  double time(F& f) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < batch_; ++i) f();
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::nano>(end - start).count() / batch_;
  }

  static double quantile(std::vector<double> v, double q) {
    const auto k = static_cast<std::size_t>(q * static_cast<double>(v.size() - 1) + 0.5);
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(k), v.end());
    return v[k];
  }

  int batch_;
  bool first_a_ = true;
  std::vector<double> a_ns_, b_ns_, ratios_;
};

}  // namespace bench
