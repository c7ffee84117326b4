#pragma once
// Whether a photo file can carry metadata worth opening the metadata module
// for: most photos given to orlena-fx carry none, and the module's
// libraries cost milliseconds to load.
#include <vector>

namespace imageio {

// False only when the file is a JPEG, PNG or BMP whose structure shows none
// of the parts that hold metadata (for JPEG the APP1, APP2 and APP13
// segments and comments before the first scan; for PNG the text, eXIf and
// iCCP chunks; BMP never holds any). True for every other file, and for one
// whose structure is odd, so that the metadata library has the last word.
bool MayCarryMetadata(const std::vector<unsigned char>& bytes);

}  // namespace imageio
