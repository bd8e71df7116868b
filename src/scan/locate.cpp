#include "scan/locate.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarvelon::scan {
namespace {

// Edge statistics are gathered over square blocks of this many grid samples a side, and over
// blocks four times larger, so that both small modules and very wide bars (whose middles
// have no edges at all) give coherent blocks.
constexpr int kBlockSamples = 12;  // even: sums are kept per pair of columns
constexpr int kCoarseFactor = 4;
// A block is bar-like when its gradients agree in direction (coherence of the structure
// tensor, 0 to 1) and carry at least this much energy per sample (grey levels squared).
constexpr double kMinCoherence = 0.55;
constexpr double kMinEnergyPerSample = 12.0;
// A large block whose coherence stays under this shows no direction at all: random noise
// and the grain of a plain surface give up to about 0.15, a symbol under heavy noise 0.4 and
// more in the blocks over it.
constexpr double kTextureCoherence = 0.25;
// A block whose gradient energy stays under this per sample carries no edge: fewer than a
// quarter of its samples differ from their neighbours by one grey level. The faintest edge a
// halved picture reads (a wide bar blurred by a quarter of its module, of low contrast) rises
// by a grey level every two pixels or so, and gives about 1.
constexpr double kMaxPlainEnergyPerSample = 0.25;
// Neighbouring blocks belong to one region when their directions differ by less than this.
constexpr double kMaxJoinAngleRad = 18.0 * M_PI / 180.0;
// A region this many times longer than wide gives its direction by its shape, when that is
// within kMaxShapeGapRad of its edges' direction.
constexpr double kElongation = 3.0;
constexpr double kMaxShapeGapRad = 12.0 * M_PI / 180.0;
// Past that and up to this, the region is a symbol seen at a slant.
constexpr double kMaxShearRad = 60.0 * M_PI / 180.0;
// Lines of text make small slanted regions too; a slanted symbol covers more blocks.
constexpr std::size_t kMinShearedBlocks = 12;
// Regions of two grids are one when their directions are this close (about 6 degrees).
constexpr double kSameRegionCosine = 0.995;
// Bounds the work on textured pictures: the best regions only.
constexpr std::size_t kMaxCandidates = 24;

struct Tensor {
    double xx = 0, yy = 0, xy = 0;
    int samples = 0;
    void Add(const Tensor& o) {
        xx += o.xx;
        yy += o.yy;
        xy += o.xy;
        samples += o.samples;
    }
};

struct BlockInfo {
    bool barLike = false;
    double angle = 0;  // of the gradient, 0..pi
    double energy = 0;
    double coherence = 0;
};

BlockInfo Classify(const Tensor& t) {
    BlockInfo info;
    const double energy = t.xx + t.yy;
    if (t.samples == 0 || energy <= 0) return info;
    const double diff = t.xx - t.yy;
    const double coherence = std::sqrt(diff * diff + 4 * t.xy * t.xy) / energy;
    info.energy = energy;
    info.coherence = coherence;
    info.barLike = coherence >= kMinCoherence && energy / t.samples >= kMinEnergyPerSample;
    // Only bar-like blocks are grouped, and only they need a direction.
    if (info.barLike) {
        double angle = 0.5 * std::atan2(2 * t.xy, diff);
        if (angle < 0) angle += M_PI;
        info.angle = angle;
    }
    return info;
}

double AngleGap(double a, double b) {
    double d = std::fabs(a - b);
    if (d > M_PI / 2) d = M_PI - d;
    return d;
}

// Groups bar-like blocks of one grid into regions of one direction and turns each into a
// candidate. blockPx is the block's side in picture pixels.
void GroupBlocks(const std::vector<BlockInfo>& blocks, int cols, int rows, double blockPx,
                 std::vector<Candidate>* out) {
    std::vector<int> label(blocks.size(), -1);
    std::vector<int> stack;
    std::vector<int> members;
    for (int start = 0; start < int(blocks.size()); ++start) {
        if (!blocks[start].barLike || label[start] >= 0) continue;
        members.clear();
        stack.assign(1, start);
        label[start] = start;
        const double seedAngle = blocks[start].angle;
        while (!stack.empty()) {
            const int b = stack.back();
            stack.pop_back();
            members.push_back(b);
            const int bx = b % cols, by = b / cols;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = bx + dx, ny = by + dy;
                    if (nx < 0 || ny < 0 || nx >= cols || ny >= rows) continue;
                    const int n = ny * cols + nx;
                    if (label[n] >= 0 || !blocks[n].barLike) continue;
                    if (AngleGap(blocks[n].angle, blocks[b].angle) > kMaxJoinAngleRad ||
                        AngleGap(blocks[n].angle, seedAngle) > 2 * kMaxJoinAngleRad)
                        continue;
                    label[n] = start;
                    stack.push_back(n);
                }
            }
        }
        // The direction: energy-weighted mean of the doubled angles.
        double c2 = 0, s2 = 0, coherence = 0;
        for (int b : members) {
            c2 += blocks[b].energy * std::cos(2 * blocks[b].angle);
            s2 += blocks[b].energy * std::sin(2 * blocks[b].angle);
            coherence += blocks[b].coherence;
        }
        double angle = 0.5 * std::atan2(s2, c2);
        double shapeAngle = 0;
        bool sheared = false;
        // A long, low symbol is better aimed by the shape of its region than by its edges:
        // the long axis of the block centres, when it agrees with the edges roughly.
        if (members.size() >= 6) {
            double mx = 0, my = 0;
            for (int b : members) {
                mx += b % cols;
                my += b / cols;
            }
            mx /= members.size();
            my /= members.size();
            double sxx = 0, syy = 0, sxy = 0;
            for (int b : members) {
                const double dx = b % cols - mx, dy = b / cols - my;
                sxx += dx * dx;
                syy += dy * dy;
                sxy += dx * dy;
            }
            const double root = std::sqrt((sxx - syy) * (sxx - syy) + 4 * sxy * sxy);
            const double major = (sxx + syy + root) / 2, minor = (sxx + syy - root) / 2;
            shapeAngle = 0.5 * std::atan2(2 * sxy, sxx - syy);
            if (shapeAngle < 0) shapeAngle += M_PI;
            const double edgeAngle = angle < 0 ? angle + M_PI : angle;
            const double gap = AngleGap(shapeAngle, edgeAngle);
            if (major > kElongation * kElongation * std::max(minor, 0.25)) {
                if (gap < kMaxShapeGapRad)
                    angle = shapeAngle;
                else
                    sheared = gap < kMaxShearRad;
            }
        }
        // A candidate along the given direction, with the region's extent along and across it.
        auto emit = [&](double along) {
            const double ux = std::cos(along), uy = std::sin(along);
            double minU = 1e300, maxU = -1e300, minV = 1e300, maxV = -1e300;
            for (int b : members) {
                const double x = (b % cols + 0.5) * blockPx, y = (b / cols + 0.5) * blockPx;
                const double u = x * ux + y * uy, v = -x * uy + y * ux;
                minU = std::min(minU, u);
                maxU = std::max(maxU, u);
                minV = std::min(minV, v);
                maxV = std::max(maxV, v);
            }
            Candidate c;
            const double midU = (minU + maxU) / 2, midV = (minV + maxV) / 2;
            c.centre = {midU * ux - midV * uy, midU * uy + midV * ux};
            c.ux = ux;
            c.uy = uy;
            c.halfLengthPx = (maxU - minU) / 2 + blockPx / 2;
            c.halfWidthPx = (maxV - minV) / 2 + blockPx / 2;
            c.score = coherence * std::sqrt(double(members.size()));
            // A lone block is a candidate only on a coarse grid, where it is already large.
            if (members.size() >= 2 || blockPx >= 32) out->push_back(c);
        };
        emit(angle);
        // A symbol seen at a slant (perspective shears it) has bars that are not square to
        // its length; a line square to the bars then leaves it through its top. A line along
        // its length still crosses every bar, so that direction is tried as well.
        if (sheared && members.size() >= kMinShearedBlocks) emit(shapeAngle);
    }
}

