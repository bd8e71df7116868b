#include "scan/scan_reader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "reader/decode_row.h"
#include "scan/combine.h"
#include "scan/decode.h"
#include "scan/edges.h"
#include "scan/locate.h"
#include "scan/parts.h"
#include "scan/profile_decode.h"
#include "scan/sample.h"
#include "symbology/code39.h"

namespace tarvelon {
namespace {

using scan::Candidate;
using scan::Element;
using scan::LineRead;
using scan::PlacedRead;
using scan::ReadStage;

// Scan lines per region: spread across the bars so that a scratch or a spot misses some.
constexpr int kMinLines = 7;
constexpr int kMaxLines = 21;
static_assert(kMaxLines <= scan::kMaxReadLines);
constexpr double kLineSpacingPx = 3;
constexpr int kProbeLines = 5;
// What is left of a region beside the symbols read in it is scanned again when at least this
// wide, a little away from them, at most twice over.
constexpr double kMinRestPx = 10;
constexpr double kSplitMarginPx = 3;
constexpr int kMaxRegionSplits = 2;
// Up to this size a picture in which no region was found is also scanned along its rows and
// columns: a symbol in a picture of a few blocks, or one whose bars are wider than a block.
constexpr std::int64_t kWholePictureScanPx = 2000 * 1500;
// The located blocks may miss the symbol's ends and never cover its quiet zones, so lines run
// on past the region by this part of its length, and at least kMarginPx.
constexpr double kMarginPart = 1.0;
constexpr double kMarginPx = 32;
// When the region's direction is a little off, a long symbol's lines drift off its bars;
// these turns (degrees) are tried in order until one reads.
constexpr double kTurnsDeg[] = {0, 1.5, -1.5, 3, -3};
// A line with at least this many elements narrower than this many samples is also cut by
// the darkness of its elements.
constexpr double kFineElementPx = 2.5;
constexpr int kMinFineElements = 18;
constexpr int kMinTemplateElements = 12;
// A halved picture is scanned along its rows and columns only up to this size: bars that
// were wider than the blocks are narrower in it, and its blocks find them.
constexpr std::int64_t kWholeReducedScanPx = 640 * 480;
// The pyramid of halved pictures goes on while its pictures keep at least this much. Halving
// also averages noise away: a small noisy picture may read once halved.
constexpr std::int32_t kMinLevelSidePx = 4;
constexpr std::int32_t kMinLevelLengthPx = 48;

struct Found {
    ScannedSymbol symbol;
    PointPx centre;
    double lengthPx;
};

struct Axis {
    PointPx centre;
    double ux, uy;
};

// Whether a line's elements are of one width per colour (within kEvenSpreadPx): regular
// stripes or a screen, where every Code 39 character has a wide element beside narrow ones,
// and every symbol a quiet zone.
constexpr double kEvenSpreadPx = 0.7;
bool EvenWidths(const std::vector<Element>& elements) {
    double low[2] = {1e300, 1e300}, high[2] = {-1e300, -1e300};
    for (const Element& e : elements) {
        if (e.open) continue;
        low[e.dark] = std::min(low[e.dark], e.width);
        high[e.dark] = std::max(high[e.dark], e.width);
    }
    return high[0] - low[0] <= kEvenSpreadPx && high[1] - low[1] <= kEvenSpreadPx;
}

// Passed as the cuts of ReadLine: only fit character templates to the profile, where the
// gradient's cut shows many fine elements.
constexpr int kTemplateCut = 3;

// What reading one profile gave: each read with the element list and the table it came from,
// in the order placed, the furthest stage, and whether its elements were mostly fine. Lines
// whose profiles are the same to the last bit (the rows across a clean drawing's bars, a
// JPEG's flat blocks) read the same, so the next such line places these reads again. Its
// reads keep their room from line to line.
struct ProfileOutcome {
    struct Entry {
        int list = 0, table = 0;
        LineRead read;
    };
    std::vector<float> profile;  // its length is the line's sample count
    int cuts = -1;
    std::vector<Entry> entries;
    std::size_t used = 0;
    ReadStage furthest = ReadStage::Nothing;
    bool mostlyFine = false;

