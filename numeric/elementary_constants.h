// The constants of the elementary functions, as the packed doubles they are
// stored as (the bit pattern is the constant; the decimal is for reading).
#pragma once

#include <array>
#include <cstdint>

namespace kalven::stored {

// Square root: the start y = b * f + a for f in [0.5, 1), and sqrt(0.5),
// which also splits the logarithm's argument range.
inline constexpr std::uint64_t square_root_a = 0x3FDA'B535'0092'CCF6;     // 0.41731
inline constexpr std::uint64_t square_root_b = 0x3FE2'E297'396D'0917;     // 0.59016
inline constexpr std::uint64_t square_root_half = 0x3FE6'A09E'667F'3BCC;  // 0.7071067811865475

// Exponential: e^g = 2 * (0.5 + gP / (Q - gP)).
inline constexpr std::uint64_t exponential_bound = 0x4086'28B7'6E3A'7B60;  // 709.089565712824
inline constexpr std::uint64_t inverse_ln2 = 0x3FF7'1547'652B'82FE;        // 1.4426950408889634
inline constexpr std::uint64_t ln2 = 0x3FE6'2E42'FEFA'39EF;                // 0.6931471805599453
inline constexpr std::uint64_t exponential_p0 = 0x3FCF'FFFF'FFFF'FFFF;     // 0.24999999999999997
inline constexpr std::uint64_t exponential_p1 = 0x3F7C'70E4'6FB3'F6DF;     // 0.006943600015117928
inline constexpr std::uint64_t exponential_p2 = 0x3EF1'52A4'6F58'DC1C;     // 1.6520330026827912e-05
inline constexpr std::uint64_t exponential_q1 = 0x3FAC'718E'7142'51B2;     // 0.055553866696900114
inline constexpr std::uint64_t exponential_q2 = 0x3F40'3F99'6FDE'3809;     // 0.0004958628849054413

// Natural logarithm: ln(f) = z + z * (w * A(w) / B(w)), z = 2(f - 1)/(f + 1),
// with ln 2 split into a short high part C1 and its correction C2.
inline constexpr std::uint64_t logarithm_a0 = 0xC050'07FF'12B3'B59A;  // -64.12494342374558
inline constexpr std::uint64_t logarithm_a1 = 0x4030'624A'2016'AFEC;  // 16.383943563021532
inline constexpr std::uint64_t logarithm_a2 = 0xBFE9'4415'B356'BD28;  // -0.7895611288749125
inline constexpr std::uint64_t logarithm_b0 = 0xC088'0BFE'9C0D'9077;  // -769.4993210849487
inline constexpr std::uint64_t logarithm_b1 = 0x4073'8083'FA15'267D;  // 312.0322209192453
inline constexpr std::uint64_t logarithm_b2 = 0xC041'D580'4B67'CE0E;  // -35.66797773903464
inline constexpr std::uint64_t ln2_high = 0x3FE6'3000'0000'0000;      // 0.693359375
inline constexpr std::uint64_t ln2_low = 0xBF2B'D010'5C61'0CA8;       // -0.00021219444005469057
inline constexpr std::uint64_t log10_e = 0x3FDB'CB7B'1526'E50E;       // 0.4342944819032518

// Sine and cosine of pi * v / 4 for v in [0, 1], as polynomials in v^2:
// S(v) = v * (s0 + s1 v^2 + ... + s6 v^12), C(v) = c0 + c1 v^2 + ... + c6 v^12.
inline constexpr std::array<std::uint64_t, 7> sine_coefficients = {
    0x3FE9'21FB'5444'2D18,  // 0.7853981633974483
    0xBFB4'ABBC'E625'BE40,  // -0.08074551218828052
    0x3F64'66BC'6775'86FF,  // 0.002490394570188736
    0xBF03'2D2C'CE2D'52F9,  // -3.657620415845569e-05
    0x3E95'0782'FCA3'1EF8,  // 3.13361621661904e-07
    0xBE1E'3006'399B'0141,  // -1.757149292755e-09
    0x3D9E'3EED'386D'CB82,  // 6.877100349e-12
};
inline constexpr std::array<std::uint64_t, 7> cosine_coefficients = {
    0x3FEF'FFFF'FFFF'FFFF,  // 0.9999999999999999
    0xBFD3'BD3C'C9BE'4580,  // -0.3084251375340372
    0x3F90'3C1F'081A'FFA4,  // 0.015854344243734567
    0xBF35'5D3C'7DB7'8383,  // -0.00032599188645404
    0x3ECE'1F4F'AE0F'3ECC,  // 3.59085912336036e-06
    0xBE5A'6C98'987E'2CEF,  // -2.460945716614e-08
    0x3DDF'3C92'814E'CDA2,  // 1.1363812696999999e-10
};

// Arc tangent: f reduced below 2 - sqrt(3), then R = f + f * (g P(g) / Q(g)),
// g = f^2, and the offset of the reduction added back.
inline constexpr std::uint64_t arc_tangent_bound = 0x3FD1'2614'5E9E'CD56;  // 2 - sqrt(3)
inline constexpr std::uint64_t square_root_3 = 0x3FFB'B67A'E858'4CAA;      // 1.7320508075688772
inline constexpr std::uint64_t arc_tangent_p0 = 0xC02B'60A6'5106'1CE1;     // -13.688768894191925
inline constexpr std::uint64_t arc_tangent_p1 = 0xC034'817F'B9E2'BCCA;     // -20.50585519586165
inline constexpr std::uint64_t arc_tangent_p2 = 0xC020'FD3F'5C8D'6A63;     // -8.494624035132068
inline constexpr std::uint64_t arc_tangent_p3 = 0xBFEA'CD7A'D9B1'87BD;     // -0.8375829936815006
inline constexpr std::uint64_t arc_tangent_q0 = 0x4044'887C'BCC4'95A9;     // 41.06630668257578
inline constexpr std::uint64_t arc_tangent_q1 = 0x4055'8A12'040B'6DA4;     // 86.15734959713023
inline constexpr std::uint64_t arc_tangent_q2 = 0x404D'CA0A'320D'A3D6;     // 59.57843614259734
inline constexpr std::uint64_t arc_tangent_q3 = 0x402E'0C49'E14A'C710;     // 15.024001160028575
inline constexpr std::uint64_t pi_over_6 = 0x3FE0'C152'382D'7365;          // 0.5235987755982988
inline constexpr std::uint64_t pi_over_2 = 0x3FF9'21FB'5444'2D18;          // 1.5707963267948966
inline constexpr std::uint64_t pi_over_3 = 0x3FF0'C152'382D'7365;          // 1.0471975511965976
// Added back after the reduction, by the number of reduction steps taken.
inline constexpr std::array<std::uint64_t, 4> arc_tangent_offsets = {0, pi_over_6, pi_over_2, pi_over_3};

}  // namespace kalven::stored
