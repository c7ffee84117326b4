#pragma once
// Kinds of file told apart by their first bytes, before any codec loads.
#include <cstddef>
#include <vector>

namespace imageio {

// An animated WebP: RIFF, WEBP, then the extended header saying "animation".
bool IsAnimatedWebp(const std::vector<unsigned char>& bytes);
// How many frames an animated WebP holds (its ANMF chunks).
std::size_t WebpFrameCount(const std::vector<unsigned char>& bytes);

}  // namespace imageio
