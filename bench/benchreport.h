#pragma once

// One line per measured figure, in a form scripts/bench collects into its table (and bench/results.md):
//
//   KORVANE-BENCH<TAB>name<TAB>figure<TAB>baseline<TAB>ratio<TAB>goal<TAB>met
//
// `figure` and `baseline` carry their unit ("312.4 ms", "0.8 % of a core"); `ratio` is a plain number
// or "-"; `goal` is a short text ("<= 1.5x", "<= +1 % of a core"); `met` is "yes" or "no". A benchmark
// prints as many lines as it has figures, anywhere in its output; everything else it prints is kept
// in the log. Tabs and line breaks inside a field become spaces.
#include <cstdio>
#include <string>

namespace korvane::bench {

inline std::string benchField(std::string text)
{
    for (char &c : text) {
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
    }
    return text.empty() ? std::string("-") : text;
}

inline void reportRow(const std::string &name, const std::string &figure, const std::string &baseline,
                      const std::string &ratio, const std::string &goal, bool met)
{
    std::printf("KORVANE-BENCH\t%s\t%s\t%s\t%s\t%s\t%s\n", benchField(name).c_str(), benchField(figure).c_str(),
                benchField(baseline).c_str(), benchField(ratio).c_str(), benchField(goal).c_str(),
                met ? "yes" : "no");
    std::fflush(stdout);
}

// A figure with no goal of its own (recorded for comparison): goal and met read "-".
inline void reportFigure(const std::string &name, const std::string &figure, const std::string &baseline,
                         const std::string &ratio)
{
    std::printf("KORVANE-BENCH\t%s\t%s\t%s\t%s\t-\t-\n", benchField(name).c_str(), benchField(figure).c_str(),
                benchField(baseline).c_str(), benchField(ratio).c_str());
    std::fflush(stdout);
}

inline std::string formatNumber(double value, int decimals = 1)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

} // namespace korvane::bench
