#pragma once

// The Canvas interface is the core's own, in render/canvas.h; this header forwards to it for
// the callers that still name it here.
#include "render/canvas.h"
