#pragma once

// Marks the declarations that libtarvelon exports; everything else in it stays hidden.
#if defined(__GNUC__) || defined(__clang__)
#define TARVELON_API __attribute__((visibility("default")))
#else
#define TARVELON_API
#endif