    bool Holds(const std::vector<float>& p, int lineCuts) const {
        return cuts == lineCuts && profile.size() == p.size() &&
               std::memcmp(profile.data(), p.data(), p.size() * sizeof(float)) == 0;
    }
    void Keep(int list, int table, const LineRead& read) {
        if (used == entries.size()) entries.emplace_back();
        Entry& entry = entries[used++];
        entry.list = list;
        entry.table = table;
        entry.read = read;
    }
};

// Reads along one line in every way it can be read: both polarities, both directions along
// the elements, each with the start or the stop as anchor.
ReadStage ReadLine(const LumaView& picture, const Axis& axis, double offset, double halfSpan,
                   int lineIndex, int cuts, std::vector<float>* profile,
                   std::vector<PlacedRead>* placed, int* fineLines = nullptr) {
    const double vx = -axis.uy, vy = axis.ux;
    const PointPx mid{axis.centre.x + offset * vx, axis.centre.y + offset * vy};
    const PointPx from{mid.x - halfSpan * axis.ux, mid.y - halfSpan * axis.uy};
    const PointPx to{mid.x + halfSpan * axis.ux, mid.y + halfSpan * axis.uy};
    scan::ScanLine line = scan::ClippedLine(picture, from, to);
    if (line.count < 16) return ReadStage::Nothing;
    scan::SampleLine(picture, line, profile);
    scan::PadCutEnds(from, to, &line, profile);
    const double base =
        (line.origin.x - axis.centre.x) * axis.ux + (line.origin.y - axis.centre.y) * axis.uy;
    ReadStage furthest = ReadStage::Nothing;
    // Buffers that live on: every line needs them again.
    thread_local std::vector<LineRead> reads;
    thread_local ProfileOutcome lastOfThread;
    ProfileOutcome& last = lastOfThread;
    thread_local std::vector<Element> elements;
    thread_local std::vector<scan::StartPlace> starts;
    thread_local std::vector<std::uint32_t> places[2][2][2];
    thread_local scan::ElementLevels levels;
    // Narrow elements of a pixel or two: also cut by their darkness, when the gradient's
    // cut shows many of them and neither cut read the line whole.
    bool fine = false;
    const std::size_t before = placed->size();
    // The reads of one decoding, along the elements (list 0) or along them from the other end
    // (list 1), looked up in the table as drawn (0) or mirrored (1), placed on the axis.
    auto place = [&](int list, int table, bool keep) {
        const int listDirection = list == 0 ? 1 : -1;
        const int orientation = table == 0 ? listDirection : -listDirection;
        auto axisAt = [&](double pos) { return base + (list == 0 ? pos : (line.count - 1) - pos); };
        for (LineRead& read : reads) {
            if (keep) last.Keep(list, table, read);
            PlacedRead p;
            p.orientation = orientation;
            p.rStart = orientation * axisAt(read.startPos);
            p.rStop = orientation * axisAt(read.stopPos);
            // The characters' places on the axis take over the room of their places along
            // the elements, which nothing reads after this.
            p.rValueStarts = std::move(read.valueStarts);
            for (double& start : p.rValueStarts) start = orientation * axisAt(start);
            p.line = lineIndex;
            p.offset = offset;
            p.read = std::move(read);
            placed->push_back(std::move(p));
        }
    };
    if (last.Holds(*profile, cuts)) {
        for (std::size_t k = 0; k < last.used; ++k) {
            reads.assign(1, last.entries[k].read);
            place(last.entries[k].list, last.entries[k].table, false);
        }
        if (last.mostlyFine && fineLines) ++*fineLines;
        return last.furthest;
    }
    last.cuts = -1;
    last.used = 0;
    bool countedFine = false;
    const bool templatesOnly = cuts == kTemplateCut;
    for (int cut = 0; cut < (templatesOnly ? 1 : cuts + (fine ? 1 : 0)); ++cut) {
        if (cut == 2 && std::any_of(placed->begin() + std::ptrdiff_t(before), placed->end(),
                                    [](const PlacedRead& p) { return p.read.complete; }))
            break;
        // The elements' levels are measured from the profile by the decoding, at the few
        // elements it looks at.
        if (cut == 0) {
            scan::FindElements(*profile, &elements, scan::Levels::Later);
            int narrow = 0;
            for (const Element& e : elements) narrow += e.width < kFineElementPx;
            fine = cuts >= 2 && narrow >= kMinFineElements;
            // Templates only where most elements are fine: a symbol of modules under a
            // pixel or so, not a few fine lines in a wide pattern. Fewer of them than for the
            // cut by darkness: at a pixel a module the cut misses runs of faint edges, and
            // a symbol of one character shows only about twenty narrow elements.
            // Not where every element is of one width per colour: stripes.
            const bool mostlyFine = cuts >= 2 && narrow >= kMinTemplateElements &&
                                    narrow * 5 >= int(elements.size()) * 3 &&
                                    !EvenWidths(elements);
            countedFine = mostlyFine;
            if (mostlyFine && fineLines) ++*fineLines;
            if (templatesOnly) {
                fine = mostlyFine;
                break;
            }
        } else if (cut == 1) {
            scan::FindElementsByLevel(*profile, &elements, scan::Levels::Later);
        } else {
            scan::FindElementsByArea(*profile, &elements, scan::Levels::Later);
        }
        if (elements.size() < 20) {
            if (elements.size() >= 10) furthest = std::max(furthest, ReadStage::Edges);
            continue;
        }
        scan::FindStartPlaces(elements, &starts);
        levels.Reset(elements, *profile);
        // Both polarities, both directions: the elements read as listed from either end and
        // with dark and light swapped, without copies.
        scan::AllPlacesToTry(starts, elements, places);
        for (int polarity = 0; polarity < 2; ++polarity) {
            const bool swapped = polarity == 1;
            furthest = std::max(furthest, ReadStage::Edges);
            for (int list = 0; list < 2; ++list) {
                for (int table = 0; table < 2; ++table) {
                    const std::vector<std::uint32_t>& tried = places[polarity][list][table];
                    if (tried.empty()) continue;
                    reads.clear();
                    furthest = std::max(
                        furthest, scan::DecodeElements(elements, list == 1, swapped, line.count,
                                                       table == 1, tried, &reads, &levels));
                    place(list, table, true);
                }
            }
        }
    }
    // Modules under a pixel or so: edges no longer separate them, so characters are fitted
    // to the profile itself, in both directions.
    if (templatesOnly && fine &&
        std::none_of(placed->begin() + std::ptrdiff_t(before), placed->end(),
                     [](const PlacedRead& p) { return p.read.complete; })) {
        // Light bars on dark read as dark on light in the profile turned over.
        thread_local std::vector<float> forwards, backwards;
        for (int polarity = 0; polarity < 2; ++polarity) {
            forwards = *profile;
            if (polarity == 1)
                for (float& v : forwards) v = 255.0f - v;
            for (int list = 0; list < 2; ++list) {
                reads.clear();
                if (list == 1) backwards.assign(forwards.rbegin(), forwards.rend());
                furthest = std::max(furthest,
                                    scan::DecodeProfile(list == 0 ? forwards : backwards, &reads));
                place(list, 0, true);
            }
        }
    }
    last.profile.assign(profile->begin(), profile->end());
    last.cuts = cuts;
    last.furthest = furthest;
    last.mostlyFine = countedFine;
    return furthest;
}

// The symbol in picture terms. Its corners are kept inside the picture: the lines that read a
// symbol cut by the picture's edge run partly outside it.
ScannedSymbol ToSymbol(const scan::CombinedSymbol& c, const Axis& axis, const LumaView& picture) {
    ScannedSymbol s;
    for (int v : c.values) s.text.push_back(Code39Chars[std::size_t(v)]);
    const double o = c.orientation;
    const double vx = -axis.uy, vy = axis.ux;
    const double top = o > 0 ? c.offsetMin : c.offsetMax;
    const double bottom = o > 0 ? c.offsetMax : c.offsetMin;
    auto at = [&](double r, double t) {
        const double a = r * o;
        return PointPx{
            std::clamp(axis.centre.x + a * axis.ux + t * vx, 0.0, double(picture.widthPx)),
            std::clamp(axis.centre.y + a * axis.uy + t * vy, 0.0, double(picture.heightPx))};
    };
    const double k = c.shear;
    s.corners = {at(c.rStart + k * top, top), at(c.rStop + k * top, top),
                 at(c.rStop + k * bottom, bottom), at(c.rStart + k * bottom, bottom)};
    double angle = std::atan2(o * axis.uy, o * axis.ux) * 180.0 / M_PI;
    if (angle < 0) angle += 360;
    if (angle >= 360) angle -= 360;
    s.angleDeg = angle;
    s.linesAgreed = c.linesAgreed;
    return s;
}

PointPx Centre(const ScannedSymbol& s) {
    PointPx c;
    for (const PointPx& p : s.corners) {
        c.x += p.x / 4;
        c.y += p.y / 4;
    }
    return c;
}

double Length(const ScannedSymbol& s) {
    return std::hypot(s.corners[1].x - s.corners[0].x, s.corners[1].y - s.corners[0].y);
}

// Whether a point lies within a symbol already found: inside the quadrilateral of its corners.
bool Covered(const std::vector<Found>& found, PointPx p) {
    for (const Found& f : found) {
        const auto& c = f.symbol.corners;
        int sign = 0;
        bool inside = true;
        for (int k = 0; k < 4 && inside; ++k) {
            const PointPx a = c[k], b = c[(k + 1) % 4];
            const double cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
            const int s = cross > 0 ? 1 : cross < 0 ? -1 : 0;
            if (s != 0 && sign != 0 && s != sign) inside = false;
            if (s != 0) sign = s;
        }
        if (inside) return true;
    }
    return false;
}

// Whether a region lies inside one scanned before, at nearly its direction: the fine and the
// coarse grid often find the same region, and its lines would cross the same elements again.
bool Within(const std::vector<Candidate>& scanned, const Candidate& region) {
    constexpr double kMinDirectionCosine = 0.995;  // within about 6 degrees
    constexpr double kSlackPx = 4;
    for (const Candidate& s : scanned) {
        if (std::fabs(s.ux * region.ux + s.uy * region.uy) < kMinDirectionCosine) continue;
        const double dx = region.centre.x - s.centre.x, dy = region.centre.y - s.centre.y;
        const double along = std::fabs(dx * s.ux + dy * s.uy);
        const double across = std::fabs(-dx * s.uy + dy * s.ux);
        if (along + region.halfLengthPx <= s.halfLengthPx + kSlackPx &&
            across + region.halfWidthPx <= s.halfWidthPx + kSlackPx)
            return true;
    }
    return false;
}

void AddFound(std::vector<Found>* found, ScannedSymbol symbol) {
    const PointPx centre = Centre(symbol);
    const double length = Length(symbol);
    for (Found& f : *found) {
        if (f.symbol.text == symbol.text &&
            std::hypot(centre.x - f.centre.x, centre.y - f.centre.y) <
                0.5 * std::max(length, f.lengthPx)) {
            if (symbol.linesAgreed > f.symbol.linesAgreed) f = {std::move(symbol), centre, length};
            return;
        }
    }
    found->push_back({std::move(symbol), centre, length});
}

// Whether a point lies over a symbol's bars or just above or below them: within its length,
// and within its height grown by half on each side.
bool Beside(const ScannedSymbol& s, PointPx p) {
    const PointPx& a = s.corners[0];
    const double length = std::hypot(s.corners[1].x - a.x, s.corners[1].y - a.y);
    const double height = std::hypot(s.corners[3].x - a.x, s.corners[3].y - a.y);
    if (length <= 0) return false;
    const double ux = (s.corners[1].x - a.x) / length, uy = (s.corners[1].y - a.y) / length;
    const PointPx c = Centre(s);
    const double along = (p.x - c.x) * ux + (p.y - c.y) * uy;
    const double across = -(p.x - c.x) * uy + (p.y - c.y) * ux;
    return std::fabs(along) <= length / 2 && std::fabs(across) <= height;
}

// A wide space inside a symbol can pass for a quiet zone: then the symbol's head or tail reads
// as a shorter symbol of its own, which another region or line may confirm. A symbol whose text
// begins or ends another one's, and which lies inside that one, is a part of it.
void DropInnerParts(std::vector<Found>* found) {
    std::vector<bool> part(found->size(), false);
    for (std::size_t i = 0; i < found->size(); ++i) {
        const std::u16string& text = (*found)[i].symbol.text;
        for (std::size_t j = 0; j < found->size() && !part[i]; ++j) {
            const std::u16string& whole = (*found)[j].symbol.text;
            if (j == i || whole.size() <= text.size()) continue;
            if ((scan::IsHead(text, whole) || scan::IsTail(text, whole)) &&
                Beside((*found)[j].symbol, (*found)[i].centre))
                part[i] = true;
        }
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < found->size(); ++i) {
        if (part[i]) continue;
        if (kept != i) (*found)[kept] = std::move((*found)[i]);
        ++kept;
    }
    found->resize(kept);
}

struct Attempt {
    ReadStage stage = ReadStage::Nothing;
    bool unconfirmed = false;
};

// Scans one region along its axis, turned a little when the first try reads nothing.
// How far a region is scanned: a located region, or the whole picture along its rows or
// columns; in a picture of texture throughout, only the whole picture's probe, for what the
// failure text says (chance start characters in the grain, or a symbol too faint to read).
enum class Scope { Located, WholePicture, WholePictureProbe };

// templates: lines whose elements are mostly fine may be fitted with character templates (in
// the full picture only: halving makes fine elements of wide ones, and its modules are wider
// than a pixel wherever a symbol there reads at all).
void ScanRegion(const LumaView& picture, const Candidate& region, Scope scope, bool templates,
                int depth, std::vector<Found>* found, Attempt* attempt,
                std::vector<float>* profile) {
    const bool located = scope == Scope::Located;
    const int lines =
        std::clamp(int(2 * region.halfWidthPx / kLineSpacingPx), kMinLines, kMaxLines);
    const double halfSpan =
        region.halfLengthPx + std::max(kMarginPx, kMarginPart * region.halfLengthPx);
    // A few lines first, cut by the gradient only: most regions (text, texture) show no start
    // character on them, and are left at that cost.
    {
        std::vector<PlacedRead> probe;
        ReadStage stage = ReadStage::Nothing;
        // Across a whole picture that was not located, a start character alone is what noise
        // shows now and then: there the probe cuts its lines both ways and must read a
        // character before the region is scanned in full.
        // Once a probe line has read a symbol whole, the rest can change nothing: the stage
        // can go no further, and the region is scanned in full.
        for (int k = 0; k < kProbeLines && !(stage == ReadStage::Complete && !probe.empty()); ++k) {
            const double offset = region.halfWidthPx * 0.6 * (2.0 * k / (kProbeLines - 1) - 1.0);
            stage = std::max(stage, ReadLine(picture, {region.centre, region.ux, region.uy}, offset,
                                             halfSpan, k, located ? 1 : 2, profile, &probe));
        }
        // Modules under a pixel show no start to the cuts: the middle line is fitted with
        // character templates once, where its cut shows many fine elements.
        if (templates && probe.empty() && stage < ReadStage::StartOrStop)
            stage = std::max(stage, ReadLine(picture, {region.centre, region.ux, region.uy}, 0,
                                             halfSpan, 0, kTemplateCut, profile, &probe));
        attempt->stage = std::max(attempt->stage, stage);
        if (probe.empty() && (stage < ReadStage::StartOrStop || !located)) return;
        if (scope == Scope::WholePictureProbe) return;
    }
    for (double turnDeg : kTurnsDeg) {
        const double turn = turnDeg * M_PI / 180.0;
        const Axis axis{region.centre, region.ux * std::cos(turn) - region.uy * std::sin(turn),
                        region.ux * std::sin(turn) + region.uy * std::cos(turn)};
        std::vector<PlacedRead> placed;
        // Room for a few reads a line at once: growing moves every read made so far.
        placed.reserve(std::size_t(lines) * 8);
        ReadStage stage = ReadStage::Nothing;
        int fineLines = 0;
        for (int k = 0; k < lines; ++k) {
            const double offset = region.halfWidthPx * 0.85 * (2.0 * k / (lines - 1) - 1.0);
            stage = std::max(stage, ReadLine(picture, axis, offset, halfSpan, k, 2, profile,
                                             &placed, &fineLines));
        }
        bool unconfirmed = false;
        std::vector<scan::CombinedSymbol> symbols = scan::CombineReads(placed, &unconfirmed);
        if (templates && symbols.empty() && turnDeg == 0 && fineLines > 0) {
            // Modules under a pixel or so: the same lines again, each character fitted to the
            // profile itself. Only where nothing read: it costs far more than the cuts.
            std::vector<PlacedRead> fitted;
            for (int k = 0; k < lines; ++k) {
                const double offset = region.halfWidthPx * 0.85 * (2.0 * k / (lines - 1) - 1.0);
                stage = std::max(stage, ReadLine(picture, axis, offset, halfSpan, k, kTemplateCut,
                                                 profile, &fitted));
            }
            if (!fitted.empty()) {
                // With the cuts' reads, or else alone: at a pixel a module the cuts misread
                // the elements into chance characters that run into the symbol's quiet
                // zones and dissent from it, where the templates measured those quiet zones
                // on the profile itself.
                const std::size_t cut = placed.size();
                placed.insert(placed.end(), fitted.begin(), fitted.end());
                symbols = scan::CombineReads(placed, &unconfirmed);
                if (symbols.empty() && cut > 0) symbols = scan::CombineReads(fitted, &unconfirmed);
            }
        }
        attempt->stage = std::max(attempt->stage, stage);
        for (const scan::CombinedSymbol& c : symbols) AddFound(found, ToSymbol(c, axis, picture));
        if (!symbols.empty()) {
            // Two symbols one above the other can share a region; the lines that read the
            // first leave the rest of the region, which is scanned again on its own.
            if (depth < kMaxRegionSplits) {
                double low = 1e300, high = -1e300;
                for (const scan::CombinedSymbol& c : symbols) {
                    low = std::min(low, c.offsetMin);
                    high = std::max(high, c.offsetMax);
                }
                const double edge = 0.85 * region.halfWidthPx;
                const double vx = -region.uy, vy = region.ux;
                for (const auto& [from, to] : {std::pair{-edge, low - kSplitMarginPx},
                                               std::pair{high + kSplitMarginPx, edge}}) {
                    if (to - from < kMinRestPx) continue;
                    Candidate rest = region;
                    const double middle = (from + to) / 2;
                    rest.centre = {region.centre.x + middle * vx, region.centre.y + middle * vy};
                    rest.halfWidthPx = (to - from) / 2 / 0.85;
                    ScanRegion(picture, rest, scope, templates, depth + 1, found, attempt, profile);
                }
            }
            return;
        }
        attempt->unconfirmed = attempt->unconfirmed || unconfirmed;
        // Turning helps only where characters were read, if not a whole symbol; across a
        // whole picture that was not located, where three were read in a row, since noise gives
        // one or two now and then.
        std::size_t longest = 0;
        for (const PlacedRead& p : placed) longest = std::max(longest, p.read.values.size());
        if (longest < (located ? 1u : 3u)) return;
    }
}

std::u16string FailureText(const Attempt& attempt) {
    if (attempt.unconfirmed) return std::u16string(kErrorInvalid);
    switch (attempt.stage) {
        case ReadStage::Nothing:
            return std::u16string(kErrorBlank);
        case ReadStage::Edges:
            return std::u16string(kErrorUnrecognised);
        case ReadStage::StartOrStop:
        case ReadStage::CharFailed:
            return std::u16string(kErrorFormat);
        case ReadStage::Unfinished:
            return std::u16string(kErrorCheck);
        case ReadStage::Complete:
            return std::u16string(kErrorInvalid);
    }
    return std::u16string(kErrorBlank);
}

// Halves a picture by averaging each square of four pixels (a last odd row or column is
// dropped) into out, whose room is reused; returns the view of out. Each level costs a
// quarter of the one before, so the first halving is most of the pyramid's cost: SSE2 takes
// sixteen pixels of two rows at once (two roundings, each of half a level at most).
LumaView Halved(const LumaView& picture, std::vector<std::uint8_t>* out) {
    const std::int32_t w = picture.widthPx / 2, h = picture.heightPx / 2;
    out->resize(std::size_t(w) * std::size_t(h));
    for (std::int32_t y = 0; y < h; ++y) {
        const std::uint8_t* r0 = picture.pixels + 2 * std::ptrdiff_t(y) * picture.strideBytes;
        const std::uint8_t* r1 = r0 + picture.strideBytes;
        std::uint8_t* o = out->data() + std::size_t(y) * std::size_t(w);
        std::int32_t x = 0;
#if defined(__SSE2__)
        const __m128i low = _mm_set1_epi16(0x00FF);
        for (; x + 8 <= w; x += 8) {
            const __m128i rows =
                _mm_avg_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(r0 + 2 * x)),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(r1 + 2 * x)));
            const __m128i pairs = _mm_avg_epu16(_mm_and_si128(rows, low), _mm_srli_epi16(rows, 8));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(o + x), _mm_packus_epi16(pairs, pairs));
        }
