#include "scan/decode.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "symbology/code39.h"

namespace tarvelon::scan {
namespace {

// A start or stop character stands out when its wide elements are this much wider than its
// narrow ones, bars and spaces compared only among themselves: ink spread makes every bar
// wider and every space narrower by the same amount, so the two classes have their own
// widths (print optimisation does the same on purpose).
constexpr double kStartSeparation = 1.2;
// Wide to narrow, per class: the symbology allows 2:1 to 3:1; spread and blur move the
// measured ratio further apart for one class and closer for the other.
constexpr double kMinRatio = 1.3;
constexpr double kMaxRatio = 6.0;
// An element this close to its class's midpoint, as a part of the wide-narrow difference,
// is neither clearly narrow nor clearly wide.
constexpr double kMinMargin = 0.1;
constexpr double kStrictMargin = 0.22;
// A character's width may differ from the one before it by this part (perspective changes it
// gradually), and from what its pattern predicts by this part.
constexpr double kMaxPitchChange = 0.2;
constexpr double kMaxWidthError = 0.22;
// Quiet zones, in narrow modules; strict reads need the larger.
constexpr double kMinQuietModules = 2.5;
constexpr double kStrictQuietModules = 5.0;
// And at least this part of a wide space: print optimisation widens spaces so much that a
// quiet zone of three modules is narrower than its wide spaces.
constexpr double kMinQuietWideSpaces = 0.7;

using Pattern = unsigned;  // nine bits, element 1 in bit 8; 1 = wide

struct Tables {
    std::array<int, 512> forward;
    std::array<int, 512> reversed;
    // The same by bits in the elements' order: bit k for element k.
    std::array<int, 512> forwardByElement;
    std::array<int, 512> reversedByElement;
    Pattern star = 0;
    Pattern starReversed = 0;
};

const Tables& PatternTables() {
    static const Tables tables = [] {
        Tables t;
        t.forward.fill(-1);
        t.reversed.fill(-1);
        for (int v = 0; v < kCode39CharCount; ++v) {
            Pattern forward = 0, reversed = 0;
            for (int k = 0; k < 9; ++k) {
                const bool wide = Code39Patterns[v][k] == '1';
                forward |= Pattern(wide) << (8 - k);
                reversed |= Pattern(wide) << k;
            }
            t.forward[forward] = v;
            t.reversed[reversed] = v;
        }
        for (unsigned bits = 0; bits < 512; ++bits) {
            Pattern p = 0;
            for (int k = 0; k < 9; ++k) p |= Pattern((bits >> k) & 1u) << (8 - k);
            t.forwardByElement[bits] = t.forward[p];
            t.reversedByElement[bits] = t.reversed[p];
        }
        t.star = 0;
        for (int k = 0; k < 9; ++k)
            t.star |= Pattern(Code39Patterns[kStartStopValue][k] == '1') << (8 - k);
        for (int k = 0; k < 9; ++k)
            t.starReversed |= Pattern(Code39Patterns[kStartStopValue][k] == '1') << k;
        return t;
    }();
    return tables;
}

bool Wide(Pattern p, int k) { return (p >> (8 - k)) & 1u; }

// Running estimates of the four widths, per class, learnt from the start character and
// updated by every character read.
struct Widths {
    double narrowBar = 0, wideBar = 0, narrowSpace = 0, wideSpace = 0;
    double Module() const { return (narrowBar + narrowSpace) / 2; }
    // The narrower of the two narrow widths: print optimisation and ink spread make one
    // class wider than the module, never both.
    double NarrowestModule() const { return std::min(narrowBar, narrowSpace); }
    double BarMid() const { return (narrowBar + wideBar) / 2; }
    double SpaceMid() const { return (narrowSpace + wideSpace) / 2; }
};

// A line's elements as one way of reading them sees them, without a copy: listed from the
// other end of the line (each position then measured from that end, last being the line's
// last sample), and with dark and light swapped (each level turned over) for the other
// polarity. With measured, the levels are measured where they are asked for (a cut made with
// Levels::Later).
template <bool kFromOtherEnd, bool kSwapped>
struct Listed {
    const Element* elements;
    std::size_t n;
    double last;
    ElementLevels* measured = nullptr;
    std::size_t size() const { return n; }
    const Element& At(std::size_t k) const { return elements[kFromOtherEnd ? n - 1 - k : k]; }
    double Width(std::size_t k) const { return At(k).width; }
    double Start(std::size_t k) const {
        const Element& e = At(k);
        return kFromOtherEnd ? last - (e.start + e.width) : e.start;
    }
    bool Dark(std::size_t k) const { return At(k).dark != kSwapped; }
    bool Open(std::size_t k) const { return At(k).open; }
    double Level(std::size_t k) const {
        const std::size_t at = kFromOtherEnd ? n - 1 - k : k;
        const double level = measured ? (*measured)[at] : elements[at].level;
        return kSwapped ? 255 - level : level;
    }
};

// a where pick holds, else b, without a branch: which class an element falls in is guessed
// wrong too often.
double Either(bool pick, double a, double b) {
    const std::uint64_t mask = 0 - std::uint64_t(pick);
    return std::bit_cast<double>((std::bit_cast<std::uint64_t>(a) & mask) |
                                 (std::bit_cast<std::uint64_t>(b) & ~mask));
}

// Whether the nine elements from first are the given pattern by class-wise separation, and
// the widths it shows. Used for the start (or, mirrored, the stop) character. The least wide
// and the most narrow width of each class take the other class's elements as 1e300 and 0,
// which change neither (no width is above the one, and the most starts at the other).
template <class List>
bool MatchesSeparated(const List& e, std::size_t first, Pattern pattern, Widths* widths) {
    // Most starts fail on the bars alone; look at those before anything else.
    double wideBars = 1e300, narrowBars = 0;
    for (int k = 0; k < 9; k += 2) {
        const double w = e.Width(first + k);
        const bool wide = Wide(pattern, k);
        wideBars = std::min(wideBars, Either(wide, w, 1e300));
        narrowBars = std::max(narrowBars, Either(wide, 0.0, w));
    }
    if (wideBars < kStartSeparation * narrowBars) return false;
    double minWideBar = 1e300, maxNarrowBar = 0, minWideSpace = 1e300, maxNarrowSpace = 0;
    double sums[4] = {0, 0, 0, 0};
    int counts[4] = {0, 0, 0, 0};
    for (int k = 0; k < 9; ++k) {
        const double w = e.Width(first + k);
        const bool bar = k % 2 == 0, wide = Wide(pattern, k);
        const int cls = (bar ? 0 : 2) + (wide ? 1 : 0);
        sums[cls] += w;
        ++counts[cls];
        double& leastWide = bar ? minWideBar : minWideSpace;
        double& mostNarrow = bar ? maxNarrowBar : maxNarrowSpace;
        leastWide = std::min(leastWide, Either(wide, w, 1e300));
        mostNarrow = std::max(mostNarrow, Either(wide, 0.0, w));
    }
    if (counts[0] == 0 || counts[1] == 0 || counts[2] == 0 || counts[3] == 0) return false;
    if (minWideBar < kStartSeparation * maxNarrowBar) return false;
    if (minWideSpace < kStartSeparation * maxNarrowSpace) return false;
    widths->narrowBar = sums[0] / counts[0];
    widths->wideBar = sums[1] / counts[1];
    widths->narrowSpace = sums[2] / counts[2];
    widths->wideSpace = sums[3] / counts[3];
    const double barRatio = widths->wideBar / widths->narrowBar;
    const double spaceRatio = widths->wideSpace / widths->narrowSpace;
    if (barRatio < kMinRatio || barRatio > kMaxRatio) return false;
    if (spaceRatio < kMinRatio || spaceRatio > kMaxRatio) return false;
    // Spread moves bars and spaces apart, but a narrow bar is never several narrow spaces.
    const double spread = widths->narrowBar / widths->narrowSpace;
    return spread > 0.2 && spread < 5.0;
}

// The nine elements of a character as read, with the current widths: its pattern (bit k wide
// element k, wide where at least its class's midpoint), the weakest element's distance from
// its midpoint as a part of its class's wide-narrow difference (margin), the width its pattern
// predicts and its own, each summed in the elements' order, and the widths learnt from it.
// SSE2 takes a bar and the space after it side by side, in the same operations on each, so
// every figure is the same.
class Character {
  public:
    template <class List>
    Character(const List& e, std::size_t first, const Widths& w)
        : m_w(w), m_barMid(w.BarMid()), m_spaceMid(w.SpaceMid()) {
#if defined(__SSE2__)
        const __m128d mid = _mm_set_pd(m_spaceMid, m_barMid);
        for (int k = 0; k < 4; ++k) {
            m_pair[k] = _mm_set_pd(e.Width(first + 2 * k + 1), e.Width(first + 2 * k));
            m_wide[k] = _mm_cmpge_pd(m_pair[k], mid);
            m_bits |= unsigned(_mm_movemask_pd(m_wide[k])) << (2 * k);
        }
        m_last = e.Width(first + 8);
#else
        for (int k = 0; k < 9; ++k) {
            m_widths[k] = e.Width(first + k);
            m_bits |= unsigned(m_widths[k] >= (k % 2 == 0 ? m_barMid : m_spaceMid)) << k;
        }
        m_last = m_widths[8];
#endif
        m_bits |= unsigned(m_last >= m_barMid) << 8;
    }

