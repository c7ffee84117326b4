#include "camera/avi_repair.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t FourCc(const char (&s)[5]) {
  return static_cast<uint32_t>(static_cast<unsigned char>(s[0])) |
         (static_cast<uint32_t>(static_cast<unsigned char>(s[1])) << 8) |
         (static_cast<uint32_t>(static_cast<unsigned char>(s[2])) << 16) |
         (static_cast<uint32_t>(static_cast<unsigned char>(s[3])) << 24);
}

constexpr uint32_t kKeyFrame = 0x10;  // AVIIF_KEYFRAME: every JPEG frame stands alone
constexpr uint32_t kUnknownSize = 0xFFFFFFFF;  // a placeholder some writers leave

// A chunk: four-character id and size, then its data, padded to even length.
struct Chunk {
  uint64_t at = 0;  // where its header starts
  uint32_t id = 0;
  uint32_t size = 0;
  uint32_t form = 0;  // of a RIFF or LIST: the four characters after the size
  uint64_t Data() const { return at + 8; }
  uint64_t End() const { return at + 8 + size + (size & 1); }
};

class File {
 public:
  explicit File(int fd) : m_fd(fd) {
    struct stat st;
    m_size = ::fstat(fd, &st) == 0 && st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
  }
  uint64_t Size() const { return m_size; }

  // Bytes [at, at + n) when they all lie in the file.
  bool Read(uint64_t at, void* into, std::size_t n) const {
    if (at > m_size || n > m_size - at) return false;
    auto* p = static_cast<char*>(into);
    while (n > 0) {
      const ssize_t got = ::pread(m_fd, p, n, static_cast<off_t>(at));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;
      p += got, at += static_cast<uint64_t>(got), n -= static_cast<std::size_t>(got);
    }
    return true;
  }
  bool Read32(uint64_t at, uint32_t* value) const {
    unsigned char b[4];
    if (!Read(at, b, 4)) return false;
    *value = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
    return true;
  }
  // The chunk whose header starts at `at`, when the header lies in the file.
  bool ChunkAt(uint64_t at, Chunk* chunk) const {
    chunk->at = at;
    chunk->form = 0;
    if (!Read32(at, &chunk->id) || !Read32(at + 4, &chunk->size)) return false;
    return (chunk->id != FourCc("RIFF") && chunk->id != FourCc("LIST")) || Read32(at + 8, &chunk->form);
  }

  bool Write(uint64_t at, const void* from, std::size_t n) const {
    const auto* p = static_cast<const char*>(from);
    while (n > 0) {
      const ssize_t put = ::pwrite(m_fd, p, n, static_cast<off_t>(at));
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return false;
      p += put, at += static_cast<uint64_t>(put), n -= static_cast<std::size_t>(put);
    }
    return true;
  }
  bool Write32(uint64_t at, uint32_t value) const {
    const unsigned char b[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                                static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
    return Write(at, b, 4);
  }

 private:
  int m_fd;
  uint64_t m_size;
};

// Where the chunks inside `list` end: its own end when its size was filled
// in, otherwise the end of the file (the writer had not come back to it).
uint64_t ListEnd(const File& file, const Chunk& list) {
  if (list.size == 0 || list.size == kUnknownSize || list.Data() + list.size > file.Size()) return file.Size();
  return list.Data() + list.size;
}

// The frame counts in the headers the writer fills in at the end: avih's
// total frames, the video stream's length (strh) and OpenDML's total frames
// (dmlh). Walks `list` and the lists inside it.
bool WriteFrameCounts(const File& file, const Chunk& list, uint32_t frames, int depth = 0) {
  const uint64_t end = ListEnd(file, list);
  Chunk c;
  for (uint64_t at = list.at + 12; at + 8 <= end && file.ChunkAt(at, &c) && c.End() <= end; at = c.End()) {
    uint32_t type = 0;
    bool ok = true;
    if (c.id == FourCc("avih") && c.size >= 20) {
      ok = file.Write32(c.Data() + 16, frames);
    } else if (c.id == FourCc("strh") && c.size >= 36 && file.Read32(c.Data(), &type) && type == FourCc("vids")) {
      ok = file.Write32(c.Data() + 32, frames);
    } else if (c.id == FourCc("dmlh") && c.size >= 4) {
      ok = file.Write32(c.Data(), frames);
    } else if (c.id == FourCc("LIST") && depth < 2) {
      ok = WriteFrameCounts(file, c, frames, depth + 1);
    }
    if (!ok) return false;
  }
  return true;
}

struct Frame {
  uint32_t id;      // "00dc", or "00db" from some writers
  uint32_t offset;  // from the "movi" form code, as idx1 counts
  uint32_t size;
};

}  // namespace

