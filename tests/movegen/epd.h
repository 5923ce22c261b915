// Perft positions with their counts, from EPD lines "FEN ;D1 n ;D2 n ...":
// blank lines, comment lines (#) and lines without counts are skipped.
#pragma once

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

struct EpdCase {
    std::string fen;
    std::vector<uint64_t> counts; // counts[d - 1] at depth d
};

inline std::vector<EpdCase> readEpd(const std::string &path) {
    std::vector<EpdCase> cases;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        const size_t cut = line.find(" ;");
        if (line.empty() || line[0] == '#' || cut == std::string::npos) continue;
        EpdCase c{line.substr(0, cut), {}};
        std::istringstream rest(line.substr(cut));
        std::string field;
        while (std::getline(rest, field, ';')) {
            unsigned depth;
            unsigned long long n;
            if (sscanf(field.c_str(), " D%u %llu", &depth, &n) == 2) c.counts.push_back(n);
        }
        cases.push_back(c);
    }
    return cases;
}
