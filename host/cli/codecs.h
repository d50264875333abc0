#pragma once

// The image packages, configured alike for their users and for codecs.cpp, which holds their code.

#define TINYEXR_USE_MINIZ 0
#include <zlib.h>

#include <stb/stb_image_write.h>
#include <tinyexr.h>