#endif
        for (; x < w; ++x)
            o[x] = std::uint8_t((r0[2 * x] + r0[2 * x + 1] + r1[2 * x] + r1[2 * x + 1] + 2) / 4);
    }
    return LumaView{out->data(), w, h, w};
}

// What one level of the pyramid tells the next: the regions it scanned, whether it was
// texture throughout, and whether its halved pictures can show no bars it could not.
struct LevelScan {
    std::vector<Candidate> scanned;
    bool onlyTexture = false;
    bool barsEverywhere = false;
    bool nothingWider = false;
};

// Lines that test a region for regular stripes lie this many blocks apart across it: a symbol
// whose bars are too wide for the full picture is many blocks high.
constexpr double kStripeLineBlocks = 4;
// Runs of up to this many pixels are fine texture on the every-other-pixel grid.
constexpr int kFineRunPx = 3;
// A block's edges are crossed by the lines of a region whose direction is within this of its
// own (the angle at which the locator joins neighbouring blocks into one region).
const double kMinStripeCosine = std::cos(18.0 * M_PI / 180.0);
// A line whose levels span less than this is plain.
constexpr int kMinStripeContrast = 8;
// The runs of one colour are of one width when they differ by at most this part of the
// narrowest, or a pixel: the wide elements of a symbol are twice its narrow ones or more.
constexpr double kStripeSpread = 0.2;

