// Levels of play: the rating scale onto strength, the random source against
// its published sequence, the plan of each strength, the choice among lines
// against the law it follows (a line's chance proportional to
// exp(score / temperature)), and the lines kept while a search deepens.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "search/skill.h"

namespace {

RootLine lineOf(int score, int depth = 5, bool partial = false, Move first = 1) {
    RootLine l{};
    l.score = score;
    l.depth = depth;
    l.partial = partial;
    l.length = 1;
    l.pv[0] = first;
    return l;
}

TEST(Skill, EloMapsOntoStrengthWithinItsRange) {
    // The top of the range, UCI_Elo's default, is full strength; the bottom
    // is a level well below it (650 points cannot be the top few levels:
    // the top of the range alone is worth hundreds of points); beyond the
    // range, as at its ends.
    EXPECT_EQ(strengthOfElo(SKILL_ELO_MAX), FULL_STRENGTH);
    EXPECT_EQ(strengthOfElo(SKILL_ELO_MAX + 400), FULL_STRENGTH);
    EXPECT_LT(strengthOfElo(SKILL_ELO_MIN), FULL_STRENGTH * 3 / 4);
    EXPECT_EQ(strengthOfElo(SKILL_ELO_MIN - 400), strengthOfElo(SKILL_ELO_MIN));
    // Never weaker for a higher rating, stronger over any hundred points
    // until full strength, always within the scale.
    for (int elo = SKILL_ELO_MIN; elo < SKILL_ELO_MAX; elo++) {
        const double s = strengthOfElo(elo);
        ASSERT_GE(s, 0.0);
        ASSERT_LE(s, FULL_STRENGTH);
        ASSERT_LE(s, strengthOfElo(elo + 1)) << elo;
        if (s < FULL_STRENGTH && elo + 100 <= SKILL_ELO_MAX) {
            ASSERT_LT(s, strengthOfElo(elo + 100)) << elo;
        }
    }
}

TEST(Skill, LimitStrengthChoosesEloOverTheLevel) {
    SkillSettings s;
    EXPECT_EQ(skillStrength(s), FULL_STRENGTH);
    s.level = 7;
    EXPECT_EQ(skillStrength(s), 7.0);
    s.limitStrength = true;
    EXPECT_EQ(skillStrength(s), FULL_STRENGTH); // UCI_Elo at its default, the top
    s.elo = SKILL_ELO_MIN;
    EXPECT_EQ(skillStrength(s), strengthOfElo(SKILL_ELO_MIN));
    EXPECT_LT(skillStrength(s), FULL_STRENGTH);
    s.limitStrength = false;
    EXPECT_EQ(skillStrength(s), 7.0);
}

TEST(Skill, RandomSourceIsSplitMix64) {
    // The first outputs of splitmix64 from seed 0, as published with it.
    SkillRandom r(0);
    EXPECT_EQ(r.next(), 0xe220a8397b1dcdafULL);
    EXPECT_EQ(r.next(), 0x6e789e6aa1b965f4ULL);
    EXPECT_EQ(r.next(), 0x06c45d188009454fULL);
    SkillRandom a(42), b(42), c(43);
    bool differ = false;
    for (int i = 0; i < 100; i++) {
        const uint64_t x = a.next();
        EXPECT_EQ(x, b.next());
        differ |= x != c.next();
    }
    EXPECT_TRUE(differ);
    double sum = 0;
    constexpr int N = 100000;
    for (int i = 0; i < N; i++) {
        const double u = a.uniform();
        ASSERT_GT(u, 0.0);
        ASSERT_LT(u, 1.0);
        sum += u;
    }
    EXPECT_NEAR(sum / N, 0.5, 0.01);
}

TEST(Skill, SeedGivenReplaysTheEnginesSource) {
    seedSkillRandom(99);
    const uint64_t first = skillRandom().next();
    seedSkillRandom(99);
    EXPECT_EQ(skillRandom().next(), first);
    seedSkillRandom(100);
    EXPECT_NE(skillRandom().next(), first);
}

TEST(Skill, FullStrengthIsTheExactSearch) {
    SkillRandom r(1);
    EXPECT_FALSE(planSkill(FULL_STRENGTH, r).active);
    EXPECT_FALSE(planSkill(FULL_STRENGTH + 1, r).active);
    EXPECT_TRUE(planSkill(FULL_STRENGTH - 0.01, r).active);
    EXPECT_TRUE(planSkill(-3, r).active);
}

TEST(Skill, WeakerStrengthsSearchLessAndChooseLooser) {
    SkillRandom r(7);
    SkillPlan previous{};
    for (int tenths = 0; tenths < 200; tenths++) {
        const SkillPlan p = planSkill(tenths / 10.0, r);
        ASSERT_TRUE(p.active);
        ASSERT_GE(p.lines, 2) << "a choice needs lines to choose from";
        ASSERT_GE(p.depthLimit, 1);
        if (tenths > 0) {
            EXPECT_GE(p.nodeLimit, previous.nodeLimit) << tenths;
            EXPECT_LT(p.temperature, previous.temperature) << tenths;
        }
        previous = p;
    }
    // Strength 0 searches a single ply; between two whole depths the deeper
    // one comes as often as the strength is near it.
    for (int i = 0; i < 100; i++) EXPECT_EQ(planSkill(0, r).depthLimit, 1);
    const double fractional = 3.0; // a depth of 2.5
    int deeper = 0, shallower = 0;
    for (int i = 0; i < 10000; i++) {
        const int d = planSkill(fractional, r).depthLimit;
        ASSERT_TRUE(d == 2 || d == 3) << d;
        (d == 3 ? deeper : shallower)++;
    }
    EXPECT_NEAR(deeper / 10000.0, 0.5, 0.03);
    EXPECT_GT(planSkill(19.9, r).depthLimit, planSkill(5, r).depthLimit);
}

TEST(Skill, ChoiceFollowsTheExponentialLaw) {
    // Two lines ln 3 temperatures apart: the better one three times as often.
    const double t = 50;
    const RootLine lines[] = {lineOf(0), lineOf(int(std::lround(-t * std::log(3.0))))};
    SkillRandom r(11);
    int best = 0;
    constexpr int N = 40000;
    for (int i = 0; i < N; i++) best += chooseSkillLine(lines, 2, t, r) == 0;
    EXPECT_NEAR(best / double(N), 0.75, 0.015);
    // Four lines: each one's share by its weight, in whatever order they come.
    const int scores[] = {-40, 25, 0, -100};
    std::vector<RootLine> four;
    double total = 0;
    for (int s : scores) four.push_back(lineOf(s)), total += std::exp(s / t);
    int counts[4] = {};
    for (int i = 0; i < N; i++) counts[chooseSkillLine(four.data(), 4, t, r)]++;
    for (int i = 0; i < 4; i++) EXPECT_NEAR(counts[i] / double(N), std::exp(scores[i] / t) / total, 0.015) << i;
}

TEST(Skill, LowerLevelsErrMoreOftenAndWorse) {
    // A middle game's lines: the best, two near it, two clearly worse.
    const RootLine lines[] = {lineOf(30), lineOf(20), lineOf(5), lineOf(-60), lineOf(-150)};
    SkillRandom r(3);
    double lastWrong = 2, lastLoss = 1e9;
    for (double strength : {0.0, 5.0, 10.0, 15.0, 19.0}) {
        const SkillPlan p = planSkill(strength, r);
        int wrong = 0;
        double loss = 0;
        constexpr int N = 20000;
        for (int i = 0; i < N; i++) {
            const int k = chooseSkillLine(lines, 5, p.temperature, r);
            wrong += k != 0;
            loss += lines[0].score - lines[k].score;
        }
        const double wrongShare = wrong / double(N), meanLoss = loss / N;
        EXPECT_LT(wrongShare, lastWrong) << strength;
        EXPECT_LT(meanLoss, lastLoss) << strength;
        lastWrong = wrongShare;
        lastLoss = meanLoss;
    }
}

TEST(Skill, MatesAndExtremeScoresStayInTheLines) {
    // A mate against quiet lines: a middling level plays it all but always.
    const RootLine mate[] = {lineOf(-10), lineOf(31999), lineOf(0), lineOf(15)};
    SkillRandom r(5);
    const SkillPlan middling = planSkill(10, r);
    int found = 0;
    for (int i = 0; i < 10000; i++) found += chooseSkillLine(mate, 4, middling.temperature, r) == 1;
    EXPECT_GE(found, 9990);
    // Scores at both ends of the scale, at every temperature: a valid line.
    const RootLine ends[] = {lineOf(-32000), lineOf(32000), lineOf(-31999)};
    for (double t : {0.0, 1.0, 160.0, 1e6})
        for (int i = 0; i < 100; i++) {
            const int k = chooseSkillLine(ends, 3, t, r);
            ASSERT_TRUE(k >= 0 && k < 3);
        }
    EXPECT_EQ(chooseSkillLine(ends, 1, 100, r), 0);
}

TEST(Skill, KeptLinesAreTheLastCompleteSet) {
    forgetSkillLines(3);
    EXPECT_EQ(skillLineCount(), 0);
    // Before any complete set: the one with the most lines, the deepest.
    const RootLine one[] = {lineOf(10, 1)};
    noteSkillLines(one, 1);
    EXPECT_EQ(skillLineCount(), 1);
    const RootLine two[] = {lineOf(12, 2), lineOf(3, 2)};
    noteSkillLines(two, 2);
    EXPECT_EQ(skillLineCount(), 2);
    noteSkillLines(one, 1);
    EXPECT_EQ(skillLineCount(), 2) << "fewer lines replaced more";
    const RootLine three[] = {lineOf(9, 3), lineOf(8, 3), lineOf(1, 3)};
    noteSkillLines(three, 3);
    ASSERT_EQ(skillLineCount(), 3);
    // A deeper iteration cut short, or with fewer lines, keeps the set.
    const RootLine cut[] = {lineOf(40, 4, true)};
    noteSkillLines(cut, 1);
    const RootLine fewer[] = {lineOf(7, 4), lineOf(6, 4)};
    noteSkillLines(fewer, 2);
    EXPECT_EQ(skillLineCount(), 3);
    EXPECT_EQ(skillLines()[0].depth, 3);
    const RootLine deeper[] = {lineOf(5, 4), lineOf(4, 4), lineOf(0, 4)};
    noteSkillLines(deeper, 3);
    EXPECT_EQ(skillLineCount(), 3);
    EXPECT_EQ(skillLines()[0].depth, 4);
    EXPECT_EQ(skillLines()[2].score, 0);
    forgetSkillLines(3);
    EXPECT_EQ(skillLineCount(), 0);
}

} // namespace
