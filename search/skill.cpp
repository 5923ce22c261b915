// Levels of play: the strength asked for, the search it gets and the choice
// among that search's lines.
#include "skill.h"

#include <chrono>
#include <cmath>
#include <cstring>

namespace {

// The rating scale onto strength: straight lines between measured points,
// fitted to matches at 40 moves in 10 seconds against stockfish at its own
// UCI_Elo (tools/calibrate_levels.sh); the last point is full strength.
struct EloPoint {
    double elo;
    double strength;
};
constexpr EloPoint ELO_SCALE[] = {{800, 0}, {935, 5}, {1330, 10}, {1560, 15}, {1860, 18}, {2000, FULL_STRENGTH}};

// Lines searched at every level below full: enough that a plausible second
// choice is among them, few enough that each stays deep.
constexpr int SKILL_LINES = 5;
// The main thread's nodes for the move: doubled every LEVELS_PER_DOUBLING
// levels, since playing strength grows about evenly with each doubling. Past
// the middle levels the clock is usually the tighter limit.
constexpr double NODES_AT_STRENGTH_0 = 4000;
constexpr double LEVELS_PER_DOUBLING = 2.0;
// The deepest iteration: the search checks its node count only every few
// thousand nodes, too seldom to hold the lowest levels to a few plies.
constexpr double DEPTH_AT_STRENGTH_0 = 1.0;
constexpr double DEPTH_PER_LEVEL = 0.5;
// Centipawns of score difference per factor e of a line's chance, at
// strength 0 and just below full; in between on a straight line, which
// spreads the levels' ratings about evenly (a square law left levels 16-19
// as strong as full).
constexpr double TEMPERATURE_AT_STRENGTH_0 = 160;
constexpr double TEMPERATURE_AT_FULL = 8;
// Scores beyond this count as this: a mate is then an advantage like any
// large one, and the weights stay finite.
constexpr int SCORE_BOUND = 2000;

constexpr int MAX_NODE_LIMIT_EXPONENT = 40;

RootLine kept[MAX_ROOT_LINES];
int keptCount;
int keptWanted;

SkillRandom source;
bool seeded;

} // namespace

SkillSettings skillSettings;

double strengthOfElo(int elo) {
    const double e = elo < SKILL_ELO_MIN ? SKILL_ELO_MIN : elo > SKILL_ELO_MAX ? SKILL_ELO_MAX : elo;
    constexpr int points = int(sizeof ELO_SCALE / sizeof ELO_SCALE[0]);
    if (e <= ELO_SCALE[0].elo) return ELO_SCALE[0].strength;
    for (int i = 1; i < points; i++) {
        const EloPoint &a = ELO_SCALE[i - 1], &b = ELO_SCALE[i];
        if (e < b.elo) return a.strength + (b.strength - a.strength) * (e - a.elo) / (b.elo - a.elo);
    }
    return FULL_STRENGTH;
}

double skillStrength(const SkillSettings &s) {
    if (s.limitStrength) return strengthOfElo(s.elo);
    const int level = s.level < SKILL_LEVEL_MIN ? SKILL_LEVEL_MIN : s.level > SKILL_LEVEL_MAX ? SKILL_LEVEL_MAX : s.level;
    return FULL_STRENGTH * (level - SKILL_LEVEL_MIN) / (SKILL_LEVEL_MAX - SKILL_LEVEL_MIN);
}

// splitmix64: every seed, 0 included, gives a full-period sequence.
uint64_t SkillRandom::next() {
    uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

double SkillRandom::uniform() { return (double(next() >> 11) + 0.5) / 9007199254740992.0; }

void seedSkillRandom(uint64_t seed) {
    if (seed == 0) {
        // Not the same mistakes in every game: the moment the engine starts.
        seed = uint64_t(std::chrono::system_clock::now().time_since_epoch().count()) ^
               (uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) << 1);
    }
    source.state = seed;
    seeded = true;
}

SkillRandom &skillRandom() {
    if (!seeded) seedSkillRandom(0);
    return source;
}

SkillPlan planSkill(double strength, SkillRandom &random) {
    SkillPlan plan{};
    plan.strength = strength < 0 ? 0 : strength;
    plan.active = plan.strength < FULL_STRENGTH;
    if (!plan.active) return plan;
    plan.lines = SKILL_LINES;
    const double exponent = plan.strength / LEVELS_PER_DOUBLING;
    plan.nodeLimit = uint64_t(NODES_AT_STRENGTH_0 * std::exp2(exponent < MAX_NODE_LIMIT_EXPONENT ? exponent
                                                                                                 : MAX_NODE_LIMIT_EXPONENT));
    // Between two whole depths, the deeper one as often as the strength is
    // near it: strength stays continuous.
    const double depth = DEPTH_AT_STRENGTH_0 + DEPTH_PER_LEVEL * plan.strength;
    const double whole = std::floor(depth);
    plan.depthLimit = int(whole) + (random.uniform() < depth - whole ? 1 : 0);
    if (plan.depthLimit < 1) plan.depthLimit = 1;
    if (plan.depthLimit > MAX_ITERATION) plan.depthLimit = MAX_ITERATION;
    plan.temperature = TEMPERATURE_AT_STRENGTH_0 +
                       (TEMPERATURE_AT_FULL - TEMPERATURE_AT_STRENGTH_0) * plan.strength / FULL_STRENGTH;
    return plan;
}

int chooseSkillLine(const RootLine *lines, int count, double temperature, SkillRandom &random) {
    if (count <= 1) return 0;
    if (temperature < 1) temperature = 1;
    // Gumbel noise on each score in temperatures: the largest sum falls on
    // line i with a chance proportional to exp(score_i / temperature).
    int chosen = 0;
    double best = -HUGE_VAL;
    for (int i = 0; i < count; i++) {
        int score = lines[i].score;
        score = score > SCORE_BOUND ? SCORE_BOUND : score < -SCORE_BOUND ? -SCORE_BOUND : score;
        const double value = score / temperature - std::log(-std::log(random.uniform()));
        if (value > best) {
            best = value;
            chosen = i;
        }
    }
    return chosen;
}

void forgetSkillLines(int wanted) {
    keptCount = 0;
    keptWanted = wanted;
}

void noteSkillLines(const RootLine *lines, int count) {
    if (count <= 0 || count > MAX_ROOT_LINES) return;
    for (int i = 0; i < count; i++)
        if (lines[i].partial) return;
    // A set of every line wanted is only replaced by a deeper one of them all;
    // until there is one, the set with the most lines so far, the deepest.
    if (keptCount >= keptWanted && count < keptWanted) return;
    if (count < keptCount && count < keptWanted) return;
    memcpy(kept, lines, sizeof(RootLine) * size_t(count));
    keptCount = count;
}

int skillLineCount() { return keptCount; }
const RootLine *skillLines() { return kept; }
