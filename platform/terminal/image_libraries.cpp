// Loading libsixel and zlib when the first image is wanted, and finding their functions.
#include "platform/terminal/image_libraries.h"

#include <dlfcn.h>

#include <optional>

namespace pc::term {
namespace {

// Sets `function` to the library's function of that name; false when there is none.
template <typename Function>
bool Find(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(library, name));
  return function != nullptr;
}

}  // namespace

const SixelLibrary* Sixel() {
  static const std::optional<SixelLibrary> sixel = []() -> std::optional<SixelLibrary> {
    // Kept loaded to the end, as a linked library would be.
    void* library = dlopen(WORMFIELD_SIXEL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return std::nullopt;
    SixelLibrary l{};
    if (Find(library, "sixel_output_new", l.output_new) &&
        Find(library, "sixel_output_unref", l.output_unref) &&
        Find(library, "sixel_dither_new", l.dither_new) &&
        Find(library, "sixel_dither_unref", l.dither_unref) &&
        Find(library, "sixel_dither_set_palette", l.dither_set_palette) &&
        Find(library, "sixel_dither_set_pixelformat", l.dither_set_pixelformat) &&
        Find(library, "sixel_dither_set_body_only", l.dither_set_body_only) &&
        Find(library, "sixel_encode", l.encode))
      return l;
    return std::nullopt;
  }();
  return sixel ? &*sixel : nullptr;
}

const ZlibLibrary* Zlib() {
  static const std::optional<ZlibLibrary> zlib = []() -> std::optional<ZlibLibrary> {
    void* library = dlopen(WORMFIELD_ZLIB_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return std::nullopt;
    ZlibLibrary l{};
    if (Find(library, "compressBound", l.compress_bound) && Find(library, "compress2", l.compress))
      return l;
    return std::nullopt;
  }();
  return zlib ? &*zlib : nullptr;
}

bool CanEncode(ImageProtocol protocol) {
  return protocol == ImageProtocol::kSixel ? Sixel() != nullptr : Zlib() != nullptr;
}

}  // namespace pc::term