// The pixels nearest to the steps of a line (stripes are told by their runs, not by fractions
// of one): along a row, where they lie in it; else their places in the picture, gathered into
// values. No pixels (count 0) where the line has fewer than two steps in the picture.
struct NearestPixels {
    const std::uint8_t* row = nullptr;
    int count = 0;
    std::vector<std::int64_t> places;
    std::vector<std::uint8_t> values;
    const std::uint8_t* pixels() const { return row ? row : values.data(); }
};

void FindNearestPixels(const LumaView& picture, PointPx from, PointPx to, NearestPixels* out) {
    out->row = nullptr;
    out->count = 0;
    const scan::ScanLine line = scan::ClippedLine(picture, from, to);
    if (line.count < 2) return;
    // Positions in fixed point (16 bits of fraction); the clipped line keeps them inside.
    constexpr double kOne = 65536;
    std::int64_t x = std::int64_t(line.origin.x * kOne), y = std::int64_t(line.origin.y * kOne);
    const std::int64_t dx = std::int64_t(std::llround(line.ux * kOne));
    const std::int64_t dy = std::int64_t(std::llround(line.uy * kOne));
    const std::int64_t maxX = picture.widthPx - 1, maxY = picture.heightPx - 1;
    if (dy == 0) {
        // Along a row, most often: its pixels as they lie (runs read the same either way).
        const std::int64_t ends[2] = {x >> 16, (x + dx * (line.count - 1)) >> 16};
        const std::int64_t first = std::max<std::int64_t>(0, std::min(ends[0], ends[1]));
        const std::int64_t last = std::min(maxX, std::max(ends[0], ends[1]));
        out->row = picture.pixels +
                   std::min(maxY, std::max<std::int64_t>(0, y >> 16)) * picture.strideBytes + first;
        out->count = int(std::max(first, last) - first + 1);
        return;
    }
    out->places.resize(std::size_t(line.count));
    for (int i = 0; i < line.count; ++i, x += dx, y += dy) {
        const std::int64_t px = std::min(maxX, std::max<std::int64_t>(0, x >> 16));
        const std::int64_t py = std::min(maxY, std::max<std::int64_t>(0, y >> 16));
        out->places[std::size_t(i)] = py * picture.strideBytes + px;
    }
    out->count = line.count;
}