    unsigned Bits() const { return m_bits; }

    void Measure(double* margin, double* predicted, double* width) const {
        const Widths& w = m_w;
        const bool lastWide = (m_bits >> 8) & 1u;
        const double barSpan = w.wideBar - w.narrowBar, spaceSpan = w.wideSpace - w.narrowSpace;
        double sum = 0, own = 0;
#if defined(__SSE2__)
        const __m128d narrow = _mm_set_pd(w.narrowSpace, w.narrowBar);
        const __m128d wide = _mm_set_pd(w.wideSpace, w.wideBar);
        for (int k = 0; k < 4; ++k) {
            const __m128d given =
                _mm_or_pd(_mm_and_pd(m_wide[k], wide), _mm_andnot_pd(m_wide[k], narrow));
            sum += _mm_cvtsd_f64(given);
            sum += _mm_cvtsd_f64(_mm_unpackhi_pd(given, given));
            own += _mm_cvtsd_f64(m_pair[k]);
            own += _mm_cvtsd_f64(_mm_unpackhi_pd(m_pair[k], m_pair[k]));
        }
#else
        for (int k = 0; k < 8; ++k) {
            const bool wideK = (m_bits >> k) & 1u;
            sum += k % 2 == 0 ? (wideK ? w.wideBar : w.narrowBar)
                              : (wideK ? w.wideSpace : w.narrowSpace);
            own += m_widths[k];
        }
#endif
        *predicted = sum + Either(lastWide, w.wideBar, w.narrowBar);
        *width = own + m_last;
        if ((barSpan > 0) & (spaceSpan > 0)) {
            // A division by a positive span keeps the order of what it divides, so the least
            // part of each class is its least distance divided once.
            double bar = std::fabs(m_last - m_barMid), space = 1e300;
#if defined(__SSE2__)
            const __m128d mid = _mm_set_pd(m_spaceMid, m_barMid);
            const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFF));
            __m128d least = _mm_and_pd(_mm_sub_pd(m_pair[0], mid), magnitude);
            for (int k = 1; k < 4; ++k)
                least = _mm_min_pd(least, _mm_and_pd(_mm_sub_pd(m_pair[k], mid), magnitude));
            bar = std::min(bar, _mm_cvtsd_f64(least));
            space = _mm_cvtsd_f64(_mm_unpackhi_pd(least, least));
#else
            for (int k = 0; k < 8; k += 2) bar = std::min(bar, std::fabs(m_widths[k] - m_barMid));
            for (int k = 1; k < 8; k += 2)
                space = std::min(space, std::fabs(m_widths[k] - m_spaceMid));
#endif
            *margin = std::min(std::min(1e300, bar / barSpan), space / spaceSpan);
            return;
        }
        double least = 1e300;
        for (int k = 0; k < 9; ++k) {
            const bool bar = k % 2 == 0;
            least = std::min(least, std::fabs(WidthAt(k) - (bar ? m_barMid : m_spaceMid)) /
                                        (bar ? barSpan : spaceSpan));
        }
        *margin = least;
    }

