#pragma once

#include <array>
#include <cstdint>

namespace ambvst {

// Oversampling factor by the plain value (0, 1, 2) of "Dynamics oversampling".
inline constexpr std::array<std::uint32_t, 3> factorTable{1, 2, 4};

// Dither word length by the plain value (0, 1, 2) of "TPDF Target Bits".
inline constexpr std::array<std::uint32_t, 3> tpdfBits{16, 20, 24};

} // namespace ambvst
