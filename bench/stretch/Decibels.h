// Energy ratios as the stretch benchmarks print them.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace corvanel::bench {

inline double Db(double ratio) {
    return 10.0 * std::log10(std::max(ratio, 1e-30));
}

// "none" where there was no energy at all (Db's floor).
inline std::string DbText(double db) {
    if (db <= -299.0)
        return "none";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f dB", db);
    return text;
}

} // namespace corvanel::bench