// The pixels of lines across the rows, all of them a step at a time: each pixel of such a line
// lies on a row (and a page of memory) of its own, which the pixels of the lines beside it at
// the same step share.
void GatherNearestPixels(const LumaView& picture, NearestPixels* lines, int lineCount) {
    int longest = 0;
    for (int l = 0; l < lineCount; ++l) {
        if (lines[l].row || lines[l].count == 0) continue;
        lines[l].values.resize(std::size_t(lines[l].count));
        longest = std::max(longest, lines[l].count);
    }
    for (int i = 0; i < longest; ++i)
        for (int l = 0; l < lineCount; ++l)
            if (!lines[l].row && i < lines[l].count)
                lines[l].values[std::size_t(i)] = picture.pixels[lines[l].places[std::size_t(i)]];
}

// Whether the pixels of a line are plain or regular stripes: its runs of each colour (cut at a
// third of its contrast around its middle level, the cut ends left out) all of one width. Such
// a line crosses no symbol, at any scale: every start character has a wide bar beside narrow
// ones, and a wide space beside narrow ones. With fine, also a line whose inner runs are all
// of kFineRunPx or less: a texture finer than the every-other-pixel grid (a halftone screen,
// fabric), which that grid sees as bar-like blocks. Halved, such runs merge into grey; bars
// too wide for this picture make runs of many pixels.
bool PlainOrStripes(const NearestPixels& line, bool fine, std::vector<int>* cutsBuffer) {
    const int count = line.count;
    if (count == 0) return true;
    const std::uint8_t* values = line.pixels();
    int low = 255, high = 0;
    for (int i = 0; i < count; ++i) {
        low = std::min<int>(low, values[i]);
        high = std::max<int>(high, values[i]);
    }
    if (high - low < kMinStripeContrast) return true;
    const int middle = (low + high) / 2, band = (high - low) / 6;
    const int darkBelow = middle - band, lightAbove = middle + band;
    // Where the level crosses out of the band to the other side: each run starts at one. Kept
    // without a branch, since fine texture changes colour every pixel or two.
    std::vector<int>& cuts = *cutsBuffer;
    cuts.resize(std::size_t(count) + 1);
    int dark = -1, found = 0;
    for (int i = 0; i < count; ++i) {
        const int v = values[i];
        const int now = v < darkBelow ? 1 : v > lightAbove ? 0 : dark;
        cuts[std::size_t(found)] = i;
        found += now != dark;
        dark = now;
    }
    // The first run starts where the line's first level is known and the last never ends
    // here: both are cut by the picture's edge. The others alternate in colour.
    int narrowest[2] = {count, count}, widest[2] = {0, 0};
    for (int k = 1; k + 1 < found; ++k) {
        const int width = cuts[std::size_t(k) + 1] - cuts[std::size_t(k)];
        narrowest[k & 1] = std::min(narrowest[k & 1], width);
        widest[k & 1] = std::max(widest[k & 1], width);
    }
    bool even = true;
    for (int c = 0; c < 2; ++c)
        even = even && widest[c] - narrowest[c] <= std::max(1.0, kStripeSpread * narrowest[c]);
    return even || (fine && std::max(widest[0], widest[1]) <= kFineRunPx);
}

