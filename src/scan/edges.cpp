#include "scan/edges.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarvelon::scan {
namespace {

// An edge must rise or fall by at least this many grey levels per sample, and by this part
// of the strongest edge within kNeighbourhood samples: weaker wiggles are noise, paper texture
// or JPEG ringing.
constexpr float kMinSlope = 2.5f;
constexpr float kRelativeSlope = 0.2f;
constexpr int kNeighbourhood = 24;
// Narrow bars and spaces of one pixel whose edges fall near the middle of pixels leave only a
// faint ripple in a run of grey (two pixels each half covered, then two more): the cut by
// darkness takes edges down to this part of the strongest one nearby, since each bar's width
// then comes from its darkness rather than from the edges.
constexpr float kFineRelativeSlope = 0.04f;

// std::ceil and std::floor for the sample positions here, without a call into the library (the
// build does not assume SSE 4.1's rounding instructions).
int CeilToInt(double x) {
    const int t = int(x);
    return t < x ? t + 1 : t;
}

int FloorToInt(double x) {
    const int t = int(x);
    return t > x ? t - 1 : t;
}

// x where keep holds, +0 where it does not, without a branch (x is never negative here).
inline float Kept(float x, bool keep) {
    return std::bit_cast<float>(std::bit_cast<std::uint32_t>(x) & (0u - std::uint32_t(keep)));
}

struct Edge {
    double position;
    float slope;  // signed: negative from light to dark
};

// The mean level of the element from start of width samples, over the samples of its inner
// half (or the nearest one) of the n from p.
double InnerLevel(const float* p, int n, double start, double width) {
    const int last = n - 1;
    const int from = std::clamp(CeilToInt(start + width / 4), 0, last);
    const int to = std::clamp(FloorToInt(start + 3 * width / 4), from, last);
    // Most inner halves hold a few samples: the first four are summed without branches (a
    // sample past the half adds nothing, and the sum of levels is never -0), in the order
    // the loop after them would take.
    double sum = 0;
    sum += p[from];
    for (int k = 1; k < 4; ++k) {
        const float term = p[std::min(from + k, last)];
        sum += Kept(term, from + k <= to);
    }
    int i = from + 4;
    for (; i + 3 <= to; i += 4) {
        sum += p[i];
        sum += p[i + 1];
        sum += p[i + 2];
        sum += p[i + 3];
    }
    for (; i <= to; ++i) sum += p[i];
    // A division by 1 is exact, so one sample's level is that sample's.
    return sum / (to - from + 1);
}

// The elements between alternating edges, each with its mean level when measured.
void ToElements(const Edge* edges, std::size_t count, const std::vector<float>& profile,
                Levels levels, std::vector<Element>* out) {
    std::vector<Element>& elements = *out;
    elements.clear();
    const int n = int(profile.size());
    if (count == 0) return;
    // The profile starts half a sample before sample 0 and ends half a sample after the last.
    elements.resize(count + 1);
    Element* e = elements.data();
    double previous = -0.5;
    for (std::size_t k = 0; k < count; ++k) {
        // A falling edge ends a light element and starts a dark one.
        const bool endsDark = edges[k].slope > 0;
        e[k].start = previous;
        e[k].width = edges[k].position - previous;
        e[k].dark = endsDark;
        previous = edges[k].position;
    }
    e[count] = {previous, n - 0.5 - previous, edges[count - 1].slope < 0, false};
    elements.front().open = true;
    elements.back().open = true;
    if (levels == Levels::Later) return;
    const float* p = profile.data();
    for (Element& e : elements) e.level = InnerLevel(p, n, e.start, e.width);
}

// The room past the end of the runs below and of their output, which whole blocks of eight
// read and write: what lands there is never used.
constexpr int kBlockSlack = 8;

// high[i] = the larger of high[i] and high[i + shift] and low[i] = the smaller of low[i] and
// low[i + shift] (or into highOut and lowOut), for i < count rounded up to a multiple of
// eight, eight at a time in SSE2; where kHigh or kLow is false, that side is left alone. Each
// place is read before it is written, so the output may be the input.
template <bool kHigh, bool kLow>
void PickRuns(const float* high, const float* low, int shift, float* highOut, float* lowOut,
              int count) {
    for (int i = 0; i < count; i += 8) {
#if defined(__SSE2__)
        if (kHigh) {
            const __m128 x0 = _mm_loadu_ps(high + i), y0 = _mm_loadu_ps(high + i + shift);
            const __m128 x1 = _mm_loadu_ps(high + i + 4), y1 = _mm_loadu_ps(high + i + shift + 4);
            _mm_storeu_ps(highOut + i, _mm_max_ps(x0, y0));
            _mm_storeu_ps(highOut + i + 4, _mm_max_ps(x1, y1));
        }
        if (kLow) {
            const __m128 x0 = _mm_loadu_ps(low + i), y0 = _mm_loadu_ps(low + i + shift);
            const __m128 x1 = _mm_loadu_ps(low + i + 4), y1 = _mm_loadu_ps(low + i + shift + 4);
            _mm_storeu_ps(lowOut + i, _mm_min_ps(x0, y0));
            _mm_storeu_ps(lowOut + i + 4, _mm_min_ps(x1, y1));
        }
#else
        for (int k = i; k < i + 8; ++k) {
            if (kHigh) highOut[k] = std::max(high[k], high[k + shift]);
            if (kLow) lowOut[k] = std::min(low[k], low[k + shift]);
        }
#endif
    }
}

// Sliding maxima (into high) and minima (into low) of the n values over i - reach .. i + reach
// (reach at least 1): the extremes of runs of 2, 4, 8, ... samples, each from two of the runs
// half as long, up to the longest run within the window, and then the extreme of the two
// such runs that cover it from either end. The extreme of values is the same however they are
// grouped, and each doubling is one pass, both sides at once, that SSE2 takes four samples at
// a time. Neither output may be values.
template <bool kHigh, bool kLow>
void SlidingExtremes(const float* values, int n, int reach, std::vector<float>* high,
                     std::vector<float>* low) {
    const int w = 2 * reach + 1;
    // Padded by reach on both sides, so that every window has the full length. The buffers
    // live on: every scan line needs them again.
    const int m = n + 2 * reach;
    const std::size_t room = std::size_t(m) + kBlockSlack;
    thread_local std::vector<float> highRunsOfThread, lowRunsOfThread;
    float* hr = nullptr;
    float* lr = nullptr;
    if (kHigh) {
        std::vector<float>& runs = highRunsOfThread;
        runs.assign(room, -1e30f);
        std::copy(values, values + n, runs.begin() + reach);
        hr = runs.data();
    }
    if (kLow) {
        std::vector<float>& runs = lowRunsOfThread;
        runs.assign(room, 1e30f);
        std::copy(values, values + n, runs.begin() + reach);
        lr = runs.data();
    }
    // After the pass for length, r[i] is the extreme of the run of length samples from i,
    // for i < m - length + 1; each pass reads only at and after the places it writes.
    int length = 1;
    for (; 2 * length <= w; length *= 2)
        PickRuns<kHigh, kLow>(hr, lr, length, hr, lr, m - 2 * length + 1);
    // The window of w from i is covered by the runs of length from i and from i + w - length.
    float* ho = nullptr;
    float* lo = nullptr;
    if (kHigh) {
        high->resize(std::size_t(n) + kBlockSlack);
        ho = high->data();
    }
    if (kLow) {
        low->resize(std::size_t(n) + kBlockSlack);
        lo = low->data();
    }
    PickRuns<kHigh, kLow>(hr, lr, w - length, ho, lo, n);
    if (kHigh) high->resize(std::size_t(n));
    if (kLow) low->resize(std::size_t(n));
}

// Crossings need the nearby samples to differ by at least this many grey levels, and the
// profile to pass the midpoint by this part of that difference.
constexpr float kMinContrast = 12.0f;
constexpr float kHysteresis = 0.08f;
constexpr int kLevelReach = 16;

// Mean of the samples in the middle half of (from, to), or of the nearest one.
double MeanLevel(const std::vector<float>& profile, double from, double to) {
    const int n = int(profile.size());
    const int a = std::clamp(CeilToInt(from + 0.25 * (to - from)), 0, n - 1);
    const int b = std::clamp(FloorToInt(from + 0.75 * (to - from)), a, n - 1);
    double sum = 0;
    for (int i = a; i <= b; ++i) sum += profile[i];
    return sum / (b - a + 1);
}

// Edges the same way in a row step through a middle grey: a label's border or a shadow next
// to a bar. Only one of them is the bar's edge: the one where the profile crosses the
// midpoint of the bar and space levels next to the run, so that a grey quiet zone stays a
// space and a grey bar stays a bar.
void Alternating(const Edge* edges, std::size_t count, const std::vector<float>& profile,
                 std::vector<Edge>* kept) {
    std::vector<Edge>& out = *kept;
    out.clear();
    const double end = double(profile.size()) - 0.5;
    std::size_t i = 0;
    while (i < count) {
        std::size_t j = i + 1;
        while (j < count && (edges[j].slope < 0) == (edges[i].slope < 0)) ++j;
        if (j == i + 1) {
            out.push_back(edges[i++]);
            continue;
        }
        const bool falling = edges[i].slope < 0;
        // Levels beside the run: for a fall, the bar after it and the space after that bar;
        // for a rise, the bar before it and the space before that.
        double threshold = -1;
        if (falling && j < count) {
            const double barEnd = edges[j].position;
            const double spaceEnd = j + 1 < count ? edges[j + 1].position : end;
            threshold = (MeanLevel(profile, edges[j - 1].position, barEnd) +
                         MeanLevel(profile, barEnd, spaceEnd)) /
                        2;
        } else if (!falling && i > 0) {
            const double barStart = edges[i - 1].position;
            const double spaceStart = i > 1 ? edges[i - 2].position : -0.5;
            threshold = (MeanLevel(profile, barStart, edges[i].position) +
                         MeanLevel(profile, spaceStart, barStart)) /
                        2;
        }
        std::size_t keep = i;
        if (threshold < 0) {
            for (std::size_t k = i; k < j; ++k)
                if (std::fabs(edges[k].slope) > std::fabs(edges[keep].slope)) keep = k;
        } else {
            // The first edge after which the profile is on the far side of the threshold.
            keep = j - 1;
            for (std::size_t k = i; k + 1 < j; ++k) {
                const double after = MeanLevel(profile, edges[k].position, edges[k + 1].position);
                if (falling ? after < threshold : after >= threshold) {
                    keep = k;
                    break;
                }
            }
        }
        out.push_back(edges[keep]);
        i = j;
    }
}

// The gradient's cut with the given part of the strongest edge nearby as the least edge.
void CutAtEdges(const std::vector<float>& profile, float relativeSlope, Levels levels,
                std::vector<Element>* elements) {
    elements->clear();
    const int n = int(profile.size());
    if (n < 8) return;
    // Buffers that live on: every scan line needs them again.
    thread_local std::vector<float> slope, magnitude, nearby;
    slope.resize(std::size_t(n));
    magnitude.resize(std::size_t(n));
    // The step from sample i to i + 1, which lies between them: a module of one sample still
    // has an edge on each side of it, where a centred difference would see none.
    for (int i = 0; i + 1 < n; ++i) slope[i] = profile[i + 1] - profile[i];
    slope[n - 1] = 0;

    // A profile's ends are often flat (a picture's margin, a cut line's padding): there the
    // slope is 0, no sample is an edge, and no strongest slope nearby is needed. Between the
    // first and the last step that is not flat, a flat step's |slope| of 0 changes no
    // strongest one, since every sample's own is at least 0: the sliding maximum runs over
    // those steps alone (from flat, at nearby[0]).
    int flat = 0, lastStep = n - 1;
    while (flat < n - 1 && slope[flat] == 0) ++flat;
    while (lastStep > flat && slope[lastStep] == 0) --lastStep;
    // Strongest |slope| within the neighbourhood of each sample.
    for (int i = flat; i <= lastStep; ++i) magnitude[i] = std::fabs(slope[i]);
    SlidingExtremes<true, false>(magnitude.data() + flat, lastStep - flat + 1, kNeighbourhood,
                                 &nearby, nullptr);

    // Which samples are edges, in a pass without branches (the compiler vectorises it; in
    // noise, half the tests would be guessed wrong), then the few that are.
    thread_local std::vector<std::uint8_t> peak;
    // Whole blocks of sixty-four for the pass that finds the set ones, the first and the last
    // sample never an edge.
    const int blocks = (n + 63) / 64;
    peak.assign(std::size_t(blocks) * 64, 0);
    {
        const float* s = slope.data();
        const float* near = nearby.data();
        std::uint8_t* out = peak.data();
        const int first = std::max(1, flat), last = std::min(n - 2, lastStep);
        for (int i = first; i <= last; ++i) {
            // Neighbours sloping the other way belong to the next edge, not to this one's peak.
            const bool rising = s[i] > 0;
            const float b = std::fabs(s[i]);
            const float a = (s[i - 1] > 0) == rising ? std::fabs(s[i - 1]) : 0.0f;
            const float c = (s[i + 1] > 0) == rising ? std::fabs(s[i + 1]) : 0.0f;
            out[i] = (b >= a) & (b > c) & !(b < kMinSlope) & !(b < relativeSlope * near[i - flat]);
        }
    }
    // At most one edge a sample, in room that only grows (and through plain pointers: in a
    // shared library each use of a thread_local can look its address up again).
    thread_local std::vector<Edge> edgesOfThread, alternatingOfThread;
    std::vector<Edge>& edges = edgesOfThread;
    if (edges.size() < std::size_t(n)) edges.resize(std::size_t(n));
    Edge* found = edges.data();
    std::size_t count = 0;
    const float* s = slope.data();
    // The edges in rising order: sixteen flags at a time, each set one taken from the bits.
    auto edgeAt = [&](int i) {
        const bool rising = s[i] > 0;
        const float b = std::fabs(s[i]);
        const float before = std::fabs(s[i - 1]), after = std::fabs(s[i + 1]);
        const float a = Kept(before, (s[i - 1] > 0) == rising);
        const float c = Kept(after, (s[i + 1] > 0) == rising);
        const double denominator = a - 2 * b + c;
        const double offset = denominator < 0 ? 0.5 * (a - c) / denominator : 0.0;
        found[count++] = {i + 0.5 + std::clamp(offset, -0.5, 0.5), s[i]};
    };
    // Sixty-four flags at a time: the loop over a block's set ones ends (a guess gone wrong)
    // once a block.
    for (int block = 0; block < blocks; ++block) {
        std::uint64_t set = 0;
        const std::uint8_t* flags = peak.data() + 64 * block;
        for (int part = 0; part < 4; ++part) {
#if defined(__SSE2__)
            const __m128i sixteen =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(flags + 16 * part));
            const unsigned zero =
                unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(sixteen, _mm_setzero_si128())));
            set |= std::uint64_t(zero ^ 0xFFFFu) << (16 * part);
#else
            for (int k = 0; k < 16; ++k)
                set |= std::uint64_t(flags[16 * part + k] != 0) << (16 * part + k);
#endif
        }
        for (; set != 0; set &= set - 1) edgeAt(64 * block + __builtin_ctzll(set));
    }
    // Most lines' edges alternate already, and Alternating would keep them all.
    bool alternate = true;
    for (std::size_t k = 1; k < count; ++k)
        alternate &= (found[k].slope < 0) != (found[k - 1].slope < 0);
    if (alternate) {
        ToElements(found, count, profile, levels, elements);
        return;
    }
    std::vector<Edge>& alternating = alternatingOfThread;
    Alternating(found, count, profile, &alternating);
    ToElements(alternating.data(), alternating.size(), profile, levels, elements);
}

}  // namespace