#if defined(__SSE2__)
// Eight pixels' differences dx and dy (16-bit lanes) into the four sums of pairs at sxx,
// syy and sxy: each sum takes two neighbouring grid columns.
inline void AddProducts8(__m128i dx, __m128i dy, std::int32_t* sxx, std::int32_t* syy,
                         std::int32_t* sxy) {
    __m128i* xx = reinterpret_cast<__m128i*>(sxx);
    __m128i* yy = reinterpret_cast<__m128i*>(syy);
    __m128i* xy = reinterpret_cast<__m128i*>(sxy);
    _mm_storeu_si128(xx, _mm_add_epi32(_mm_loadu_si128(xx), _mm_madd_epi16(dx, dx)));
    _mm_storeu_si128(yy, _mm_add_epi32(_mm_loadu_si128(yy), _mm_madd_epi16(dy, dy)));
    _mm_storeu_si128(xy, _mm_add_epi32(_mm_loadu_si128(xy), _mm_madd_epi16(dx, dy)));
}
#endif

// Adds the gradient products of one row of a full-resolution grid to the band's sums, which
// are kept per pair of grid columns (blocks are an even number of columns wide, so the block
// sums stay the same): SSE2 multiplies eight 16-bit differences and adds neighbouring pairs in
// one instruction, where 32-bit products would take several.
void AddProducts(const std::uint8_t* above, const std::uint8_t* here, const std::uint8_t* below,
                 int gridW, std::int32_t* sxx, std::int32_t* syy, std::int32_t* sxy) {
    int gx = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    auto widen = [&](const std::uint8_t* p) {
        return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), zero);
    };
    for (; gx + 8 <= gridW; gx += 8) {
        const __m128i dx = _mm_sub_epi16(widen(here + gx + 2), widen(here + gx));
        const __m128i dy = _mm_sub_epi16(widen(below + gx + 1), widen(above + gx + 1));
        AddProducts8(dx, dy, sxx + gx / 2, syy + gx / 2, sxy + gx / 2);
    }
