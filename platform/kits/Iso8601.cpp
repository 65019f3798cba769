/*
 * Converts between time points and ISO 8601 text by way of whole days since 1970-01-01, without
 * consulting the device's time zone. Formatting splits the seconds into days and a remainder and
 * lets civilFromDays find the date; parsing validates the fields and goes back through
 * daysFromCivil. Those two functions must stay exact inverses, or a stored time would shift when
 * read again.
 */
#include "platform/kits/Iso8601.h"

#include <cstdio>

namespace bm {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's algorithm).
long long daysFromCivil(long long y, unsigned m, unsigned d) {
    // The year is counted from March, so January and February belong to the previous one and a
    // leap day comes last, where it moves no other date.
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day within the March-based year: 1 March gives 0, 1 January gives (153 * 10 + 2) / 5 = 306.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01, era is 4 and doe 135080, so 584388 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

void civilFromDays(long long z, long long& y, unsigned& m, unsigned& d) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

// Leaves out untouched unless n digits are present, and rejects signs and spaces.
bool digits(std::string_view s, std::size_t at, std::size_t n, int& out) {
    if (at + n > s.size()) return false;
    int v = 0;
    for (std::size_t i = at; i < at + n; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + (s[i] - '0');
    }
    out = v;
    return true;
}

unsigned daysInMonth(long long y, unsigned m) {
    static const unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : days[m - 1];
}

}  // namespace

std::string formatIso8601(WallTime t) {
    using namespace std::chrono;
    long long secs = duration_cast<seconds>(t.time_since_epoch()).count();
    // duration_cast truncates toward zero, so half a second before 1970 would come out as 0
    // instead of -1.
    if (t.time_since_epoch() < duration_cast<system_clock::duration>(seconds(secs))) --secs;  // floor
    // Days are floored too: second -1 gives day -1 and rem 86399, printed as 1969-12-31T23:59:59Z.
    long long days = secs >= 0 ? secs / 86400 : (secs - 86399) / 86400;
    long long rem = secs - days * 86400;
    long long y;
    unsigned m, d;
    civilFromDays(days, y, m, d);
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%04lld-%02u-%02uT%02lld:%02lld:%02lldZ", y, m, d, rem / 3600, (rem / 60) % 60,
                  rem % 60);
    return buffer;
}

std::optional<WallTime> parseIso8601(std::string_view s) {
    int y, mo, d, h, mi, se;
    // The size test must stay ahead of the direct indexing, which reaches s[16] here.
    if (!digits(s, 0, 4, y) || s.size() < 19 || s[4] != '-' || !digits(s, 5, 2, mo) || s[7] != '-' ||
        !digits(s, 8, 2, d) || (s[10] != 'T' && s[10] != 't' && s[10] != ' ') || !digits(s, 11, 2, h) ||
        s[13] != ':' || !digits(s, 14, 2, mi) || s[16] != ':' || !digits(s, 17, 2, se))
        return std::nullopt;
    // Second 60 is accepted for leap seconds and rolls into the next minute in the sum below.
    if (mo < 1 || mo > 12 || d < 1 || static_cast<unsigned>(d) > daysInMonth(y, static_cast<unsigned>(mo)) || h > 23 ||
        mi > 59 || se > 60)
        return std::nullopt;
    std::size_t i = 19;
    long long micros = 0;
    if (i < s.size() && (s[i] == '.' || s[i] == ',')) {
        ++i;
        std::size_t start = i;
        long long scale = 100000;
        // ".5" gives 500000 microseconds; after six digits scale is 0, so further ones are read
        // but add nothing.
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
            micros += (s[i] - '0') * scale;
            scale /= 10;
            ++i;
        }
        if (i == start) return std::nullopt;
    }
    long long offset = 0;
    if (i < s.size() && (s[i] == 'Z' || s[i] == 'z')) {
        ++i;
    } else if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        int oh, om;
        bool negative = s[i] == '-';
        if (!digits(s, i + 1, 2, oh) || i + 3 >= s.size() || s[i + 3] != ':' || !digits(s, i + 4, 2, om) || oh > 23 ||
            om > 59)
            return std::nullopt;
        offset = (oh * 3600LL + om * 60LL) * (negative ? -1 : 1);
        i += 6;
    } else {
        return std::nullopt;  // a time without zone would be read differently on every device
    }
    if (i != s.size()) return std::nullopt;
    // The offset is subtracted to reach UTC: 12:00+02:00 becomes 10:00Z.
    long long secs = daysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) * 86400LL + h * 3600LL +
                     mi * 60LL + se - offset;
    using namespace std::chrono;
    return WallTime(duration_cast<system_clock::duration>(seconds(secs) + microseconds(micros)));
}

}  // namespace bm
