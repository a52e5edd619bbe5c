// The renderer's sixteen blend modes as device blend states: source factor,
// destination factor and operation of each mode, as the raster and render
// tests expect them. Mode 14 turns blending off (the source replaces).
#pragma once

#include <cstdint>

#include "Platform/GraphicsTypes.h"

struct BlendModeRow {
  uint32_t src, dest, op;
};

inline constexpr BlendModeRow kBlendModeRows[16] = {
    {Platform::kBlendSrcAlpha, Platform::kBlendInvSrcAlpha, Platform::kBlendOpAdd},
    {Platform::kBlendSrcAlpha, Platform::kBlendInvSrcAlpha, Platform::kBlendOpAdd},
    {Platform::kBlendOne, Platform::kBlendOne, Platform::kBlendOpAdd},
    {Platform::kBlendSrcAlpha, Platform::kBlendOne, Platform::kBlendOpAdd},
    {Platform::kBlendZero, Platform::kBlendSrcAlpha, Platform::kBlendOpAdd},
    {Platform::kBlendOne, Platform::kBlendOne, Platform::kBlendOpRevSubtract},
    {Platform::kBlendSrcAlpha, Platform::kBlendOne, Platform::kBlendOpRevSubtract},
    {Platform::kBlendOne, Platform::kBlendSrcAlpha, Platform::kBlendOpAdd},
    {Platform::kBlendZero, Platform::kBlendOne, Platform::kBlendOpAdd},
    {Platform::kBlendConstantColor, Platform::kBlendInvConstantColor, Platform::kBlendOpAdd},
    {Platform::kBlendConstantColor, Platform::kBlendOne, Platform::kBlendOpAdd},
    {Platform::kBlendDestAlpha, Platform::kBlendOne, Platform::kBlendOpAdd},
    {Platform::kBlendInvDestAlpha, Platform::kBlendOne, Platform::kBlendOpAdd},
    {Platform::kBlendSrcAlpha, Platform::kBlendOne, Platform::kBlendOpAddSigned},
    {Platform::kBlendOne, Platform::kBlendZero, Platform::kBlendOpAdd},
    {Platform::kBlendSrcAlpha, Platform::kBlendInvSrcAlpha, Platform::kBlendOpAdd},
};
