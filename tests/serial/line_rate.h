#pragma once
// The bit rate a line is set to, in bit/s, including rates without a Bnnn constant; 0 when
// the descriptor is not a terminal. On a pseudo-terminal's master it is the slave's rate.

#include <cstdint>

uint32_t LineOutputRate(int fd);
uint32_t LineInputRate(int fd);