// Whether no picture halved from this one can show bars that this one does not: every block
// with an edge is bar-like and lies on a located region of its direction that is plain,
// regular stripes or (on the every-other-pixel grid) fine texture from edge to edge, along
// lines a few blocks apart over the region and a block past its sides. Halved, regular stripes stay
// regular stripes (or turn plain) and a plain block stays plain. Bars wider than the blocks make
// bar-like blocks at each of their sides, and the lines across those cross bars of two widths;
// lines of another direction may run along the bars and cross none, so they explain no block. Only
// where the blocks saw every edge: a grid of every third pixel or coarser misses edges that fall
// between its samples (bars whose edges all do are plain to it, and read halved).
bool NothingWider(const LumaView& picture, const std::vector<Candidate>& scanned,
                  const scan::BlockMap& blocks) {
    if (blocks.stepPx < 1 || blocks.stepPx > 2) return false;
    // Per region: not yet tested (0), regular stripes (1), or not (-1).
    std::vector<int> stripes(scanned.size(), 0);
    // Whether every block with an edge lies on a region not found irregular; needed marks the
    // regions that some block lies on.
    std::vector<bool> needed(scanned.size());
    // The directions of the blocks with an edge, once: every region tested asks again.
    struct Edged {
        int bx, by;
        double ux, uy;
    };
    std::vector<Edged> edged;
    for (int by = 0; by < blocks.rows; ++by) {
        for (int bx = 0; bx < blocks.cols; ++bx) {
            const std::size_t b = std::size_t(by) * blocks.cols + bx;
            if (!blocks.edged[b]) continue;
            if (blocks.barAngle[b] < 0) return false;
            edged.push_back({bx, by, std::cos(blocks.barAngle[b]), std::sin(blocks.barAngle[b])});
        }
    }
    auto explained = [&] {
        std::fill(needed.begin(), needed.end(), false);
        for (const Edged& e : edged) {
            const double x = (e.bx + 0.5) * blocks.blockPx, y = (e.by + 0.5) * blocks.blockPx;
            bool lies = false;
            for (std::size_t r = 0; r < scanned.size() && !lies; ++r) {
                const Candidate& c = scanned[r];
                lies = stripes[r] >= 0 && std::fabs(c.ux * e.ux + c.uy * e.uy) >= kMinStripeCosine &&
                       std::fabs(-(x - c.centre.x) * c.uy + (y - c.centre.y) * c.ux) <=
                           c.halfWidthPx + blocks.blockPx;
                if (lies) needed[r] = true;
            }
            if (!lies) return false;
        }
        return true;
    };
    // The regions are tested from the cheapest (lines along rows read their pixels as they lie,
    // others a row apart each), until every region that some block lies on is regular or
    // blocks are left unexplained: one irregular region often leaves some.
    // The lines of a region are gathered a few at a time, more each time while they stay
    // regular: lines across the rows share their rows, and an irregular line ends the test.
    constexpr int kMaxBatchLines = 8;
    NearestPixels batch[kMaxBatchLines];
    std::vector<int> cuts;
    while (explained()) {
        std::size_t next = scanned.size();
        double cheapest = 0;
        for (std::size_t r = 0; r < scanned.size(); ++r) {
            if (!needed[r] || stripes[r] != 0) continue;
            const Candidate& c = scanned[r];
            const double cost =
                (c.halfWidthPx + blocks.blockPx) * (std::fabs(c.uy) < 1e-9 ? 1 : 8) *
                (std::fabs(c.ux) * picture.widthPx + std::fabs(c.uy) * picture.heightPx);
            if (next == scanned.size() || cost < cheapest) next = r, cheapest = cost;
        }
        if (next == scanned.size()) return true;
        const Candidate& c = scanned[next];
        const double reach = c.halfWidthPx + blocks.blockPx;
        const double spacing = kStripeLineBlocks * blocks.blockPx;
        const int lines = 1 + int(std::ceil(2 * reach / spacing));
        bool regular = true;
        for (int k0 = 0, size = 2; k0 < lines && regular;
             k0 += size, size = std::min(2 * size, kMaxBatchLines)) {
            const int k1 = std::min(lines, k0 + size);
            for (int k = k0; k < k1; ++k) {
                const double offset = -reach + 2 * reach * k / (lines - 1);
                // From edge to edge of the picture: a region of one edge of wide bars is as
                // narrow as a block, and only the whole line crosses the bars beside it.
                const PointPx mid{c.centre.x - offset * c.uy, c.centre.y + offset * c.ux};
                const double half = double(picture.widthPx) + picture.heightPx;
                FindNearestPixels(picture, {mid.x - half * c.ux, mid.y - half * c.uy},
                                  {mid.x + half * c.ux, mid.y + half * c.uy}, &batch[k - k0]);
            }
            GatherNearestPixels(picture, batch, k1 - k0);
            for (int k = k0; k < k1 && regular; ++k)
                regular = PlainOrStripes(batch[k - k0], blocks.stepPx == 2, &cuts);
        }
        stripes[next] = regular ? 1 : -1;
    }
    return false;
}

