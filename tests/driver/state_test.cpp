// The game's FEN reader: a position set up switches the book off and clears
// a refusal; a refused one, for malformed text or for a check of the side not
// to move, changes neither the position nor the flags.
#include <gtest/gtest.h>

#include <cstring>

#include "game_setup.h"

using namespace game_setup;

namespace {

TEST(GamePosition, SetUpSwitchesTheBookOff) {
    newGame();
    engine.bookActive = 1;
    engine.positionRefused = 1;
    ASSERT_EQ(setGamePosition(START_FEN), 1);
    EXPECT_EQ(engine.bookActive, 0);
    EXPECT_EQ(engine.positionRefused, 0);
}

TEST(GamePosition, RefusedTextKeepsPositionAndFlags) {
    const char *cases[] = {
        "4k3/8/8/8/8/8/8/4K3/8 w - - 0 1", // nine ranks
        "8/8/8/8/8/8/8/4K3 w - - 0 1",     // no black king
        "4k3/8/8/8/8/8/8/4R1K1 w - - 0 1", // the side not to move in check
        "8/8/8/8/8/8/3k4/4K3 b - - 0 1",   // kings side by side
    };
    static Position old;
    for (const char *fen : cases) {
        SCOPED_TRACE(fen);
        newGame("r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 5 4");
        engine.bookActive = 1;
        memcpy(&old, &pos, sizeof pos);
        EXPECT_EQ(setGamePosition(fen), 0);
        EXPECT_EQ(engine.bookActive, 1);
        EXPECT_EQ(memcmp(&old, &pos, sizeof pos), 0);
    }
    engine.bookActive = 0;
}

} // namespace
