#include "notetext.h"

#include <climits>
#include <vector>

namespace notes {

// What to write instead of `word`, a number with more glued to it that the
// game read only the start of: "write `2500` (milliseconds)" for `2.5s` in a
// field of milliseconds (`ms`), "write `1500` (no separators)" for `1,500`,
// "write `120` (milliseconds, with no unit)" for `120ms`.
std::string advice(const std::string& word, bool ms) {
    const std::string whole = ms ? "write a whole number of milliseconds" : "write a whole number";
    size_t i = 0;
    const bool negative = i < word.size() && word[i] == '-';
    i += i < word.size() && (word[i] == '-' || word[i] == '+') ? 1 : 0;
    auto digit = [&](size_t k) { return k < word.size() && word[k] >= '0' && word[k] <= '9'; };
    // Digits in groups: "1,500" or "1_500" are thousands, "2,5" a decimal comma.
    std::vector<std::string> groups(1);
    bool separated = false;
    while (digit(i) ||
           (i + 1 < word.size() && std::string(",_'").find(word[i]) != std::string::npos &&
            !groups.back().empty() && digit(i + 1))) {
        if (digit(i)) {
            groups.back() += word[i];
        } else {
            groups.emplace_back();
            separated = true;
        }
        ++i;
    }
    std::string digits = groups[0];
    std::string fraction;
    bool thousands = separated;
    for (size_t g = 1; g < groups.size(); ++g) {
        thousands = thousands && groups[g].size() == 3;
        digits += groups[g];
    }
    if (separated && !thousands) {
        if (groups.size() != 2 || word.find(',') == std::string::npos) {
            return whole;
        }
        digits = groups[0]; // a decimal comma
        fraction = groups[1];
    }
    if (i + 1 < word.size() && word[i] == '.' && digit(i + 1) && fraction.empty()) {
        for (++i; digit(i); ++i) {
            fraction += word[i];
        }
    }
    std::string unit = word.substr(i);
    for (char& c : unit) {
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    const bool msUnit = unit == "ms" || unit == "msec" || unit == "msecs";
    const bool seconds = ms && (unit == "s" || unit == "sec" || unit == "secs" ||
                                unit == "second" || unit == "seconds");
    if (digits.empty() || digits.size() > 12 || fraction.size() > 6) {
        return whole;
    }
    // The value in millionths, scaled to milliseconds from seconds.
    long long millionths = std::stoll(digits) * 1000000;
    for (size_t k = 0; k < fraction.size(); ++k) {
        long long place = 100000;
        for (size_t d = 0; d < k; ++d) {
            place /= 10;
        }
        millionths += (fraction[k] - '0') * place;
    }
    if (seconds) {
        millionths *= 1000;
    }
    if (millionths % 1000000 != 0) {
        return whole;
    }
    const long long value = (negative ? -1 : 1) * (millionths / 1000000);
    if (value < INT_MIN || value > INT_MAX) {
        return whole;
    }
    const std::string write = "write `" + std::to_string(value) + "`";
    if (seconds) {
        return write + " (milliseconds)";
    }
    if (ms && msUnit) {
        return write + " (milliseconds, with no unit)";
    }
    if (thousands) {
        return write + " (no separators)";
    }
    return write;
}

} // namespace notes
