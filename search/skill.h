// Levels of play below full strength: a search of several lines, shallower
// and with fewer nodes the weaker the level, and a choice among those lines
// whose mistakes grow, in number and in size, as the level falls. Full
// strength is the exact search, untouched.
#pragma once

#include <cstdint>

#include "search.h"

// One strength for every way of asking: Skill Level 0 to 20 is the strength
// itself; UCI_Elo maps onto the same scale. FULL_STRENGTH and above is the
// engine's own search.
constexpr int SKILL_LEVEL_MIN = 0;
constexpr int SKILL_LEVEL_MAX = 20;
constexpr double FULL_STRENGTH = 20.0;
constexpr int SKILL_ELO_MIN = 1350;
constexpr int SKILL_ELO_MAX = 2000;

// The strength, 0.0 to FULL_STRENGTH, of a rating on the scale UCI_Elo
// speaks of (clamped to SKILL_ELO_MIN..SKILL_ELO_MAX).
double strengthOfElo(int elo);

// What the options ask for: UCI_Elo when strength is limited, else the level.
struct SkillSettings {
    int level = SKILL_LEVEL_MAX;
    bool limitStrength = false;
    int elo = SKILL_ELO_MAX;
};
extern SkillSettings skillSettings;
double skillStrength(const SkillSettings &s = skillSettings);

// The random source of the weaker levels: small, fast and seedable, so that
// a test can replay a choice. Seed 0 takes one from the clock.
struct SkillRandom {
    uint64_t state;
    explicit SkillRandom(uint64_t seed = 1) : state(seed) {}
    uint64_t next();
    double uniform(); // in (0, 1): never 0, never 1
};
// The engine's own, seeded from the clock at its first use unless a seed
// was given before.
SkillRandom &skillRandom();
void seedSkillRandom(uint64_t seed);

// How a search at a strength below full runs, and how it chooses.
struct SkillPlan {
    bool active;         // false: the exact search, nothing changed
    double strength;
    int lines;           // lines searched, of which one is chosen
    int depthLimit;      // deepest iteration
    uint64_t nodeLimit;  // nodes of the main search thread
    double temperature;  // centipawns: the size of a likely mistake
};
// Draws from random for the depth of a strength between two whole depths.
SkillPlan planSkill(double strength, SkillRandom &random);

// The index of the line played among count lines (best first, or in any
// order): each line's chance falls exponentially with its score's distance
// below the best, temperature centipawns for each factor of e. A mate and a
// large gain weigh as a bounded advantage, so that nothing overflows.
int chooseSkillLine(const RootLine *lines, int count, double temperature, SkillRandom &random);

// The lines of the last iteration that searched them all, kept while the
// search deepens: an iteration cut short has only its first line, and the
// choice is among lines of one depth. wanted: the lines the search asks for.
void forgetSkillLines(int wanted);
void noteSkillLines(const RootLine *lines, int count);
int skillLineCount();
const RootLine *skillLines();
