#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "transfer_stats.h"

// What a benchmark run shows: the tables on standard output and the log of every single run.

namespace bench {

// Every run, one tab-separated line each, for a closer look later; nothing without a path.
class RunLog {
  public:
    explicit RunLog(const std::string& path);
    ~RunLog();
    RunLog(const RunLog&) = delete;
    RunLog& operator=(const RunLog&) = delete;

    void Add(const Cell& cell, const char* who, int pair, const Child& run, int updates = 0,
             double placingUs = 0);
    void Add(const Cell& cell, const char* who, int pair, const OursRun& run);

  private:
    std::FILE* file_ = nullptr;
};

// The fixed cost of one process of each client: wall seconds of an empty transfer.
struct StartCost {
    double ours = 0;
    double curl = 0;
};

// The cells' figures, as two tables.
void PrintTable(const std::vector<Cell>& cells, const StartCost& start);
// The candidate against curl and against ours.
void PrintCandidate(const std::vector<Cell>& cells, const std::string& candidate);
// Whether this run met the targets.
void PrintTargets(const std::vector<Cell>& cells);

// The direct links against the watch page's videos, and whether they kept its pace.
void PrintDirectLinks(const std::vector<LinkCell>& cells);

}  // namespace bench