// The regions a level scanned, as seen in the level halved from it.
std::vector<Candidate> HalvedRegions(const std::vector<Candidate>& regions) {
    std::vector<Candidate> halved = regions;
    for (Candidate& c : halved) {
        c.centre = {c.centre.x / 2, c.centre.y / 2};
        c.halfLengthPx /= 2;
        c.halfWidthPx /= 2;
    }
    return halved;
}

// The scan of one picture of the pyramid, its symbols placed in the full picture by scale. A
// region that lies inside one its parent level scanned, at nearly its direction, is left out:
// its lines crossed the same elements there at twice the width and read nothing. Bars too
// wide for the parent level make regions of each edge there, not of the whole symbol, so a
// symbol that needs the halving is a region of its own at this level. levelScan gets what
// this level scanned.
void ScanLevel(const LumaView& picture, double scale, std::int64_t wholePictureScanPx,
               const std::vector<Candidate>& parentScanned, std::vector<Found>* foundOut,
               Attempt* attemptOut, LevelScan* levelScan) {
    // A halved picture is located on the grid of its parent: its blocks cover twice as many
    // of the picture's pixels, and it costs a quarter as much.
    const double locateSamples = scan::kLocateSamples / (scale * scale);
    std::vector<Found> found;
    Attempt& attempt = *attemptOut;
    std::vector<float> profile;
    std::vector<Candidate> scanned;
    const bool templates = scale == 1;
    bool onlyTexture = false, barsEverywhere = false;
    scan::BlockMap blocks;
    for (const Candidate& region :
         scan::LocateCandidates(picture, &onlyTexture, locateSamples, &barsEverywhere, &blocks)) {
        if (Covered(found, region.centre) || Within(scanned, region) ||
            Within(parentScanned, region))
            continue;
        ScanRegion(picture, region, Scope::Located, templates, 0, &found, &attempt, &profile);
        scanned.push_back(region);
    }
    if (found.empty() && std::int64_t(picture.widthPx) * picture.heightPx <= wholePictureScanPx) {
        // Pictures too small or too plain for the blocks: rows and columns across the whole.
        // Not in full in pictures of texture throughout: a symbol in them, however noisy,
        // leaves its blocks a direction.
        const Scope scope = onlyTexture ? Scope::WholePictureProbe : Scope::WholePicture;
        const double w = picture.widthPx, h = picture.heightPx;
        const Candidate rows{{w / 2, h / 2}, 1, 0, w / 2, h / 2, 0};
        const Candidate columns{{w / 2, h / 2}, 0, 1, h / 2, w / 2, 0};
        ScanRegion(picture, rows, scope, templates, 0, &found, &attempt, &profile);
        if (found.empty())
            ScanRegion(picture, columns, scope, templates, 0, &found, &attempt, &profile);
    }
    DropInnerParts(&found);
    for (Found& f : found) {
        for (PointPx& p : f.symbol.corners) p = {p.x * scale, p.y * scale};
        f.centre = {f.centre.x * scale, f.centre.y * scale};
        f.lengthPx *= scale;
        foundOut->push_back(std::move(f));
    }
    // Only the full picture decides, as for texture below.
    levelScan->nothingWider = scale == 1 && found.empty() && !onlyTexture && !barsEverywhere &&
                              NothingWider(picture, scanned, blocks);
    levelScan->scanned = std::move(scanned);
    levelScan->onlyTexture = onlyTexture;
    levelScan->barsEverywhere = barsEverywhere;
}

}  // namespace