    // Half old, half new: follows perspective, steadies noise. The sums of each class take
    // the other classes' elements as +0, which leaves them as they are.
    void Learn(Widths* w) const {
        double wideBars = 0, wideSpaces = 0, narrowBars = 0, narrowSpaces = 0;
#if defined(__SSE2__)
        __m128d wide = _mm_setzero_pd(), narrow = _mm_setzero_pd();
        for (int k = 0; k < 4; ++k) {
            wide = _mm_add_pd(wide, _mm_and_pd(m_wide[k], m_pair[k]));
            narrow = _mm_add_pd(narrow, _mm_andnot_pd(m_wide[k], m_pair[k]));
        }
        wideBars = _mm_cvtsd_f64(wide);
        wideSpaces = _mm_cvtsd_f64(_mm_unpackhi_pd(wide, wide));
        narrowBars = _mm_cvtsd_f64(narrow);
        narrowSpaces = _mm_cvtsd_f64(_mm_unpackhi_pd(narrow, narrow));
#else
        for (int k = 0; k < 8; ++k) {
            const bool wideK = (m_bits >> k) & 1u;
            double& sum =
                k % 2 == 0 ? (wideK ? wideBars : narrowBars) : (wideK ? wideSpaces : narrowSpaces);
            sum += m_widths[k];
        }
#endif
        const bool lastWide = (m_bits >> 8) & 1u;
        wideBars += Either(lastWide, m_last, 0.0);
        narrowBars += Either(lastWide, 0.0, m_last);
        // The wide bars (bits 0, 2, 4, 6, 8) and wide spaces (1, 3, 5, 7) counted without a
        // call: the build does not assume a population count instruction.
        const unsigned bars = m_bits & 0x155u, spaces = (m_bits & 0x0AAu) >> 1;
        const int wideBarCount = int((bars & 1u) + ((bars >> 2) & 1u) + ((bars >> 4) & 1u) +
                                     ((bars >> 6) & 1u) + (bars >> 8));
        const int wideSpaceCount =
            int((spaces & 1u) + ((spaces >> 2) & 1u) + ((spaces >> 4) & 1u) + (spaces >> 6));
        auto update = [](double* field, double sum, int count) {
            if (count) *field = 0.5 * *field + 0.5 * sum / count;
        };
        update(&w->narrowBar, narrowBars, 5 - wideBarCount);
        update(&w->wideBar, wideBars, wideBarCount);
        update(&w->narrowSpace, narrowSpaces, 4 - wideSpaceCount);
        update(&w->wideSpace, wideSpaces, wideSpaceCount);
    }

