#pragma once
// orlena-fx's per-pixel filters from a JPEG to a JPEG in bands of rows
// (imageio/jpeg_stream.h): the same file as decoding, filtering and
// encoding the whole photo, in a fraction of its memory and with the two
// codecs running side by side.
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "cli/arguments.h"
#include "imageio/photo_metadata.h"

namespace cli {

struct StreamedFile {
  std::vector<uchar> bytes;  // the output file, its metadata in it
  PhotoMetadata metadata;    // the input's, as kept (none with --strip)
  std::string dropped;       // why the metadata could not be put in; empty when it could
};

// Streams the invocation's effect from `input` to `output` into `file`
// where that gives the whole-photo way's file: a filter that makes each
// pixel from that pixel alone (Nostalgic, Dark, Punch, Light), a JPEG in
// and a JPEG out, no --long-side, and a photo that is upright as stored.
// False otherwise, and whenever the photo cannot be read or decoded: the
// whole-photo way then makes the output, or says what is wrong as it
// always did.
bool StreamFilter(const Invocation& inv, const std::string& input, const std::string& output, StreamedFile* file);

}  // namespace cli