ScanResult ScanPicture(const LumaView& picture) {
    ScanResult result;
    if (!picture.pixels || picture.widthPx < 8 || picture.heightPx < 1 ||
        picture.strideBytes < picture.widthPx) {
        result.failure = std::u16string(kErrorBlank);
        return result;
    }
    std::vector<Found> found;
    Attempt attempt;
    LevelScan levelScan;
    ScanLevel(picture, 1, kWholePictureScanPx, {}, &found, &attempt, &levelScan);
    // Bars many times wider than the blocks, the probes' windows and the edges' neighbourhoods
    // are read in the picture halved, as often as it takes: each level costs a quarter of the
    // one before, and its modules are half as wide. Not in a picture of texture throughout
    // (noise, grain, a screen): bars of any width leave some of its large blocks a direction,
    // and its halved levels are texture again. Nor in a picture whose blocks all carry edges
    // of a direction (stripes, a ramp of steps, a screen of lines): the wide elements of bars
    // too wide for the full picture leave blocks inside them with no edge at all. Nor where
    // every block with an edge lies in regular stripes (or none has one): halved, they stay
    // stripes, and a plain picture stays plain.
    Attempt reduced;
    std::vector<std::uint8_t> buffers[2];
    LumaView level = picture;
    double scale = 1;
    for (int k = 0; found.empty() && !levelScan.onlyTexture && !levelScan.barsEverywhere &&
                    !levelScan.nothingWider &&
                    std::min(level.widthPx, level.heightPx) / 2 >= kMinLevelSidePx &&
                    std::max(level.widthPx, level.heightPx) / 2 >= kMinLevelLengthPx;
         ++k) {
        level = Halved(level, &buffers[k % 2]);
        scale *= 2;
        const std::vector<Candidate> parentScanned = HalvedRegions(levelScan.scanned);
        ScanLevel(level, scale, kWholeReducedScanPx, parentScanned, &found, &reduced, &levelScan);
        // Only the full picture's texture stops the pyramid: a close-up's halved levels
        // may look like texture before the bars come out.
        levelScan.onlyTexture = false;
        levelScan.barsEverywhere = false;
        levelScan.nothingWider = false;
    }
    // What the halved pictures saw tells why nothing read only where the picture itself showed
    // edges: in grain or noise, halving makes chance bars of its own.
    if (attempt.stage >= ReadStage::Edges) {
        attempt.stage = std::max(attempt.stage, reduced.stage);
        attempt.unconfirmed = attempt.unconfirmed || reduced.unconfirmed;
    }
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return a.centre.y != b.centre.y ? a.centre.y < b.centre.y : a.centre.x < b.centre.x;
    });
    for (Found& f : found) result.symbols.push_back(std::move(f.symbol));
    if (result.symbols.empty()) result.failure = FailureText(attempt);
    return result;
}

}  // namespace tarvelon