double ElementLevel(const Element& element, const std::vector<float>& profile) {
    return InnerLevel(profile.data(), int(profile.size()), element.start, element.width);
}

void ElementLevels::Reset(const std::vector<Element>& elements, const std::vector<float>& profile) {
    m_elements = elements.data();
    m_profile = &profile;
    m_levels.assign(elements.size(), std::numeric_limits<double>::quiet_NaN());
}

void FindElements(const std::vector<float>& profile, std::vector<Element>* elements,
                  Levels levels) {
    CutAtEdges(profile, kRelativeSlope, levels, elements);
}

void FindElementsByLevel(const std::vector<float>& profile, std::vector<Element>* elements,
                         Levels levels) {
    elements->clear();
    const int n = int(profile.size());
    if (n < 8) return;
    // Where the profile's ends are flat (a picture's margin, a cut line's padding), a sample
    // whose window lies in the flat stretch has no contrast and is on neither side: the sides
    // are needed only from kLevelReach before the end of the flat head to kLevelReach after
    // the start of the flat tail, and the extremes only over their windows.
    const float* p = profile.data();
    int head = 0, tail = n - 1;
    while (head + 1 < n && p[head + 1] == p[0]) ++head;
    if (head == n - 1) return;  // flat throughout
    while (p[tail - 1] == p[n - 1]) --tail;
    const int from = std::max(1, head - kLevelReach + 1);
    const int to = std::min(n - 1, tail + kLevelReach - 1);
    const int windowFrom = std::max(0, head - 2 * kLevelReach + 1);
    const int windowTo = std::min(n - 1, tail + 2 * kLevelReach - 1);
    thread_local std::vector<float> high, low;
    SlidingExtremes<true, true>(p + windowFrom, windowTo - windowFrom + 1, kLevelReach, &high,
                                &low);
    // Each sample's side of its midpoint, in a pass without branches, then the changes.
    thread_local std::vector<std::int8_t> side;
    // Whole blocks of sixty-four for the pass that finds the changes; sample 0 is not yet
    // known.
    const int blocks = (n + 63) / 64;
    side.assign(std::size_t(blocks) * 64 + 1, 0);
    // The extremes of sample i lie at i - windowFrom.
    const float* hi = high.data();
    const float* lo = low.data();
    {
        std::int8_t* out = side.data();
        const float* his = hi + (from - windowFrom);
        const float* los = lo + (from - windowFrom);
        for (int i = from; i <= to; ++i) {
            const float h = his[i - from], l = los[i - from];
            const float contrast = h - l;
            const float mid = (h + l) / 2, band = kHysteresis * contrast;
            const int dark = p[i] < mid - band, light = !dark & (p[i] > mid + band);
            out[i] = std::int8_t(!(contrast < kMinContrast) * (light - dark));
        }
    }
    thread_local std::vector<Edge> edgesOfThread;
    // The buffers through plain pointers and a reference: in a shared library each use of a
    // thread_local can look its address up again (__tls_get_addr), here at every sample.
    // At most one edge a sample, in room that only grows.
    std::vector<Edge>& edges = edgesOfThread;
    if (edges.size() < std::size_t(n)) edges.resize(std::size_t(n));
    Edge* found = edges.data();
    std::size_t count = 0;
    const std::int8_t* sides = side.data();
    int state = 0;  // -1 dark, +1 light, 0 not yet known
    // Only a sample on a side that the one before it is not on can change the state: sixteen
    // samples at a time are compared with those before them, and the few that differ looked at.
    auto change = [&](int i) {
        const int now = sides[i];
        if (now == 0 || now == state) return;
        const float mid = (hi[i - windowFrom] + lo[i - windowFrom]) / 2;
        const float v = profile[i];
        if (state != 0) {
            // Where the profile crossed the midpoint, between the last two samples on either
            // side of it.
            int k = i;
            while (k > 1 && (profile[k - 1] - mid) * (v - mid) > 0) --k;
            const float a = profile[k - 1] - mid, b = profile[k] - mid;
            const double t = a != b ? a / (a - b) : 0.5;
            // The same as clamping t to 0..1, and the slope's sign as now's, without branches.
            found[count++] = {k - 1 + std::min(std::max(t, 0.0), 1.0), float(now)};
        }
        state = now;
    };
    for (int block = 0; block < blocks; ++block) {
        const int first = 1 + 64 * block;
        std::uint64_t differs = 0;
        for (int part = 0; part < 4; ++part) {
            const int from = first + 16 * part;
#if defined(__SSE2__)
            const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sides + from));
            const __m128i before =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(sides + from - 1));
            const __m128i same = _mm_or_si128(_mm_cmpeq_epi8(here, before),
                                              _mm_cmpeq_epi8(here, _mm_setzero_si128()));
            differs |= std::uint64_t(unsigned(_mm_movemask_epi8(same)) ^ 0xFFFFu) << (16 * part);