  private:
    double WidthAt(int k) const {
#if defined(__SSE2__)
        if (k == 8) return m_last;
        const __m128d pair = m_pair[k / 2];
        return k % 2 == 0 ? _mm_cvtsd_f64(pair) : _mm_cvtsd_f64(_mm_unpackhi_pd(pair, pair));
#else
        return m_widths[k];
#endif
    }

    const Widths& m_w;
    double m_barMid, m_spaceMid;
#if defined(__SSE2__)
    __m128d m_pair[4];
    __m128d m_wide[4];
#else
    double m_widths[9];
#endif
    double m_last = 0;
    unsigned m_bits = 0;
};

template <class List>
double Sum9(const List& e, std::size_t first) {
    double sum = 0;
    for (int k = 0; k < 9; ++k) sum += e.Width(first + k);
    return sum;
}

// Whether the stretch of the given length before element i (or after element i, with
// forward) is quiet: no element in it is darker than the midpoint between the symbol's bars
// and spaces. A weak edge in the quiet zone then does not shorten it, and a shadow next to the
// symbol does not pass for one.
template <class List>
bool Quiet(const List& e, std::size_t i, bool forward, double length, double threshold) {
    double covered = 0;
    for (std::size_t k = i;;) {
        if (forward) {
            if (k + 1 >= e.size()) return false;
            ++k;
        } else {
            if (k == 0) return false;
            --k;
        }
        if (e.Level(k) < threshold) return false;
        covered += e.Width(k);
        if (covered >= length) return true;
        if (e.Open(k)) return false;
    }
}

template <class List>
double Threshold(const List& e, std::size_t first) {
    double bars = 0, spaces = 0;
    for (int k = 0; k < 9; ++k) (k % 2 == 0 ? bars : spaces) += e.Level(first + k);
    return (bars / 5 + spaces / 4) / 2;
}

// Where a start character's elements of each kind lie within its nine, as Code 39 draws it
// (n w n n W n W n n: wide bars at 4 and 6, the wide space at 1) and mirrored: two wide
// bars, three narrow bars, one wide space and three narrow spaces. As constants, the compiler
// reads each width once for both ways.
struct StartOffsets {
    int wideBars[2], narrowBars[3], wideSpace, narrowSpaces[3];
};
constexpr StartOffsets kDrawnStart{{4, 6}, {0, 2, 8}, 1, {3, 5, 7}};
constexpr StartOffsets kMirroredStart{{2, 4}, {0, 6, 8}, 7, {1, 3, 5}};

