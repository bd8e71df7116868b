#pragma once

#include <cstddef>
#include <vector>

namespace tarvelon::scan {

/// One run of a scan line between two edges: a bar (dark, or light when the symbol is
/// inverted) or a space. Positions are in samples along the line, at sub-sample precision.
struct Element {
    double start = 0;
    double width = 0;
    bool dark = false;
    /// The first or last element of the line: it runs on past the line's end, so its width is
    /// only a lower bound.
    bool open = false;
    /// Mean luminance of the element's inner half, 0 to 255: how dark it really is, whatever
    /// the edges say.
    double level = 0;
};

/// Whether a cut measures each element's level, or leaves it 0 for ElementLevel to measure
/// where it is needed: a line's decoding looks at the levels of a few elements only.
enum class Levels { Measured, Later };

/// Cuts a luminance profile into elements at its edges: the extrema of the local gradient,
/// located to a fraction of a sample, kept when strong against the edges nearby, so that the
/// threshold follows uneven light and low contrast. Dark and light alternate. Into elements,
/// whose room is reused line after line.
void FindElements(const std::vector<float>& profile, std::vector<Element>* elements,
                  Levels levels = Levels::Measured);

/// The same cut made another way: where the profile crosses the midpoint of the darkest and
/// lightest samples nearby, with a little hysteresis. It keeps narrow elements that blur has
/// flattened into the flank of a wide one, which the gradient misses.
void FindElementsByLevel(const std::vector<float>& profile, std::vector<Element>* elements,
                         Levels levels = Levels::Measured);

/// The gradient's cut (FindElements) with each bar's width and place taken from the profile's
/// darkness instead: the sum over the bar and half of each space beside it of how far each
/// sample lies from the light level towards the dark one, centred on its centroid. A pixel
/// that a narrow element covers only in part has its share of grey, so narrow elements of one
/// or two pixels keep their widths to a tenth of a pixel where their edges fall between pixels.
void FindElementsByArea(const std::vector<float>& profile, std::vector<Element>* elements,
                        Levels levels = Levels::Measured);

/// The level the cuts above measure for an element of profile (its start and width as they
/// left them): the mean of the samples of its inner half, or of the nearest sample; the same
/// bits as Levels::Measured gives. profile holds at least one sample.
double ElementLevel(const Element& element, const std::vector<float>& profile);

/// The levels of the elements of one cut made with Levels::Later, each measured by
/// ElementLevel the first time it is asked for. The elements and the profile must outlive it
/// unchanged; Reset starts on another cut, reusing the room.
class ElementLevels {
  public:
    void Reset(const std::vector<Element>& elements, const std::vector<float>& profile);
    /// The level of element k (below the elements' count).
    double operator[](std::size_t k) {
        double& level = m_levels[k];
        if (level != level) level = ElementLevel(m_elements[k], *m_profile);
        return level;
    }

  private:
    const Element* m_elements = nullptr;
    const std::vector<float>* m_profile = nullptr;
    std::vector<double> m_levels;  // NaN where not yet measured
};

}  // namespace tarvelon::scan
