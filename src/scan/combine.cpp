#include "scan/combine.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <optional>

#include "scan/parts.h"
#include "symbology/code39.h"

namespace tarvelon::scan {
namespace {

// Two reads lie at the same place when their anchors are less than this part of a character
// apart.
constexpr double kSamePlace = 0.5;
// The inter-character gap as a part of the pitch (one module of about fifteen).
constexpr double kGapPart = 1.0 / 15;
// How near to a whole number of characters a start-to-stop distance must come.
constexpr double kWholeCharacters = 0.3;
// How far, as a part of the pitch, a character may begin from where its symbol's frame puts it.
constexpr double kAligned = 0.3;
constexpr double kStrayPerCharacter = 0.05;
// The quiet zone that no other line's read may enter, as a part of the pitch (about four
// modules).
constexpr double kKeepOutPart = 0.25;
// Parts read from the start and from the stop frame a symbol only when they overlap by this
// many characters, where they must agree.
constexpr std::size_t kMinOverlap = 2;
// Lines closer than this give no measure of a shear.
constexpr double kMinShearBasePx = 4;

struct Group {
    int orientation;
    double rStart, rStop, pitch;
    std::size_t length;
};

// A read moved back along r by the shear times its line's offset: its start and stop moved,
// and each character's start moved when it is asked for, so that the read itself need not
// be copied.
struct AlignedRead {
    const PlacedRead* placed;
    double shift;
    double rStart, rStop;
    const LineRead& Read() const { return placed->read; }
    double ValueStart(std::size_t k) const { return placed->rValueStarts[k] - shift; }
};

// Scan lines as bits (line k is bit k).
using LineSet = std::uint64_t;
LineSet LineBit(int line) {
    assert(line >= 0 && line < kMaxReadLines);
    return LineSet{1} << line;
}
int Count(LineSet lines) { return std::popcount(lines); }

// A read from the same start (or stop) that does not fit: more characters than the group
// holds, or a whole read of another length. It speaks against the group.
bool Dissents(const Group& g, const AlignedRead& p) {
    if (p.placed->orientation != g.orientation) return false;
    const double tolerance = kSamePlace * g.pitch;
    const LineRead& r = p.Read();
    const bool sameStart = std::fabs(p.rStart - g.rStart) < tolerance;
    const bool sameStop = std::fabs(p.rStop - g.rStop) < tolerance;
    if (r.complete) return (sameStart || sameStop) && r.values.size() != g.length;
    if (r.anchoredAtStart) return sameStart && r.values.size() > g.length;
    return sameStop && r.values.size() > g.length;
}

// Where the group's character k (0-based, data characters) begins, from its frame.
double ExpectedStart(const Group& g, std::size_t k) {
    const double pitch = (g.rStop - g.rStart) / (double(g.length) + 2 - kGapPart);
    return g.rStart + double(k + 1) * pitch;
}

bool SameGroup(const Group& g, const AlignedRead& p) {
    if (p.placed->orientation != g.orientation) return false;
    const double tolerance = kSamePlace * g.pitch;
    const LineRead& r = p.Read();
    if (r.values.size() > g.length) return false;
    bool anchored = false;
    if (r.complete) {
        anchored = r.values.size() == g.length && std::fabs(p.rStart - g.rStart) < tolerance &&
                   std::fabs(p.rStop - g.rStop) < tolerance;
    } else if (r.anchoredAtStart) {
        anchored = std::fabs(p.rStart - g.rStart) < tolerance;
    } else {
        anchored = std::fabs(p.rStop - g.rStop) < tolerance;
    }
    if (!anchored) return false;
    // Every character where the frame puts it: a start and a stop paired with the wrong
    // number of characters between them show here.
    // A whole read is its own frame; perspective changes the pitch along the symbol, so the
    // further a character lies from the anchor, the more it may stray.
    if (r.complete) return true;
    const std::size_t first = r.anchoredAtStart ? 0 : g.length - r.values.size();
    for (std::size_t k = 0; k < p.placed->rValueStarts.size(); ++k) {
        const std::size_t position = first + k;
        const double fromAnchor =
            r.anchoredAtStart ? double(position + 1) : double(g.length - position);
        const double tolerance = kAligned * g.pitch * (1 + kStrayPerCharacter * fromAnchor);
        if (std::fabs(p.ValueStart(k) - ExpectedStart(g, position)) > tolerance) return false;
    }
    return true;
}

// Where a stretch of r from r0 to r1 lies on the axis, whichever way it reads: lo < hi.
std::pair<double, double> OnAxis(double r0, double r1, int orientation) {
    const double a = r0 * orientation, b = r1 * orientation;
    return {std::min(a, b), std::max(a, b)};
}

// The stretch of the axis a read covers: its characters, and for a read that broke off, the
// character it broke off at. lo < hi.
std::pair<double, double> Extent(const AlignedRead& p) {
    const LineRead& r = p.Read();
    const double count = double(r.values.size()) + 2;
    double from = p.rStart, to = p.rStop;
    if (!r.complete) {
        if (r.anchoredAtStart)
            to = p.rStart + count * r.pitch;
        else
            from = p.rStop - count * r.pitch;
    }
    return OnAxis(from, to, p.placed->orientation);
}

}  // namespace

namespace {

// How far along the axis a symbol's edges move per pixel across it, for one orientation: the
// median slope between lines that read the same symbol whole (Theil and Sen's estimate, which
// a few stray reads do not move). 0 without two such lines.
double Shear(const std::vector<PlacedRead>& reads, int orientation) {
    // Room that lives on: every region's reads need it again.
    thread_local std::vector<double> slopesOfThread;
    thread_local std::vector<std::size_t> wholeOfThread, textOfThread;
    std::vector<double>& slopes = slopesOfThread;
    // The whole reads of this orientation, in order, each with the first of them that read
    // the same characters: reads pair only with reads of their own text.
    std::vector<std::size_t>& whole = wholeOfThread;
    std::vector<std::size_t>& text = textOfThread;
    slopes.clear();
    whole.clear();
    text.clear();
    for (std::size_t i = 0; i < reads.size(); ++i) {
        const PlacedRead& a = reads[i];
        if (!a.read.complete || a.orientation != orientation) continue;
        std::size_t same = whole.size();
        for (std::size_t k = 0; k < whole.size(); ++k) {
            if (text[k] == k && reads[whole[k]].read.values == a.read.values) {
                same = k;
                break;
            }
        }
        whole.push_back(i);
        text.push_back(same);
    }
    // The whole reads' places side by side, and every pair's slope written, kept only where
    // the two read the same text on lines far enough apart (a median does not depend on the
    // order it is taken in).
    thread_local std::vector<double> placesOfThread;
    std::vector<double>& places = placesOfThread;
    const std::size_t count = whole.size();
    places.resize(3 * count);
    double* rStart = places.data();
    double* rStop = rStart + count;
    double* offset = rStop + count;
    for (std::size_t k = 0; k < count; ++k) {
        const PlacedRead& p = reads[whole[k]];
        rStart[k] = p.rStart;
        rStop[k] = p.rStop;
        offset[k] = p.offset;
    }
    slopes.resize(count * (count - (count > 0)) / 2 + 1);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < count; ++i) {
        for (std::size_t j = i + 1; j < count; ++j) {
            const double base = offset[j] - offset[i];
            const bool apart = !(std::fabs(base) < kMinShearBasePx);
            slopes[kept] = (rStart[j] - rStart[i] + rStop[j] - rStop[i]) / 2 / (apart ? base : 1.0);
            kept += std::size_t((text[j] == text[i]) & apart);
        }
    }
    slopes.resize(kept);
    if (slopes.empty()) return 0;
    std::nth_element(slopes.begin(), slopes.begin() + slopes.size() / 2, slopes.end());
    return slopes[slopes.size() / 2];
}

std::vector<CombinedSymbol> CombineAligned(const std::vector<AlignedRead>& reads, bool* unconfirmed);

}  // namespace

