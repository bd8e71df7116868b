#include "scan/profile_decode.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "symbology/code39.h"

namespace tarvelon::scan {
namespace {

// The blurs (standard deviations in samples) a template may have, on top of area sampling.
constexpr std::array<double, 3> kBlurs = {0.0, 0.3, 0.5};
// How far, in samples, a bar's edge reaches into the pixels beside it at most, and the steps
// per sample of the table of that reach.
constexpr double kReach = 2.5;
constexpr int kSteps = 64;
constexpr int kTableSize = int(2 * kReach * kSteps) + 2;
// The quiet zone before a start: this many samples lighter than a fifth of the contrast, then
// one darker than a third of it; the contrast at least this many grey levels.
constexpr int kQuietSamples = 5;
constexpr double kMinContrast = 24;
constexpr int kLevelReach = 16;
constexpr int kMaxStartsPerLine = 2;
// The modules and ratios a start may have.
constexpr double kMinModule = 0.55, kMaxModule = 1.45;
constexpr double kMinRatio = 2.0, kMaxRatio = 3.0;
// A template fits when its mean squared difference from the profile, as a part of the
// contrast squared, is at most this; a character is read only when every other pattern fits
// at least kClearRatio times worse, and by kClearMargin more.
constexpr double kMaxStartFit = 0.012;
constexpr double kMaxCharFit = 0.02;
constexpr double kClearRatio = 3.0;
constexpr double kClearMargin = 0.006;
// After the stop: a quiet zone of at least this many modules (and samples).
constexpr double kQuietAfterModules = 5;
// Patterns refined after the coarse pass, and how many characters a line may hold.
constexpr int kRefined = 6;
constexpr int kMaxCharacters = 80;
// The characters the module and ratio are fitted to again after each one.
constexpr std::size_t kRefitCharacters = 4;

struct EdgeTable {
    std::array<std::array<float, kTableSize>, kBlurs.size()> rise;
};

double Phi(double z) { return 0.5 * std::erfc(-z / std::sqrt(2.0)); }

// For each blur, the part of a pixel centred at 0 that lies before t, after the blur: an edge
// at t darkens the pixel by this much when the bar lies before it.
const EdgeTable& Edges() {
    static const EdgeTable table = [] {
        EdgeTable t{};
        for (std::size_t b = 0; b < kBlurs.size(); ++b) {
            for (int k = 0; k < kTableSize; ++k) {
                const double x = -kReach + double(k) / kSteps;
                double v = 0;
                if (kBlurs[b] == 0) {
                    v = std::clamp(x + 0.5, 0.0, 1.0);
                } else {
                    constexpr int kParts = 64;
                    for (int p = 0; p < kParts; ++p)
                        v += Phi((x - (-0.5 + (p + 0.5) / kParts)) / kBlurs[b]);
                    v /= kParts;
                }
                t.rise[b][std::size_t(k)] = float(v);
            }
        }
        return t;
    }();
    return table;
}

inline double Rise(const float* table, double t) {
    if (t <= -kReach) return 0.0;
    if (t >= kReach) return 1.0;
    const double k = (t + kReach) * kSteps;
    const int j = int(k);
    return table[j] + (k - j) * (table[j + 1] - table[j]);
}

struct Bar {
    double from, to;
};

// The five bars of a character beginning at x; returns where its ninth element ends.
double CharacterBars(int value, double x, double narrow, double wide, Bar* bars) {
    const std::string_view pattern = Code39Patterns[std::size_t(value)];
    for (int k = 0; k < 9; ++k) {
        const double w = pattern[std::size_t(k)] == '1' ? wide : narrow;
        if (k % 2 == 0) bars[k / 2] = {x, x + w};
        x += w;
    }
    return x;
}

// How dark the model makes sample i, 0 to 1.
inline double Darkness(const float* table, const Bar* bars, int count, int i) {
    double d = 0;
    for (int k = 0; k < count; ++k) {
        if (bars[k].to < i - kReach || bars[k].from > i + kReach) continue;
        d += Rise(table, bars[k].to - i) - Rise(table, bars[k].from - i);
    }
    return std::min(d, 1.0);
}

struct Levels {
    double light = 0, contrast = 0;
};

// Mean squared difference of samples first..last from the model at the given levels, as a
// part of the contrast squared; 1e9 when the samples run off the profile.
double Misfit(const std::vector<float>& profile, const float* table, const Bar* bars, int count,
              int first, int last, const Levels& levels) {
    if (first < 0 || last >= int(profile.size()) || last < first) return 1e9;
    double sum = 0;
    for (int i = first; i <= last; ++i) {
        const double r =
            profile[std::size_t(i)] - (levels.light - levels.contrast * Darkness(table, bars, count, i));
        sum += r * r;
    }
    return sum / (levels.contrast * levels.contrast * (last - first + 1));
}

// The same with the levels that fit best (least squares); levels gets them.
double AffineMisfit(const std::vector<float>& profile, const float* table, const Bar* bars,
                    int count, int first, int last, Levels* levels) {
    if (first < 0 || last >= int(profile.size()) || last - first < 4) return 1e9;
    double sm = 0, so = 0, smm = 0, smo = 0, soo = 0;
    const int n = last - first + 1;
    for (int i = first; i <= last; ++i) {
        const double m = Darkness(table, bars, count, i), o = profile[std::size_t(i)];
        sm += m;
        so += o;
        smm += m * m;
        smo += m * o;
        soo += o * o;
    }
    const double vm = smm - sm * sm / n, cmo = smo - sm * so / n, voo = soo - so * so / n;
    if (vm <= 1e-9) return 1e9;
    const double contrast = -cmo / vm;
    if (contrast < kMinContrast) return 1e9;
    levels->contrast = contrast;
    levels->light = so / n + contrast * sm / n;
    const double rss = std::max(0.0, voo - cmo * cmo / vm);
    return rss / (contrast * contrast * n);
}

// Last sample a character ending at end may see without the next character's first bar, which
// begins a narrow gap later.
int LastSample(double end, double narrow, double blur) {
    return int(std::floor(end + narrow - 0.5 - 1.5 * blur));
}

struct Fit {
    double misfit = 1e9;
    double x = 0, narrow = 0, wide = 0;
    std::size_t blur = 0;
    Levels levels;
};

// The start character from sample j, the first dark one after a quiet zone.
Fit FitStart(const std::vector<float>& profile, int j) {
    const EdgeTable& edges = Edges();
    Fit best;
    Bar bars[5];
    auto tryOne = [&](double x, double narrow, double ratio, std::size_t blur) {
        const double end =
            CharacterBars(kStartStopValue, x, narrow, narrow * ratio, bars);
        Levels levels;
        const double m = AffineMisfit(profile, edges.rise[blur].data(), bars, 5, j - 4,
                                      LastSample(end, narrow, kBlurs[blur]), &levels);
        if (m < best.misfit) best = {m, x, narrow, narrow * ratio, blur, levels};
    };
    // Coarse steps at every blur, then finer steps, then finer still.
    for (std::size_t blur = 0; blur < kBlurs.size(); ++blur)
        for (double x = j - 1.5; x <= j + 0.6; x += 0.2)
            for (double narrow = kMinModule; narrow <= kMaxModule; narrow += 0.05)
                for (double ratio = kMinRatio; ratio <= kMaxRatio + 1e-9; ratio += 0.25)
                    tryOne(x, narrow, ratio, blur);
    if (best.misfit > 8 * kMaxStartFit) return best;
    {
        const Fit coarse = best;
        const double ratio0 = coarse.wide / coarse.narrow;
        for (std::size_t blur = 0; blur < kBlurs.size(); ++blur)
            for (int a = -2; a <= 2; ++a)
                for (int b = -2; b <= 2; ++b)
                    for (int c = -2; c <= 2; ++c)
                        tryOne(coarse.x + 0.05 * a, coarse.narrow + 0.0125 * b, ratio0 + 0.125 * c,
                               blur);
    }
    if (best.misfit > 4 * kMaxStartFit) return best;
    const Fit coarse = best;
    const double ratio0 = coarse.wide / coarse.narrow;
    for (int a = -4; a <= 4; ++a)
        for (int b = -4; b <= 4; ++b)
            for (int c = -2; c <= 2; ++c) {
                const double ratio = ratio0 + 0.0625 * c;
                if (ratio < kMinRatio - 0.2 || ratio > kMaxRatio + 0.2) continue;
                tryOne(coarse.x + 0.025 * a, coarse.narrow + 0.0125 * b, ratio, coarse.blur);
            }
    return best;
}

// The module and ratio fitted again to the last few characters read (the start among them
// while it is one of them), placed from x0 one after the other with narrow gaps: a start
// alone leaves a neighbouring ratio with the same width nearly as good, and each character
// tells them apart a little more; only the last few, since perspective changes the module
// along the line. narrow and wide get the best pair near them.
void RefitWidths(const std::vector<float>& profile, const float* table, double blur,
                 const std::vector<int>& sequence, double x0, bool fromStart, const Levels& levels,
                 double* narrow, double* wide) {
    thread_local std::vector<Bar> bars;
    thread_local std::vector<double> model;
    // From the start: its quiet zone too; else from the first bar on.
    const int first = int(std::ceil(fromStart ? x0 - 4 : x0));
    auto misfit = [&](double dx, double n, double w) {
        bars.resize(5 * sequence.size());
        double x = x0 + dx;
        for (std::size_t c = 0; c < sequence.size(); ++c)
            x = CharacterBars(sequence[c], x, n, w, bars.data() + 5 * c) + n;
        const int last = LastSample(x - n, n, blur);
        if (first < 0 || last >= int(profile.size()) || last <= first) return 1e9;
        model.assign(std::size_t(last - first + 1), 0.0);
        for (const Bar& b : bars) {
            const int from = std::max(first, int(std::ceil(b.from - kReach)));
            const int to = std::min(last, int(std::floor(b.to + kReach)));
            for (int i = from; i <= to; ++i)
                model[std::size_t(i - first)] += Rise(table, b.to - i) - Rise(table, b.from - i);
        }
        double sum = 0;
        for (int i = first; i <= last; ++i) {
            const double r =
                profile[std::size_t(i)] -
                (levels.light - levels.contrast * std::min(model[std::size_t(i - first)], 1.0));
            sum += r * r;
        }
        return sum / (levels.contrast * levels.contrast * (last - first + 1));
    };
    double bestN = *narrow, bestW = *wide, best = 1e9;
    for (int a = -2; a <= 2; ++a)
        for (int b = -2; b <= 2; ++b)
            for (int c = -2; c <= 2; ++c) {
                const double n = *narrow + 0.01 * b, w = *wide + 0.025 * c;
                if (w < kMinRatio * n * 0.9 || w > kMaxRatio * n * 1.1) continue;
                const double m = misfit(0.04 * a, n, w);
                if (m < best) {
                    best = m;
                    bestN = n;
                    bestW = w;
                }
            }
    *narrow = bestN;
    *wide = bestW;
}

// The lightest and darkest samples within kLevelReach of each sample, in one pass each: the
// window slides on, and a sample leaves the queue of candidates once a later one passes it.
struct LocalLevels {
    std::vector<float> high, low;
};

void FindLocalLevels(const std::vector<float>& profile, LocalLevels* levels) {
    const int n = int(profile.size());
    levels->high.resize(std::size_t(n));
    levels->low.resize(std::size_t(n));
    thread_local std::vector<int> queue;
    for (int pass = 0; pass < 2; ++pass) {
        const bool lightest = pass == 0;
        std::vector<float>& out = lightest ? levels->high : levels->low;
        queue.resize(std::size_t(n));
        int head = 0, tail = 0, next = 0;
        for (int j = 0; j < n; ++j) {
            const int to = std::min(n - 1, j + kLevelReach);
            for (; next <= to; ++next) {
                const float v = profile[std::size_t(next)];
                while (tail > head &&
                       (lightest ? profile[std::size_t(queue[std::size_t(tail - 1)])] <= v
                                 : profile[std::size_t(queue[std::size_t(tail - 1)])] >= v))
                    --tail;
                queue[std::size_t(tail++)] = next;
            }
            while (queue[std::size_t(head)] < j - kLevelReach) ++head;
            out[std::size_t(j)] = profile[std::size_t(queue[std::size_t(head)])];
        }
    }
}

// For each sample (and one past the last), whether a stretch that may be a quiet zone begins
// there or further on: kQuietSamples in a row, each plain around it or in the lighter half of
// the levels around it (kQuietAheadShare). The quiet zone after a stop is held to a quarter of
// the contrast fitted to the start, from its light level; the stop's own spaces lie within
// kLevelReach of it, so this asks for less unless something within reach is lighter than the
// start's light level by half the contrast and more. Texture all the way on (a halftone
// screen from a cut end of the line) shows no such stretch.
constexpr float kQuietAheadShare = 0.5f;
void FindQuietStretches(const std::vector<float>& profile, const LocalLevels& levels,
                        std::vector<bool>* quietFrom) {
    const int n = int(profile.size());
    quietFrom->assign(std::size_t(n) + 1, false);
    int run = 0;
    bool later = false;
    for (int j = n - 1; j >= 0; --j) {
        const float high = levels.high[std::size_t(j)];
        const float contrast = high - levels.low[std::size_t(j)];
        const bool light =
            contrast < kMinContrast || profile[std::size_t(j)] > high - kQuietAheadShare * contrast;
        run = light ? run + 1 : 0;
        later = later || run >= kQuietSamples;
        (*quietFrom)[std::size_t(j)] = later;
    }
}

}  // namespace

ReadStage DecodeProfile(const std::vector<float>& profile, std::vector<LineRead>* out) {
    const int n = int(profile.size());
    ReadStage furthest = ReadStage::Nothing;
    if (n < 40) return furthest;
    const EdgeTable& edges = Edges();
    int starts = 0;
    thread_local std::vector<bool> quietFrom;
    quietFrom.clear();
    // Light samples in a row up to the one before, and such a run that one grey sample ended.
    int quiet = 0, held = 0;
    thread_local LocalLevels levels;
    FindLocalLevels(profile, &levels);
    for (int j = 1; j < n && starts < kMaxStartsPerLine; ++j) {
        const float high = levels.high[std::size_t(j)];
        const float contrast = high - levels.low[std::size_t(j)];
        const float v = profile[std::size_t(j)];
        if (contrast < kMinContrast) {
            quiet = held = 0;
            continue;
        }
        if (v > high - 0.2f * contrast) {
            ++quiet;
            held = 0;
            continue;
        }
        // A bar that begins inside a sample makes it grey: one grey sample between the quiet
        // zone and the first dark one keeps the quiet zone.
        if (v >= high - 0.33f * contrast) {
            held = quiet;
            quiet = 0;
            continue;
        }
        const bool afterQuiet = std::max(quiet, held) >= kQuietSamples;
        quiet = held = 0;
        if (!afterQuiet) continue;
        // A start begins with a narrow bar, a wide space and another bar: the first dark run
        // holds little darkness, the profile is lighter again within three samples, and dark
        // again within seven.
        if (j + 8 >= n) break;
        double firstBar = 0;
        for (int i = j - 1; i <= j + 1; ++i) firstBar += (high - profile[std::size_t(i)]) / contrast;
        float lighter = v, darker = high;
        for (int i = j + 1; i <= j + 3; ++i) lighter = std::max(lighter, profile[std::size_t(i)]);
        for (int i = j + 2; i <= j + 7; ++i) darker = std::min(darker, profile[std::size_t(i)]);
        if (firstBar > 2.2 || lighter <= v + 0.1f * contrast ||
            darker > high - 0.25f * contrast)
            continue;
        ++starts;
        // A read is complete only with a quiet zone after its stop: where nothing further on
        // may be one, the start (the costliest fit of all) is not fitted, and reports nothing.
        if (quietFrom.empty()) FindQuietStretches(profile, levels, &quietFrom);
        if (!quietFrom[std::size_t(j) + 1]) continue;
        const Fit start = FitStart(profile, j);
        if (start.misfit > kMaxStartFit) continue;
        furthest = std::max(furthest, ReadStage::StartOrStop);

        const float* table = edges.rise[start.blur].data();
        const double blur = kBlurs[start.blur];
        double narrow = start.narrow, wide = start.wide;
        Bar bars[10];  // the character before, then the one tried
        double x = CharacterBars(kStartStopValue, start.x, narrow, wide, bars) + narrow;
        LineRead read;
        read.anchoredAtStart = true;
        read.startPos = start.x;
        std::vector<int> sequence{kStartStopValue};
        std::vector<double> places{start.x};
        ReadStage stage = ReadStage::CharFailed;
        for (int count = 0; count <= kMaxCharacters; ++count) {
            // Each pattern at a few shifts, then the best few at finer shifts and scales.
            struct Try {
                double misfit;
                int value;
                double x, scale;
            };
            auto fit = [&](int value, double at, double scale) {
                const double end = CharacterBars(value, at, narrow * scale, wide * scale, bars + 5);
                const int first = int(std::ceil(at - narrow * scale / 2 - 0.5));
                return Misfit(profile, table, bars, 10, first,
                              LastSample(end, narrow * scale, blur), start.levels);
            };
            std::array<Try, kCode39CharCount> coarse;
            for (int value = 0; value < kCode39CharCount; ++value) {
                coarse[std::size_t(value)] = {1e9, value, x, 1};
                for (int s = -3; s <= 3; ++s) {
                    const double m = fit(value, x + 0.1 * s, 1);
                    if (m < coarse[std::size_t(value)].misfit)
                        coarse[std::size_t(value)] = {m, value, x + 0.1 * s, 1};
                }
            }
            std::sort(coarse.begin(), coarse.end(),
                      [](const Try& a, const Try& b) { return a.misfit < b.misfit; });
            for (int r = 0; r < kRefined; ++r) {
                Try& t = coarse[std::size_t(r)];
                const Try base = t;
                for (int s = -2; s <= 2; ++s)
                    for (int k = -2; k <= 2; ++k) {
                        const double scale = 1 + 0.015 * k;
                        const double m = fit(base.value, base.x + 0.025 * s, scale);
                        if (m < t.misfit) t = {m, base.value, base.x + 0.025 * s, scale};
                    }
            }
            std::sort(coarse.begin(), coarse.end(),
                      [](const Try& a, const Try& b) { return a.misfit < b.misfit; });
            const Try& best = coarse[0];
            const Try& second = coarse[1];
            if (best.misfit > kMaxCharFit ||
                second.misfit < kClearRatio * best.misfit + kClearMargin)
                break;
            narrow = 0.5 * narrow + 0.5 * narrow * best.scale;
            wide = 0.5 * wide + 0.5 * wide * best.scale;
            sequence.push_back(best.value);
            places.push_back(best.x);
            {
                const std::size_t from =
                    sequence.size() > kRefitCharacters ? sequence.size() - kRefitCharacters : 0;
                const std::vector<int> last(sequence.begin() + std::ptrdiff_t(from),
                                            sequence.end());
                RefitWidths(profile, table, blur, last, places[from], from == 0, start.levels,
                            &narrow, &wide);
            }
            const double end = CharacterBars(best.value, best.x, narrow, wide, bars);
            if (best.value == kStartStopValue) {
                // A quiet zone after the stop, with no bar in it.
                const int first = int(std::ceil(end + 0.5 + 1.5 * blur));
                const int length =
                    std::max(kQuietSamples, int(std::ceil(kQuietAfterModules * narrow)));
                if (first + length > n) break;
                double sum = 0;
                bool clear = true;
                for (int i = first; i < first + length; ++i) {
                    const double d = (start.levels.light - profile[std::size_t(i)]) /
                                     start.levels.contrast;
                    clear = clear && d < 0.25;
                    sum += d;
                }
                if (!clear || sum / length > 0.12) break;
                read.complete = true;
                read.stopPos = end;
                read.pitch = (end - start.x + narrow) / double(read.values.size() + 2);
                stage = ReadStage::Complete;
                break;
            }
            read.values.push_back(best.value);
            read.valueStarts.push_back(best.x);
            x = end + narrow;
        }
        furthest = std::max(furthest, stage);
        if (!read.complete || read.values.empty()) continue;
        read.stage = ReadStage::Complete;
        read.strict = false;
        out->push_back(std::move(read));
    }
    return furthest;
}

}  // namespace tarvelon::scan
