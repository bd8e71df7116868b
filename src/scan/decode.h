#pragma once

#include <cstdint>
#include <vector>

#include "scan/edges.h"

namespace tarvelon::scan {

/// How far a read got, in rising order of promise; the failure text of a picture comes from
/// the most promising read.
enum class ReadStage { Nothing, Edges, StartOrStop, CharFailed, Unfinished, Complete };

/// What one pass along the elements of one scan line found, in the reading direction.
struct LineRead {
    /// Characters between start and stop in reading order (values 0..42). For a read that
    /// ended early this is the part next to its anchor: the first characters after the start
    /// (anchoredAtStart) or the last ones before the stop.
    std::vector<int> values;
    /// Where each of those characters begins (its first element in the symbol's own order),
    /// along the element list, in samples.
    std::vector<double> valueStarts;
    bool complete = false;
    bool anchoredAtStart = true;
    /// Along the element list, in samples: the leading edge of the start character and the
    /// trailing edge of the stop character (each only where seen).
    double startPos = 0;
    double stopPos = 0;
    /// Width of one character plus its gap, in samples, as measured.
    double pitch = 0;
    /// Every element clearly narrow or wide, every character as wide as the others, gaps
    /// even and quiet zones of at least five modules: good enough to stand on one line.
    bool strict = false;
    ReadStage stage = ReadStage::Nothing;
};

/// Decodes Code 39 along elements given in reading order. With reversedTable the patterns
/// are looked up mirrored, so the same elements are read from the stop character backwards
/// (values still come back in the symbol's own order). Every plausible start (or stop) is
/// tried; the reads that got anywhere are appended to out. Returns the furthest stage seen.
ReadStage DecodeElements(const std::vector<Element>& elements, bool reversedTable,
                         std::vector<LineRead>* out);

/// The same, trying a start (or stop) only at the given places (indices into elements, in
/// rising order): those FindStartPlaces lets through.
ReadStage DecodeElements(const std::vector<Element>& elements, bool reversedTable,
                         const std::vector<std::uint32_t>& places, std::vector<LineRead>* out);

/// The same on the elements of a line of count samples as listed from its other end
/// (fromOtherEnd: element k is elements[n - 1 - k], starting at count - 1 - its end) and with
/// dark and light swapped (swapped: each level l read as 255 - l), as a copy so changed would
/// read, without the copy. With measured (the levels of elements, cut with Levels::Later),
/// each level the decoding looks at is taken from it instead of from the elements.
ReadStage DecodeElements(const std::vector<Element>& elements, bool fromOtherEnd, bool swapped,
                         int count, bool reversedTable, const std::vector<std::uint32_t>& places,
                         std::vector<LineRead>* out, ElementLevels* measured = nullptr);

/// The ways a start or stop can lie at a place: the nine elements from it, its first taken
/// as a bar, look like the start character as drawn (kStartForward) or mirrored
/// (kStartMirrored).
inline constexpr std::uint8_t kStartForward = 1;
inline constexpr std::uint8_t kStartMirrored = 2;
struct StartPlace {
    std::uint32_t index;
    std::uint8_t ways;
};

/// Where along elements a start or stop character can begin, whatever the polarity and the
/// direction it is read in, in rising order: in most places the wide elements of one colour
/// are not clearly wider than its narrow ones, and DecodeElements would drop them at once.
/// One pass for all the ways a line is read, instead of one for each.
std::vector<StartPlace> FindStartPlaces(const std::vector<Element>& elements);
/// The same into out, whose room is reused.
void FindStartPlaces(const std::vector<Element>& elements, std::vector<StartPlace>* out);

/// The places of FindStartPlaces(elements) for DecodeElements on elements (fromOtherEnd false)
/// or on the same elements listed from the other end (true), with either table.
std::vector<std::uint32_t> PlacesToTry(const std::vector<StartPlace>& starts,
                                       const std::vector<Element>& elements, bool fromOtherEnd,
                                       bool reversedTable);
/// The same into out, whose room is reused; with swapped, for the elements with dark and
/// light swapped.
void PlacesToTry(const std::vector<StartPlace>& starts, const std::vector<Element>& elements,
                 bool fromOtherEnd, bool reversedTable, bool swapped,
                 std::vector<std::uint32_t>* out);
void PlacesToTry(const std::vector<StartPlace>& starts, const std::vector<Element>& elements,
                 bool fromOtherEnd, bool reversedTable, std::vector<std::uint32_t>* out);
/// All eight of those in one pass over starts: out[swapped][fromOtherEnd][reversedTable].
void AllPlacesToTry(const std::vector<StartPlace>& starts, const std::vector<Element>& elements,
                    std::vector<std::uint32_t> (&out)[2][2][2]);

}  // namespace tarvelon::scan