#else
            for (int k = 0; k < 16; ++k)
                differs |=
                    std::uint64_t(sides[from + k] != 0 && sides[from + k] != sides[from + k - 1])
                    << (16 * part + k);
#endif
        }
        for (; differs != 0; differs &= differs - 1) change(first + __builtin_ctzll(differs));
    }
    ToElements(found, count, profile, levels, elements);
}

void FindElementsByArea(const std::vector<float>& profile, std::vector<Element>* elements,
                        Levels levels) {
    CutAtEdges(profile, kFineRelativeSlope, levels, elements);
    const int n = int(profile.size());
    std::vector<Element>& e = *elements;
    if (e.size() < 3) return;
    thread_local std::vector<float> high, low;
    SlidingExtremes<true, true>(profile.data(), n, kLevelReach, &high, &low);
    // Where a light element splits the darkness of the bars on either side: at a boundary
    // between samples inside it, beside its lightest sample on the lighter side. Returns the
    // last sample that counts for the bar before.
    auto split = [&](const Element& x) {
        const int from = std::clamp(FloorToInt(x.start), 0, n - 1);
        const int to = std::clamp(CeilToInt(x.start + x.width), from, n - 1);
        int m = from;
        for (int i = from + 1; i <= to; ++i)
            if (profile[i] > profile[m]) m = i;
        const float before = m > 0 ? profile[m - 1] : -1e30f;
        const float after = m + 1 < n ? profile[m + 1] : -1e30f;
        return before > after ? m - 1 : m;
    };
    thread_local std::vector<Edge> edges;
    edges.clear();
    for (std::size_t k = 0; k < e.size(); ++k) {
        if (!e[k].dark) continue;
        const bool first = k == 0, last = k + 1 == e.size();
        double from = e[k].start, to = e[k].start + e[k].width;
        if (!first && !last) {
            const int a = std::clamp(split(e[k - 1]) + 1, 0, n - 1);
            const int b = std::clamp(split(e[k + 1]), a, n - 1);
            const int middle = std::clamp(int(from + e[k].width / 2), 0, n - 1);
            const float light = high[std::size_t(middle)], dark = low[std::size_t(middle)];
            if (light - dark >= kMinContrast) {
                double sum = 0, moment = 0;
                for (int i = a; i <= b; ++i) {
                    const double d = std::clamp((light - profile[i]) / (light - dark), 0.0f, 1.0f);
                    sum += d;
                    moment += d * i;
                }
                if (sum > 0.2) {
                    const double centre = moment / sum;
                    from = centre - sum / 2;
                    to = centre + sum / 2;
                }
            }
        }
        if (!first) edges.push_back({from, -1.0f});
        if (!last) edges.push_back({to, 1.0f});
    }
    // Bars that would now touch or overlap keep the gradient's cut.
    for (std::size_t k = 1; k < edges.size(); ++k)
        if (edges[k].position <= edges[k - 1].position + 0.05) return;
    if (edges.empty() || edges.front().position <= -0.5 || edges.back().position >= n - 0.5) return;
    thread_local std::vector<Element> refined;
    ToElements(edges.data(), edges.size(), profile, levels, &refined);
    e.swap(refined);
}

}  // namespace tarvelon::scan
