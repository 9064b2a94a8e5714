#pragma once
// What every benchmark shares: each goal is judged MET or NOT MET where it is printed, and the
// exit status follows from the verdicts, so a benchmark that misses a goal fails like a test.
//
//   exit 0  the benchmark ran to its end and met every goal (or was a smoke run)
//   exit 1  it ran to its end and missed at least one goal
//   exit 2  it could not run: a simulator did not start, a window did not open, a step did
//           not do its work, nothing was measured
//
// A smoke run (--smoke, or CALLNEST_BENCH_SMOKE=1) takes each benchmark's smallest size and
// one round. Its figures mean nothing on a loaded machine or under a sanitizer, so they are
// printed but not judged; what it proves is that the benchmark still runs to its end. It still
// exits 2 when it could not run.
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace bench {

constexpr int GoalMissed = 1;
constexpr int CouldNotRun = 2;

struct State {
    bool smoke = false;
    int met = 0;
    int missed = 0;
};

inline State& state() {
    static State s;
    return s;
}

// Reads the smoke switch and takes --smoke out of the arguments, so that the positional
// arguments keep their places. Call it before the application object sees argv.
inline void readArguments(int& argc, char** argv) {
    const char* env = std::getenv("CALLNEST_BENCH_SMOKE");
    state().smoke = env && *env && std::strcmp(env, "0") != 0;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--smoke") == 0)
            state().smoke = true;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
}

inline bool smoke() {
    return state().smoke;
}

// The verdict printed beside a goal; every call counts towards the exit status.
inline const char* verdict(bool met) {
    ++(met ? state().met : state().missed);
    return met ? "MET" : "NOT MET";
}

// The last line and the exit status of a benchmark that ran to its end.
inline int finish(const char* name) {
    const State& s = state();
    if (s.met + s.missed == 0) {
        std::fprintf(stderr, "%s: no goal was judged\n", name);
        return CouldNotRun;
    }
    if (s.smoke) {
        std::printf("%s: smoke run to the end (%d goals printed, not judged)\n", name,
                    s.met + s.missed);
        return 0;
    }
    std::printf("%s: %d of %d goals MET, %d NOT MET\n", name, s.met, s.met + s.missed, s.missed);
    return s.missed ? GoalMissed : 0;
}

// For a benchmark that cannot go on: says why on the error output and gives the status.
inline int couldNotRun(const char* name, const char* why) {
    std::fprintf(stderr, "%s: could not run: %s\n", name, why);
    return CouldNotRun;
}

} // namespace bench