// Whether the nine widths from w[i] pass the first tests of MatchesSeparated for a start
// with these offsets.
#if defined(__SSE2__)
// Separated for the places i and i + 1 at once: bit 0 for i, bit 1 for i + 1.
inline __attribute__((always_inline)) int SeparatedPair(const double* w, std::size_t i,
                                                        const StartOffsets& o) {
    auto at = [&](int offset) { return _mm_loadu_pd(w + i + std::size_t(offset)); };
    const __m128d separation = _mm_set1_pd(kStartSeparation);
    const __m128d wideBars = _mm_min_pd(at(o.wideBars[0]), at(o.wideBars[1]));
    const __m128d narrowBars =
        _mm_max_pd(_mm_max_pd(at(o.narrowBars[0]), at(o.narrowBars[1])), at(o.narrowBars[2]));
    const __m128d narrowSpaces = _mm_max_pd(
        _mm_max_pd(at(o.narrowSpaces[0]), at(o.narrowSpaces[1])), at(o.narrowSpaces[2]));
    const __m128d barsApart = _mm_cmpnlt_pd(wideBars, _mm_mul_pd(separation, narrowBars));
    const __m128d spacesApart =
        _mm_cmpnlt_pd(at(o.wideSpace), _mm_mul_pd(separation, narrowSpaces));
    return _mm_movemask_pd(_mm_and_pd(barsApart, spacesApart));
}
#endif

inline bool Separated(const double* w, std::size_t i, const StartOffsets& o) {
    const double wideBars = std::min(w[i + o.wideBars[0]], w[i + o.wideBars[1]]);
    const double narrowBars =
        std::max(std::max(w[i + o.narrowBars[0]], w[i + o.narrowBars[1]]), w[i + o.narrowBars[2]]);
    const double narrowSpaces = std::max(
        std::max(w[i + o.narrowSpaces[0]], w[i + o.narrowSpaces[1]]), w[i + o.narrowSpaces[2]]);
    return !(wideBars < kStartSeparation * narrowBars) &&
           !(w[i + o.wideSpace] < kStartSeparation * narrowSpaces);
}