long RepairCutAvi(int fd, const char** error) {
  auto fail = [&](const char* why) {
    if (error) *error = why;
    return -1L;
  };
  const File file(fd);
  Chunk riff;
  if (!file.ChunkAt(0, &riff) || riff.id != FourCc("RIFF") || riff.form != FourCc("AVI "))
    return fail("it is not an AVI file");
  // A file over the first RIFF's limit goes on in further RIFF chunks, with
  // indexes of another kind (OpenDML); those are not written here.
  if (riff.size != 0 && riff.size != kUnknownSize && riff.Data() + riff.size < file.Size())
    return fail("it is too long for this repair");

  // The header list, then the list of frames.
  Chunk hdrl, movi, c;
  for (uint64_t at = 12; movi.id == 0; at = c.End()) {
    if (!file.ChunkAt(at, &c)) return fail("it holds no list of frames");
    if (c.id == FourCc("LIST") && c.form == FourCc("hdrl")) hdrl = c;
    if (c.id == FourCc("LIST") && c.form == FourCc("movi")) {
      movi = c;
    } else if (c.size == kUnknownSize) {
      return fail("it holds no list of frames");
    }
  }
  if (hdrl.id == 0) return fail("it has no header");

  // Every whole JPEG frame, up to the first chunk that is anything else or
  // ends after the file does.
  const uint64_t moviForm = movi.at + 8;
  const uint64_t end = ListEnd(file, movi);
  std::vector<Frame> frames;
  uint64_t kept = movi.at + 12;
  for (uint64_t at = kept; file.ChunkAt(at, &c) && c.Data() + c.size <= end; at = c.End()) {
    unsigned char soi[2];
    const bool jpeg = (c.id == FourCc("00dc") || c.id == FourCc("00db")) && file.Read(c.Data(), soi, 2) &&
                      soi[0] == 0xFF && soi[1] == 0xD8;
    if (!jpeg || c.at - moviForm > 0xFFFFFFFFu) break;
    frames.push_back({c.id, static_cast<uint32_t>(c.at - moviForm), c.size});
    kept = c.End();
  }
  if (frames.empty()) return 0;

  // The index after the last whole frame, where the writer puts it.
  std::vector<unsigned char> index(8 + 16 * frames.size());
  auto put32 = [&](std::size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) index[at + i] = static_cast<unsigned char>(v >> (8 * i));
  };
  put32(0, FourCc("idx1"));
  put32(4, static_cast<uint32_t>(16 * frames.size()));
  for (std::size_t i = 0; i < frames.size(); ++i) {
    put32(8 + 16 * i, frames[i].id);
    put32(8 + 16 * i + 4, kKeyFrame);
    put32(8 + 16 * i + 8, frames[i].offset);
    put32(8 + 16 * i + 12, frames[i].size);
  }
  const uint64_t total = kept + index.size();
  if (total - 8 > 0xFFFFFFFFu) return fail("it is too long for this repair");
  const uint32_t count = static_cast<uint32_t>(frames.size());
  // A last frame of odd size may lack its pad byte: the file grows to it.
  if (::ftruncate(fd, static_cast<off_t>(kept)) != 0 || !file.Write(kept, index.data(), index.size()) ||
      !file.Write32(movi.at + 4, static_cast<uint32_t>(kept - movi.Data())) ||
      !file.Write32(4, static_cast<uint32_t>(total - 8)) || !WriteFrameCounts(file, hdrl, count))
    return fail(std::strerror(errno));
  return count;
}
