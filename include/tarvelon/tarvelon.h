#pragma once

// Tarvelon: reading and drawing Code 39 barcodes. Plain C++20, no Qt; nothing here throws.
#include "tarvelon/draw.h"
#include "tarvelon/error.h"
#include "tarvelon/pixels.h"
#include "tarvelon/read.h"
#include "tarvelon/variant.h"
#include "tarvelon/version.h"