template <class List>
ReadStage Decode(const List& elements, bool reversedTable, const std::vector<std::uint32_t>& places,
                 std::vector<LineRead>* out) {
    const Tables& tables = PatternTables();
    const std::array<int, 512>& lookup =
        reversedTable ? tables.reversedByElement : tables.forwardByElement;
    const Pattern star = reversedTable ? tables.starReversed : tables.star;
    ReadStage furthest = elements.size() >= 10 ? ReadStage::Edges : ReadStage::Nothing;
    const std::size_t n = elements.size();
    for (const std::size_t i : places) {
        if (i < 1 || i + 9 >= n || !elements.Dark(i)) continue;
        Widths widths;
        if (!MatchesSeparated(elements, i, star, &widths)) continue;
        const double module = widths.Module();
        const double threshold = Threshold(elements, i);
        const double quietNeeded = std::max(kMinQuietModules * widths.NarrowestModule(),
                                            kMinQuietWideSpaces * widths.wideSpace);
        if (!Quiet(elements, i, false, quietNeeded, threshold)) continue;
        furthest = std::max(furthest, ReadStage::StartOrStop);

        LineRead read;
        read.anchoredAtStart = !reversedTable;
        read.startPos = elements.Start(i);
        double pitch = Sum9(elements, i) + elements.Width(i + 9);
        double weakest = 1.0;
        bool even = Quiet(elements, i, false, kStrictQuietModules * module, threshold);
        double firstPitch = pitch;
        ReadStage stage = ReadStage::StartOrStop;
        std::size_t j = i + 10;
        for (;;) {
            const double gap = elements.Width(j - 1);
            if (elements.Open(j - 1) || gap > std::max(2.2 * widths.wideSpace, 5.0 * module) ||
                gap < 0.2 * widths.narrowSpace) {
                stage = ReadStage::Unfinished;
                break;
            }
            if (j + 9 >= n) {
                stage = ReadStage::Unfinished;
                break;
            }
            // The margin and the widths only for a pattern that is a character.
            const Character character(elements, j, widths);
            const int value = lookup[character.Bits()];
            if (value < 0) {
                stage = ReadStage::CharFailed;
                break;
            }
            double margin = 0, predicted = 0, width = 0;
            character.Measure(&margin, &predicted, &width);
            if (margin < kMinMargin || std::fabs(width - predicted) > kMaxWidthError * predicted ||
                std::fabs(width + gap - pitch) > kMaxPitchChange * pitch) {
                stage = ReadStage::CharFailed;
                break;
            }
            weakest = std::min(weakest, margin);
            if (std::fabs(width + gap - firstPitch) > 0.1 * firstPitch) even = false;
            if (value == kStartStopValue) {
                if (!Quiet(elements, j + 8, true, quietNeeded, threshold)) {
                    stage = ReadStage::CharFailed;
                    break;
                }
                if (!Quiet(elements, j + 8, true, kStrictQuietModules * module, threshold))
                    even = false;
                read.complete = true;
                read.stopPos = elements.Start(j + 9);
                stage = ReadStage::Complete;
                break;
            }
            if (read.values.empty()) {
                // Room for every character the elements left can hold, at once.
                const std::size_t most = (n - j) / 10 + 1;
                read.values.reserve(most);
                read.valueStarts.reserve(most);
            }
            read.values.push_back(value);
            read.valueStarts.push_back(reversedTable ? elements.Start(j + 8) + elements.Width(j + 8)
                                                     : elements.Start(j));
            character.Learn(&widths);
            pitch = 0.5 * pitch + 0.5 * (width + gap);
            j += 10;
        }
        furthest = std::max(furthest, stage);
        if (read.values.empty() && !read.complete) continue;
        if (read.complete && read.values.empty())
            continue;  // "**" alone is too easily seen in texture
        read.pitch = pitch;
        read.stage = stage;
        read.strict = read.complete && even && weakest >= kStrictMargin;
        if (reversedTable) {
            // Read from the stop backwards: the anchor is the stop, the order mirrored.
            std::reverse(read.values.begin(), read.values.end());
            std::reverse(read.valueStarts.begin(), read.valueStarts.end());
            read.stopPos = read.startPos;
            read.startPos = read.complete ? elements.Start(j + 9) : 0;
        }
        out->push_back(std::move(read));
    }
    return furthest;
}

}  // namespace

ReadStage DecodeElements(const std::vector<Element>& elements, bool reversedTable,
                         const std::vector<std::uint32_t>& places, std::vector<LineRead>* out) {
    return Decode(Listed<false, false>{elements.data(), elements.size(), 0}, reversedTable, places,
                  out);
}

ReadStage DecodeElements(const std::vector<Element>& elements, bool fromOtherEnd, bool swapped,
                         int count, bool reversedTable, const std::vector<std::uint32_t>& places,
                         std::vector<LineRead>* out, ElementLevels* measured) {
    const Element* e = elements.data();
    const std::size_t n = elements.size();
    const double last = count - 1;
    if (fromOtherEnd)
        return swapped
                   ? Decode(Listed<true, true>{e, n, last, measured}, reversedTable, places, out)
                   : Decode(Listed<true, false>{e, n, last, measured}, reversedTable, places, out);
    return swapped ? Decode(Listed<false, true>{e, n, last, measured}, reversedTable, places, out)
                   : Decode(Listed<false, false>{e, n, last, measured}, reversedTable, places, out);
}

std::vector<StartPlace> FindStartPlaces(const std::vector<Element>& elements) {
    std::vector<StartPlace> found;
    FindStartPlaces(elements, &found);
    return found;
}