std::vector<CombinedSymbol> CombineReads(const std::vector<PlacedRead>& reads, bool* unconfirmed) {
    // A symbol seen at a slant, or a little off the axis, has its edges further along on one
    // side than on the other; the reads are moved back by the shear before they are compared,
    // so that lines far apart still meet at the same start and stop.
    const double shear[2] = {Shear(reads, -1), Shear(reads, 1)};
    thread_local std::vector<AlignedRead> alignedOfThread;
    std::vector<AlignedRead>& aligned = alignedOfThread;
    aligned.clear();
    for (const PlacedRead& p : reads) {
        const double shift = shear[p.orientation > 0] * p.offset;
        aligned.push_back({&p, shift, p.rStart - shift, p.rStop - shift});
    }
    std::vector<CombinedSymbol> symbols = CombineAligned(aligned, unconfirmed);
    for (CombinedSymbol& symbol : symbols) symbol.shear = shear[symbol.orientation > 0];
    return symbols;
}

namespace {

// Whether a group like g is among groups already: the same length, start and stop.
bool Known(const std::vector<Group>& groups, const Group& g) {
    for (const Group& h : groups) {
        if (h.orientation == g.orientation && h.length == g.length &&
            std::fabs(h.rStart - g.rStart) < kSamePlace * h.pitch &&
            std::fabs(h.rStop - g.rStop) < kSamePlace * h.pitch)
            return true;
    }
    return false;
}

// A start seen on one line (a) and a stop on another (b) frame a symbol when the distance
// between them holds a whole number of characters, no fewer than either read.
std::optional<Group> FramedByParts(const AlignedRead& a, const AlignedRead& b) {
    const double pitch = (a.Read().pitch + b.Read().pitch) / 2;
    const double span = b.rStop - a.rStart;
    if (span <= 0) return std::nullopt;
    const double characters = (span + kGapPart * pitch) / pitch - 2;
    const double whole = std::round(characters);
    if (std::fabs(characters - whole) > kWholeCharacters || whole < 1) return std::nullopt;
    const std::size_t length = std::size_t(whole);
    if (a.Read().values.size() > length || b.Read().values.size() > length) return std::nullopt;
    return Group{a.placed->orientation, a.rStart, b.rStop, pitch, length};
}

// The symbols the reads may show: each whole read frames one, and so does a start read on one
// line with a stop read on another.
std::vector<Group> FormGroups(const std::vector<AlignedRead>& reads) {
    std::vector<Group> groups;
    for (const AlignedRead& p : reads) {
        if (!p.Read().complete) continue;
        const Group g{p.placed->orientation, p.rStart, p.rStop, p.Read().pitch,
                      p.Read().values.size()};
        if (!Known(groups, g)) groups.push_back(g);
    }
    for (const AlignedRead& a : reads) {
        if (a.Read().complete || !a.Read().anchoredAtStart) continue;
        for (const AlignedRead& b : reads) {
            if (b.Read().complete || b.Read().anchoredAtStart ||
                b.placed->orientation != a.placed->orientation)
                continue;
            const std::optional<Group> g = FramedByParts(a, b);
            if (g && !Known(groups, *g)) groups.push_back(*g);
        }
    }
    return groups;
}

// What the reads say about one group.
struct Tally {
    // votes[k][value] = the lines that read value at position k.
    std::vector<std::array<LineSet, kCode39CharCount>> votes;
    LineSet lines = 0, dissenters = 0, completeLines = 0;
    bool strictWhole = false, anyComplete = false;
    std::size_t longestPrefix = 0, longestSuffix = 0;
    double offsetMin = 1e300, offsetMax = -1e300;
    // The reads that are not the group's.
    std::vector<const AlignedRead*> outsiders;
};

Tally CountVotes(const Group& g, const std::vector<AlignedRead>& reads) {
    Tally t;
    t.votes.resize(g.length);
    for (const AlignedRead& a : reads) {
        const PlacedRead& p = *a.placed;
        if (Dissents(g, a)) t.dissenters |= LineBit(p.line);
        if (!SameGroup(g, a)) {
            t.outsiders.push_back(&a);
            continue;
        }
        const std::size_t count = p.read.values.size();
        const std::size_t first = p.read.complete || p.read.anchoredAtStart ? 0 : g.length - count;
        for (std::size_t k = 0; k < count; ++k)
            t.votes[first + k][std::size_t(p.read.values[k])] |= LineBit(p.line);
        t.lines |= LineBit(p.line);
        if (p.read.complete && p.read.strict) t.strictWhole = true;
        if (p.read.complete) t.anyComplete = true;
        if (p.read.complete) t.completeLines |= LineBit(p.line);
        if (!p.read.complete && p.read.anchoredAtStart)
            t.longestPrefix = std::max(t.longestPrefix, count);
        if (!p.read.complete && !p.read.anchoredAtStart)
            t.longestSuffix = std::max(t.longestSuffix, count);
        t.offsetMin = std::min(t.offsetMin, p.offset);
        t.offsetMax = std::max(t.offsetMax, p.offset);
    }
    // Reads of other lines that run into the symbol's quiet zones see bars there: the
    // "quiet zone" is a wide space inside some longer symbol.
    const double keepOut = kKeepOutPart * g.pitch;
    const auto [lo, hi] = OnAxis(g.rStart, g.rStop, g.orientation);
    for (const AlignedRead* p : t.outsiders) {
        if (t.lines & LineBit(p->placed->line)) continue;
        const auto [from, to] = Extent(*p);
        if ((from < lo && to > lo - keepOut) || (to > hi && from < hi + keepOut))
            t.dissenters |= LineBit(p->placed->line);
    }
    return t;
}

struct Scored {
    CombinedSymbol symbol;
    bool accepted;
    bool filled;  // every position has a value
};

// The group's symbol, each character the one most lines read there, and whether the reads
// confirm it.
Scored Vote(const Group& g, const std::vector<AlignedRead>& reads) {
    const Tally t = CountVotes(g, reads);
    CombinedSymbol symbol;
    symbol.orientation = g.orientation;
    symbol.rStart = g.rStart;
    symbol.rStop = g.rStop;
    symbol.offsetMin = t.offsetMin;
    symbol.offsetMax = t.offsetMax;
    symbol.linesAgreed = Count(t.lines);
    bool confirmed = true, unanimous = true, filled = true;
    for (const auto& position : t.votes) {
        int best = -1;
        std::size_t top = 0, others = 0;
        // Values in rising order, as the first of the most voted wins.
        for (int value = 0; value < kCode39CharCount; ++value) {
            const LineSet voterLines = position[std::size_t(value)];
            if (voterLines == 0) continue;
            const std::size_t voters = std::size_t(Count(voterLines));
            if (voters > top) {
                others += top;
                top = voters;
                best = value;
            } else {
                others += voters;
            }
        }
        if (best < 0) {
            confirmed = false;
            unanimous = false;
            filled = false;
            break;
        }
        symbol.values.push_back(best);
        symbol.linesAgreed = std::min(symbol.linesAgreed, int(top));
        if (others > 0) unanimous = false;
        if (top < 2 || others * 3 > top) confirmed = false;
    }
    if (t.dissenters != 0) unanimous = false;
    if (Count(t.dissenters) * 3 > Count(t.lines)) confirmed = false;
    // How many characters lie between start and stop needs its own evidence: two lines
    // that read the symbol whole, or parts read from the start and from the stop that
    // overlap where the frame puts them. Without a whole read, nothing may dissent.
    const bool partsOverlap = t.longestPrefix + t.longestSuffix >= g.length + kMinOverlap;
    if (Count(t.completeLines) < 2 && !partsOverlap) confirmed = false;
    if (!t.anyComplete && !unanimous) confirmed = false;
    const bool accepted =
        confirmed || (t.strictWhole && unanimous && symbol.values.size() == g.length);
    return {std::move(symbol), accepted, filled};
}

// A wide space inside a symbol can pass for a quiet zone, so a start found inside it reads
// the symbol's tail as a shorter symbol of its own (and a false stop, its head). Whether part
// is such a head or tail of whole: read the same way, its characters whole's first (or last),
// its start (or stop) where whole's lies.
bool IsInnerPart(const CombinedSymbol& part, const CombinedSymbol& whole) {
    if (part.orientation != whole.orientation || whole.values.size() <= part.values.size())
        return false;
    const double tolerance =
        kSamePlace * std::fabs(part.rStop - part.rStart) / double(part.values.size() + 2);
    const bool tail =
        std::fabs(whole.rStop - part.rStop) < tolerance && IsTail(part.values, whole.values);
    const bool head =
        std::fabs(whole.rStart - part.rStart) < tolerance && IsHead(part.values, whole.values);
    return tail || head;
}

// Overlapping symbols that disagree cannot both be right: keeps one only when it has far
// more support than every rival.
std::vector<CombinedSymbol> ResolveOverlaps(const std::vector<Scored>& scored, bool* unconfirmed) {
    std::vector<CombinedSymbol> result;
    for (std::size_t i = 0; i < scored.size(); ++i) {
        if (!scored[i].accepted) continue;
        const CombinedSymbol& s = scored[i].symbol;
        const auto [loA, hiA] = OnAxis(s.rStart, s.rStop, s.orientation);
        bool keep = true;
        for (std::size_t j = 0; j < scored.size() && keep; ++j) {
            if (j == i) continue;
            const CombinedSymbol& o = scored[j].symbol;
            if (!scored[j].filled) continue;
            const auto [loB, hiB] = OnAxis(o.rStart, o.rStop, o.orientation);
            const bool overlap = std::min(hiA, hiB) > std::max(loA, loB);
            if (!overlap) continue;
            if (o.orientation == s.orientation && o.values == s.values) {
                // The same symbol framed twice: keep the better supported one.
                if (o.linesAgreed > s.linesAgreed || (o.linesAgreed == s.linesAgreed && j < i))
                    keep = scored[j].accepted ? false : keep;
                continue;
            }
            // The longer read is the symbol.
            if (IsInnerPart(s, o)) {
                keep = false;
                continue;
            }
            if (IsInnerPart(o, s)) continue;
            if (o.linesAgreed * 3 > s.linesAgreed) keep = false;
        }
        if (keep)
            result.push_back(s);
        else
            *unconfirmed = true;
    }
    return result;
}

std::vector<CombinedSymbol> CombineAligned(const std::vector<AlignedRead>& reads,
                                           bool* unconfirmed) {
    std::vector<Scored> scored;
    for (const Group& g : FormGroups(reads)) {
        scored.push_back(Vote(g, reads));
        if (!scored.back().accepted) *unconfirmed = true;
    }
    return ResolveOverlaps(scored, unconfirmed);
}

}  // namespace

}  // namespace tarvelon::scan
