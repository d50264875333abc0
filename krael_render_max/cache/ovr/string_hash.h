#pragma once

#include <cstdint>
#include <string_view>

/// The lookup3 hash, in its little-endian form, with the initial value 0.
uint32_t hashString(std::string_view text);