#endif
    for (; gx < gridW; ++gx) {
        const std::int32_t dx = std::int32_t(here[gx + 2]) - here[gx];
        const std::int32_t dy = std::int32_t(below[gx + 1]) - above[gx + 1];
        sxx[gx / 2] += dx * dx;
        syy[gx / 2] += dy * dy;
        sxy[gx / 2] += dx * dy;
    }
}

// The same on a grid of every other pixel of every other row: a picture of more than about
// three megapixels. The horizontal difference of grid column gx takes the even pixels 2 gx and
// 2 gx + 2 of its row, the vertical one the odd pixel 2 gx + 1 of the rows above and below, so
// SSE2 splits sixteen bytes into their even and odd halves and goes on as above.
void AddProductsHalfGrid(const std::uint8_t* above, const std::uint8_t* here,
                         const std::uint8_t* below, int gridW, std::int32_t* sxx,
                         std::int32_t* syy, std::int32_t* sxy) {
    int gx = 0;
#if defined(__SSE2__)
    const __m128i low = _mm_set1_epi16(0x00FF);
    auto even = [&](const std::uint8_t* p) {
        return _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), low);
    };
    auto odd = [&](const std::uint8_t* p) {
        return _mm_srli_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), 8);
    };
    for (; gx + 8 <= gridW; gx += 8) {
        const __m128i dx = _mm_sub_epi16(even(here + 2 * gx + 2), even(here + 2 * gx));
        const __m128i dy = _mm_sub_epi16(odd(below + 2 * gx), odd(above + 2 * gx));
        AddProducts8(dx, dy, sxx + gx / 2, syy + gx / 2, sxy + gx / 2);
    }