void FindStartPlaces(const std::vector<Element>& elements, std::vector<StartPlace>* out) {
    const std::size_t n = elements.size();
    std::vector<StartPlace>& found = *out;
    found.clear();
    if (n < 11) return;
    thread_local std::vector<double> widths;
    widths.resize(n);
    const Element* e = elements.data();
    double* copy = widths.data();
    std::size_t k = 0;
    for (; k + 4 <= n; k += 4) {
        copy[k] = e[k].width;
        copy[k + 1] = e[k + 1].width;
        copy[k + 2] = e[k + 2].width;
        copy[k + 3] = e[k + 3].width;
    }
    for (; k < n; ++k) copy[k] = e[k].width;
    // Places 1 to n - 10: a start needs an element before it (its quiet zone) and one after
    // its nine (the gap or the quiet zone).
    const double* w = widths.data();
    std::size_t i = 1;
#if defined(__SSE2__)
    // Two places at a time, the widths of both read side by side; the same comparisons of the
    // same products, so the same places.
    for (; i + 10 < n; i += 2) {
        const int forwardPair = SeparatedPair(w, i, kDrawnStart);
        const int mirroredPair = SeparatedPair(w, i, kMirroredStart);
        if ((forwardPair | mirroredPair) == 0) continue;
        for (int k = 0; k < 2; ++k) {
            const auto ways = std::uint8_t((((forwardPair >> k) & 1) ? kStartForward : 0) |
                                           (((mirroredPair >> k) & 1) ? kStartMirrored : 0));
            if (ways) found.push_back({std::uint32_t(i + std::size_t(k)), ways});
        }
    }
#endif
    for (; i + 9 < n; ++i) {
        const auto ways = std::uint8_t((Separated(w, i, kDrawnStart) ? kStartForward : 0) |
                                       (Separated(w, i, kMirroredStart) ? kStartMirrored : 0));
        if (ways) found.push_back({std::uint32_t(i), ways});
    }
}

std::vector<std::uint32_t> PlacesToTry(const std::vector<StartPlace>& starts,
                                       const std::vector<Element>& elements, bool fromOtherEnd,
                                       bool reversedTable) {
    std::vector<std::uint32_t> places;
    PlacesToTry(starts, elements, fromOtherEnd, reversedTable, &places);
    return places;
}

void PlacesToTry(const std::vector<StartPlace>& starts, const std::vector<Element>& elements,
                 bool fromOtherEnd, bool reversedTable, std::vector<std::uint32_t>* out) {
    PlacesToTry(starts, elements, fromOtherEnd, reversedTable, false, out);
}

void PlacesToTry(const std::vector<StartPlace>& starts, const std::vector<Element>& elements,
                 bool fromOtherEnd, bool reversedTable, bool swapped,
                 std::vector<std::uint32_t>* out) {
    // Listed from the other end, the nine elements from place a are those from n - 9 - a,
    // mirrored: the start as drawn is then found where the mirrored one was.
    const std::uint8_t way = (fromOtherEnd != reversedTable) ? kStartMirrored : kStartForward;
    const std::size_t n = elements.size();
    std::vector<std::uint32_t>& places = *out;
    places.clear();
    if (!fromOtherEnd) {
        for (const StartPlace& p : starts)
            if ((p.ways & way) && elements[p.index].dark != swapped) places.push_back(p.index);
    } else {
        for (auto p = starts.rbegin(); p != starts.rend(); ++p)
            if ((p->ways & way) && elements[p->index].dark != swapped)
                places.push_back(std::uint32_t(n - 9 - p->index));
    }
}

void AllPlacesToTry(const std::vector<StartPlace>& starts, const std::vector<Element>& elements,
                    std::vector<std::uint32_t> (&out)[2][2][2]) {
    for (auto& polarity : out)
        for (auto& end : polarity)
            for (std::vector<std::uint32_t>& places : end) places.clear();
    // A start or stop is read in the polarity that makes its first element dark; from the
    // other end, the start as drawn is found where the mirrored one was (as PlacesToTry).
    const std::size_t n = elements.size();
    for (const StartPlace& p : starts) {
        auto& listed = out[elements[p.index].dark ? 0 : 1][0];
        if (p.ways & kStartForward) listed[0].push_back(p.index);
        if (p.ways & kStartMirrored) listed[1].push_back(p.index);
    }
    for (auto p = starts.rbegin(); p != starts.rend(); ++p) {
        auto& listed = out[elements[p->index].dark ? 0 : 1][1];
        const auto place = std::uint32_t(n - 9 - p->index);
        if (p->ways & kStartMirrored) listed[0].push_back(place);
        if (p->ways & kStartForward) listed[1].push_back(place);
    }
}

ReadStage DecodeElements(const std::vector<Element>& elements, bool reversedTable,
                         std::vector<LineRead>* out) {
    std::vector<std::uint32_t> places;
    for (std::size_t i = 1; i + 9 < elements.size(); ++i) places.push_back(std::uint32_t(i));
    return DecodeElements(elements, reversedTable, places, out);
}

}  // namespace tarvelon::scan
