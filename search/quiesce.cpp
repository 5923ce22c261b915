// Quiescence search: captures and queen promotions (every evasion when in
// check) until the position is quiet. Fails hard at beta. It never touches
// the transposition table, the clock or the input, and counts its nodes in
// quiesceNodes, one per move made.
#include "../eval/eval.h"
#include "../movegen/movegen.h"
#include "search.h"

// Ordering key by captured kind: the most valuable victim first, quiet
// evasions (key 0) last.
#if !QUORVANE_PRIMARY
const int CAPTURE_ORDER[8] = {0, 9900001, 9900002, 0, 9900001, 9900002, 9900003, 9900004};
#endif

SEARCH_COPY_BEGIN

static constexpr int NO_SCORE = -32000;
static constexpr int MATE_SCORE = 32000;
// Material this far beyond the window decides a node without evaluating it.
static constexpr int MATERIAL_MARGIN = 200;

int quiesce(Bitboard checkers, Colour side, int ply, int alpha, int beta) {
    assert(ply >= 0 && ply < MAX_PLY);
    const int material = side == WHITE ? pos.materialBalance : -pos.materialBalance;
    if (ply == MAX_PLY - 1) return material + countedEvaluate(side);

    int best = NO_SCORE;
    const bool inCheck = checkers != 0;
    if (!inCheck) {
        if (material - MATERIAL_MARGIN >= beta) return beta;
        if (material + MATERIAL_MARGIN > alpha) {
            int standPat = material + countedEvaluate(side);
            best = standPat;
            if (standPat > alpha) {
                if (standPat >= beta) return beta;
                alpha = standPat;
            }
        }
    }

    listTacticalMoves(checkers, side, ply);
    Move *row = moveList[ply];
    const int count = moveCount[ply];
    if (inCheck && count == 0) return ply - MATE_SCORE;

    for (int i = 0; i < count; i++) {
        // Lazy selection: one move per step, so a cut-off spares sorting the rest.
        int chosen = i, bestKey = ORDER_FLOOR;
        for (int j = i; j < count; j++) {
            int key = CAPTURE_ORDER[moveCaptured(row[j])];
            if (key > bestKey) {
                bestKey = key;
                chosen = j;
            }
        }
        const Move move = row[chosen];
        row[chosen] = row[i];

        // A cheaper piece taken by a dearer one must survive the exchange.
        if (!inCheck && movePromotion(move) == 0 &&
            PIECE_VALUE[moveCaptured(move)] < PIECE_VALUE[movePiece(move)] && exchangeLoses(move))
            continue;

        SavedBoard saved;
        makeMoveSaving(side, move, saved);
        stats.quiesceNodes++;
        const Colour other = side ^ 1;
        int score = -quiesce(checkersAfterMove(side, move), other, ply + 1, -beta, -alpha);
        restoreBoard(saved);

        if (score > best) {
            if (score > alpha) {
                if (score >= beta) return beta;
                alpha = score;
            }
            best = score;
        }
    }

    if (best >= NO_SCORE + 1) return best;
    // Nothing gave a score: not evaluated above and no move searched.
    return material + countedEvaluate(side);
}
SEARCH_COPY_END