#endif
    for (; gx < gridW; ++gx) {
        const std::int32_t dx = std::int32_t(here[2 * gx + 2]) - here[2 * gx];
        const std::int32_t dy = std::int32_t(below[2 * gx + 1]) - above[2 * gx + 1];
        sxx[gx / 2] += dx * dx;
        syy[gx / 2] += dy * dy;
        sxy[gx / 2] += dx * dy;
    }
}

}  // namespace

std::vector<Candidate> LocateCandidates(const LumaView& picture, bool* onlyTexture, double samples,
                                        bool* barsEverywhere, BlockMap* blocks) {
    std::vector<Candidate> candidates;
    if (onlyTexture) *onlyTexture = false;
    if (barsEverywhere) *barsEverywhere = false;
    if (blocks) *blocks = BlockMap{};
    const std::int64_t pixels = std::int64_t(picture.widthPx) * picture.heightPx;
    if (picture.widthPx < 3 || picture.heightPx < 3) return candidates;
    const int step = std::max(1, int(std::ceil(std::sqrt(double(pixels) / samples))));
    const int gridW = (picture.widthPx - 2) / step, gridH = (picture.heightPx - 2) / step;
    const int cols = std::max(1, gridW / kBlockSamples), rows = std::max(1, gridH / kBlockSamples);
    std::vector<Tensor> fine(std::size_t(cols) * rows);
    // The products of each grid column are summed down a band of block rows first, in one
    // elementwise pass a row that the compiler vectorises, and then across each block.
    // Sums per pair of grid columns (see AddProducts).
    const std::size_t bandWidth = std::size_t(gridW + 1) / 2;
    std::vector<std::int32_t> bandXX(bandWidth), bandYY(bandWidth), bandXY(bandWidth);
    const int bandRows = std::min(gridH, rows * kBlockSamples);
    for (int gy = 0; gy < bandRows; ++gy) {
        const int y = 1 + gy * step;
        const std::uint8_t* above = picture.pixels + (y - 1) * picture.strideBytes;
        const std::uint8_t* here = picture.pixels + y * picture.strideBytes;
        const std::uint8_t* below = picture.pixels + (y + 1) * picture.strideBytes;
        std::int32_t* sxx = bandXX.data();
        std::int32_t* syy = bandYY.data();
        std::int32_t* sxy = bandXY.data();
        if (step == 1) {
            AddProducts(above, here, below, gridW, sxx, syy, sxy);
        } else if (step == 2) {
            AddProductsHalfGrid(above, here, below, gridW, sxx, syy, sxy);
        } else {
            for (int gx = 0; gx < gridW; ++gx) {
                const int x = 1 + gx * step;
                const std::int32_t dx = std::int32_t(here[x + 1]) - here[x - 1];
                const std::int32_t dy = std::int32_t(below[x]) - above[x];
                sxx[gx / 2] += dx * dx;
                syy[gx / 2] += dy * dy;
                sxy[gx / 2] += dx * dy;
            }
        }
        if ((gy + 1) % kBlockSamples != 0 && gy + 1 != bandRows) continue;
        // A band of twelve rows of squares of byte differences fits easily in 32 bits.
        Tensor* rowBlocks = &fine[std::size_t(gy / kBlockSamples) * cols];
        const int bandHeight = gy % kBlockSamples + 1;
        for (int bx = 0; bx < cols; ++bx) {
            // A picture narrower than one block has fewer samples on its row than a block.
            const int end = std::min(gridW, (bx + 1) * kBlockSamples);
            std::int64_t xx = 0, yy = 0, xy = 0;
            for (int pair = bx * kBlockSamples / 2; pair < (end + 1) / 2; ++pair) {
                xx += sxx[pair];
                yy += syy[pair];
                xy += sxy[pair];
            }
            rowBlocks[bx].xx += double(xx);
            rowBlocks[bx].yy += double(yy);
            rowBlocks[bx].xy += double(xy);
            rowBlocks[bx].samples += std::max(0, end - bx * kBlockSamples) * bandHeight;
        }
        std::fill(bandXX.begin(), bandXX.end(), 0);
        std::fill(bandYY.begin(), bandYY.end(), 0);
        std::fill(bandXY.begin(), bandXY.end(), 0);
    }
    std::vector<BlockInfo> info(fine.size());
    bool allBarLike = true;
    for (std::size_t i = 0; i < fine.size(); ++i) {
        info[i] = Classify(fine[i]);
        allBarLike = allBarLike && info[i].barLike;
    }
    // Only over a grid of some size: a small picture may be all symbol.
    if (barsEverywhere)
        *barsEverywhere = allBarLike && cols >= kCoarseFactor && rows >= kCoarseFactor;
    const double blockPx = double(kBlockSamples) * step;
    if (blocks) {
        blocks->stepPx = step;
        blocks->blockPx = blockPx;
        blocks->cols = cols;
        blocks->rows = rows;
        blocks->edged.resize(fine.size());
        blocks->barAngle.resize(fine.size());
        for (std::size_t i = 0; i < fine.size(); ++i) {
            blocks->edged[i] =
                fine[i].samples > 0 && info[i].energy > kMaxPlainEnergyPerSample * fine[i].samples;
            blocks->barAngle[i] = info[i].barLike ? float(info[i].angle) : -1.0f;
        }
    }
    GroupBlocks(info, cols, rows, blockPx, &candidates);

    const int coarseCols = cols / kCoarseFactor, coarseRows = rows / kCoarseFactor;
    if (coarseCols >= 1 && coarseRows >= 1) {
        bool texture = true;
        std::vector<BlockInfo> coarse(std::size_t(coarseCols) * coarseRows);
        for (int cy = 0; cy < coarseRows; ++cy) {
            for (int cx = 0; cx < coarseCols; ++cx) {
                Tensor t;
                for (int y = 0; y < kCoarseFactor; ++y)
                    for (int x = 0; x < kCoarseFactor; ++x)
                        t.Add(fine[std::size_t(cy * kCoarseFactor + y) * cols + cx * kCoarseFactor +
                                   x]);
                const BlockInfo& info = coarse[std::size_t(cy) * coarseCols + cx] = Classify(t);
                if (info.energy <= 0 || info.energy / t.samples < kMinEnergyPerSample ||
                    info.coherence >= kTextureCoherence)
                    texture = false;
            }
        }
        if (onlyTexture) *onlyTexture = texture;
        std::vector<Candidate> large;
        GroupBlocks(coarse, coarseCols, coarseRows, blockPx * kCoarseFactor, &large);
        // A large block's region over one the fine grid found, at its direction, is the same
        // region grown by the large blocks' coarser edges: its lines cross the same elements.
        const std::size_t fineCount = candidates.size();
        for (const Candidate& c : large) {
            bool same = false;
            for (std::size_t i = 0; i < fineCount && !same; ++i) {
                const Candidate& f = candidates[i];
                if (std::fabs(f.ux * c.ux + f.uy * c.uy) < kSameRegionCosine) continue;
                const double dx = c.centre.x - f.centre.x, dy = c.centre.y - f.centre.y;
                const double slack = kCoarseFactor * blockPx;
                same =
                    std::fabs(dx * f.ux + dy * f.uy) + c.halfLengthPx <= f.halfLengthPx + slack &&
                    std::fabs(-dx * f.uy + dy * f.ux) + c.halfWidthPx <= f.halfWidthPx + slack;
            }
            if (!same) candidates.push_back(c);
        }
    }
    std::sort(candidates.begin(), candidates.end(),
              [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
    if (candidates.size() > kMaxCandidates) candidates.resize(kMaxCandidates);
    return candidates;
}

}  // namespace tarvelon::scan
