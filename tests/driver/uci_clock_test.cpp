// UCI's clock fields as the time manager gets them: the side to move's
// clock and increment to the millisecond, moves to go, a fixed move time
// (none given, zero or negative), and the Move Overhead. Each "go" searches
// one ply; the limits it set stay in the search records.
#include <gtest/gtest.h>

#include <string>

#include "game_setup.h"
#include "tests/search/clock_of.h"

using namespace game_setup;

namespace {

TimeControl moveTimeOf(int64_t moveTime, int64_t overhead) {
    TimeControl tc = {};
    tc.moveTimeMs = moveTime;
    tc.moveOverheadMs = overhead;
    return tc;
}

// The engine's output is dropped, a line at a time, so that the test's own
// reports are seen.
struct UciSession {
    const ThinkProtocol *protocol = thinkProtocol;
    UciSession() {
        newGame();
        quietly([] { startUci(); });
    }
    void run(const std::string &line) {
        quietly([&] { runUciLine(line.c_str()); });
    }
    template <typename F> static void quietly(F f) {
        fflush(stdout);
        testing::internal::CaptureStdout();
        f();
        fflush(stdout);
        testing::internal::GetCapturedStdout();
    }
    ~UciSession() {
        thinkProtocol = protocol;
        engine.engineColour = -1;
    }
};

TEST(UciClock, GoFieldsReachTheTimeManager) {
    struct Case {
        const char *position, *go;
        int64_t overhead;
        TimeControl expected;
    } cases[] = {
        {"position startpos", "go wtime 100000 btime 1 winc 999 binc 0", 50, clockOf(100000, 999, 0, 50)},
        {"position startpos moves e2e4", "go wtime 1 btime 100000 winc 0 binc 999", 50, clockOf(100000, 999, 0, 50)},
        {"position startpos", "go wtime 1000 btime 1000 winc 500 binc 500", 50, clockOf(1000, 500, 0, 50)},
        {"position startpos", "go wtime 30000 btime 30000 movestogo 5", 50, clockOf(30000, 0, 5, 50)},
        {"position startpos", "go wtime 1500 btime 1500 movestogo 1", 1000, clockOf(1500, 0, 1, 1000)},
        {"position startpos", "go wtime -200 btime 1000", 50, clockOf(-200, 0, 0, 50)},
        {"position startpos", "go movetime 3000", 50, moveTimeOf(3000, 50)},
        {"position startpos", "go movetime 3000", 0, moveTimeOf(3000, 0)},
        {"position startpos", "go movetime 0", 50, moveTimeOf(1, 50)},
        {"position startpos", "go movetime -5", 50, moveTimeOf(1, 50)},
        {"position startpos", "go depth 1", 50, moveTimeOf(0, 50)},
        {"position startpos", "go winc 500 movestogo 3", 50, moveTimeOf(0, 50)},
        {"position startpos", "go wtime 10000 btime 10000 movetime 3000", 50, [] {
             TimeControl tc = clockOf(10000, 0, 0, 50);
             tc.moveTimeMs = 3000;
             return tc;
         }()},
    };
    UciSession uci;
    uci.run("setoption name OwnBook value false");
    for (const Case &c : cases) {
        engine.moveOverheadMs = c.overhead;
        uci.run(c.position);
        stats.softLimit = stats.hardLimit = -1;
        uci.run(std::string(c.go) + " depth 1");
        const TimePlan plan = planTime(c.expected);
        EXPECT_EQ(stats.softLimit, plan.softMs) << c.position << ", " << c.go << ", overhead " << c.overhead;
        EXPECT_EQ(stats.hardLimit, plan.hardMs) << c.position << ", " << c.go << ", overhead " << c.overhead;
    }
    uci.run("setoption name OwnBook value true");
    engine.moveOverheadMs = MOVE_OVERHEAD_DEFAULT_MS;
}

} // namespace
