#pragma once

#include <vector>

#include "scan/decode.h"

namespace tarvelon::scan {

/// Decodes Code 39 from the luminance profile itself, for modules of about 0.6 to 1.4
/// samples, where edges no longer separate the elements: after a quiet zone, the start
/// character's nine elements are fitted as a template of area-sampled bars (its place, module,
/// wide-to-narrow ratio and blur), and then each character in turn as the template of every
/// pattern, each at its own small shift and scale. A character counts only when its template
/// fits well and clearly better than any other pattern's; a read counts only when it reaches
/// the stop character and a quiet zone after it. Reads the profile from sample 0 upwards (pass
/// it reversed for the other direction), dark bars on light; appends complete reads to out and
/// returns the furthest stage reached.
ReadStage DecodeProfile(const std::vector<float>& profile, std::vector<LineRead>* out);

}  // namespace tarvelon::scan
