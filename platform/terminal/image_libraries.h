// The libraries that encode the terminal's images, loaded when a terminal first shows
// pixels: a terminal shown in half-blocks or text never maps them.
#pragma once

#include <sixel.h>
#include <zlib.h>

#include "platform/terminal/pixels.h"

namespace pc::term {

// libsixel's functions the sixel images are encoded with.
struct SixelLibrary {
  decltype(&sixel_output_new) output_new;
  decltype(&sixel_output_unref) output_unref;
  decltype(&sixel_dither_new) dither_new;
  decltype(&sixel_dither_unref) dither_unref;
  decltype(&sixel_dither_set_palette) dither_set_palette;
  decltype(&sixel_dither_set_pixelformat) dither_set_pixelformat;
  decltype(&sixel_dither_set_body_only) dither_set_body_only;
  decltype(&sixel_encode) encode;
};

// zlib's functions, which compress the kitty images.
struct ZlibLibrary {
  decltype(&::compressBound) compress_bound;
  decltype(&::compress2) compress;
};

// Each library loaded at its first call, by the name of the version the program was built
// with; nullptr, from then on, when it cannot be.
const SixelLibrary* Sixel();
const ZlibLibrary* Zlib();

// True when the library that encodes the protocol's images can be loaded.
bool CanEncode(ImageProtocol protocol);

}  // namespace pc::term
