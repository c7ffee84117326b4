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
    return Transfer(::pread, at, static_cast<char*>(into), n);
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
    return Transfer(::pwrite, at, static_cast<const char*>(from), n);
  }
  bool Write32(uint64_t at, uint32_t value) const {
    const unsigned char b[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                                static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
    return Write(at, b, 4);
  }

 private:
  // pread or pwrite until all `n` bytes are moved.
  template <class Move, class Byte>
  bool Transfer(Move move, uint64_t at, Byte* p, std::size_t n) const {
    while (n > 0) {
      const ssize_t moved = move(m_fd, p, n, static_cast<off_t>(at));
      if (moved < 0 && errno == EINTR) continue;
      if (moved <= 0) return false;
      p += moved, at += static_cast<uint64_t>(moved), n -= static_cast<std::size_t>(moved);
    }
    return true;
  }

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
// total frames (in a file of one RIFF chunk only: beyond, it counts the
// first chunk's frames, and the writer set it when it began the second),
// the video stream's length (strh) and OpenDML's total frames (dmlh).
// Walks `list` and the lists inside it.
bool WriteFrameCounts(const File& file, const Chunk& list, uint32_t frames, bool oneRiff, int depth = 0) {
  const uint64_t end = ListEnd(file, list);
  Chunk c;
  for (uint64_t at = list.at + 12; at + 8 <= end && file.ChunkAt(at, &c) && c.End() <= end; at = c.End()) {
    uint32_t type = 0;
    bool ok = true;
    if (c.id == FourCc("avih") && c.size >= 20 && oneRiff) {
      ok = file.Write32(c.Data() + 16, frames);
    } else if (c.id == FourCc("strh") && c.size >= 36 && file.Read32(c.Data(), &type) && type == FourCc("vids")) {
      ok = file.Write32(c.Data() + 32, frames);
    } else if (c.id == FourCc("dmlh") && c.size >= 4) {
      ok = file.Write32(c.Data(), frames);
    } else if (c.id == FourCc("LIST") && depth < 2) {
      ok = WriteFrameCounts(file, c, frames, oneRiff, depth + 1);
    }
    if (!ok) return false;
  }
  return true;
}

// The first chunk inside `list`, or inside a list in it, that `wanted`
// takes; false when there is none.
template <class Wanted>
bool FindChunk(const File& file, const Chunk& list, const Wanted& wanted, Chunk* found, int depth = 0) {
  const uint64_t end = ListEnd(file, list);
  Chunk c;
  for (uint64_t at = list.at + 12; at + 8 <= end && file.ChunkAt(at, &c) && c.End() <= end; at = c.End()) {
    if (wanted(c)) {
      *found = c;
      return true;
    }
    if (c.id == FourCc("LIST") && depth < 2 && FindChunk(file, c, wanted, found, depth + 1)) return true;
  }
  return false;
}

struct Frame {
  uint32_t id;      // "00dc", or "00db" from some writers
  uint64_t at;      // where its chunk starts
  uint32_t size;
};

// Every whole JPEG frame in `movi`, up to the first chunk that is anything
// else or ends after the file does; `kept` is where the last one ends.
std::vector<Frame> WholeFrames(const File& file, const Chunk& movi, uint64_t* kept) {
  const uint64_t end = ListEnd(file, movi);
  std::vector<Frame> frames;
  *kept = movi.at + 12;
  Chunk c;
  for (uint64_t at = *kept; file.ChunkAt(at, &c) && c.Data() + c.size <= end; at = c.End()) {
    unsigned char soi[2];
    const bool jpeg = (c.id == FourCc("00dc") || c.id == FourCc("00db")) && file.Read(c.Data(), soi, 2) &&
                      soi[0] == 0xFF && soi[1] == 0xD8;
    // Index entries count from the list's form code in 32 bits.
    if (!jpeg || c.Data() - (movi.at + 8) > 0xFFFFFFFFu) break;
    frames.push_back({c.id, c.at, c.size});
    *kept = c.End();
  }
  return frames;
}

long Fail(const char** error, const char* why) {
  *error = why;
  return -1;
}

class Bytes {
 public:
  void Put32(uint32_t v) {
    for (int i = 0; i < 4; ++i) m_bytes.push_back(static_cast<unsigned char>(v >> (8 * i)));
  }
  void Put16(uint16_t v) { Put32(v), m_bytes.resize(m_bytes.size() - 2); }
  void Put8(uint8_t v) { m_bytes.push_back(v); }
  void Put64(uint64_t v) { Put32(static_cast<uint32_t>(v)), Put32(static_cast<uint32_t>(v >> 32)); }
  const std::vector<unsigned char>& Data() const { return m_bytes; }

 private:
  std::vector<unsigned char> m_bytes;
};

// A file of one RIFF chunk: the index (idx1) after the last whole frame,
// where the writer puts it, then the sizes and the counts.
long RepairOneRiff(int fd, const File& file, const Chunk& hdrl, const Chunk& movi, const char** error) {
  uint64_t kept;
  const std::vector<Frame> frames = WholeFrames(file, movi, &kept);
  if (frames.empty()) return 0;
  Bytes index;
  index.Put32(FourCc("idx1"));
  index.Put32(static_cast<uint32_t>(16 * frames.size()));
  for (const Frame& f : frames) {
    index.Put32(f.id);
    index.Put32(kKeyFrame);
    index.Put32(static_cast<uint32_t>(f.at - (movi.at + 8)));  // from the "movi" form code
    index.Put32(f.size);
  }
  const uint64_t total = kept + index.Data().size();
  if (total - 8 > 0xFFFFFFFFu) return Fail(error, "it is too long for its index");
  const uint32_t count = static_cast<uint32_t>(frames.size());
  // A last frame of odd size may lack its pad byte: the file grows to it.
  if (::ftruncate(fd, static_cast<off_t>(kept)) != 0 || !file.Write(kept, index.Data().data(), index.Data().size()) ||
      !file.Write32(movi.at + 4, static_cast<uint32_t>(kept - movi.Data())) ||
      !file.Write32(4, static_cast<uint32_t>(total - 8)) || !WriteFrameCounts(file, hdrl, count, true))
    return Fail(error, std::strerror(errno));
  return count;
}

// A file of more RIFF chunks (OpenDML, past 1 GB): each "AVIX" chunk holds
// its frames and their index (ix00), and the super index (indx) in the
// header lists those. The writer closes each chunk and lists its index
// before it begins the next, so only the last needs its index, its entry in
// the super index and its sizes; then the counts, and the OpenDML header
// that the writer leaves as JUNK until it finishes becomes a LIST.
long RepairOpenDml(int fd, const File& file, const Chunk& first, const Chunk& hdrl, const char** error) {
  // The super index: four longs per entry, an index of indexes.
  Chunk indx;
  unsigned char head[8];
  const auto isIndx = [](const Chunk& c) { return c.id == FourCc("indx"); };
  if (!FindChunk(file, hdrl, isIndx, &indx) || indx.size < 24 || !file.Read(indx.Data(), head, 8) || head[0] != 4 ||
      head[1] != 0 || head[3] != 0)
    return Fail(error, "its super index is missing");
  const uint32_t listed = head[4] | (head[5] << 8) | (head[6] << 16) | (static_cast<uint32_t>(head[7]) << 24);
  const uint64_t capacity = (indx.size - 24) / 16;

  // The chunks after the first, whole ones then the one the writer left open.
  std::vector<Chunk> riffs = {first};
  Chunk c;
  for (uint64_t at = first.End(); file.ChunkAt(at, &c) && c.id == FourCc("RIFF") && c.form == FourCc("AVIX");
       at = c.End()) {
    riffs.push_back(c);
    if (c.size == 0 || c.size == kUnknownSize || c.End() > file.Size()) break;
  }
  uint64_t end = riffs.back().End();
  Chunk movi;
  const Chunk open = riffs.back();
  std::vector<Frame> frames;
  if (open.End() > file.Size() || open.size == kUnknownSize || open.size == 0) {
    uint64_t kept = open.at;
    if (file.ChunkAt(open.at + 12, &movi) && movi.id == FourCc("LIST") && movi.form == FourCc("movi"))
      frames = WholeFrames(file, movi, &kept);
    if (frames.empty()) riffs.pop_back();  // cut before its first frame: dropped
    end = frames.empty() ? open.at : kept;
  }
  if (riffs.size() != listed + (frames.empty() ? 0 : 1) || riffs.size() > capacity)
    return Fail(error, "its super index does not match its chunks");

  if (::ftruncate(fd, static_cast<off_t>(end)) != 0) return Fail(error, std::strerror(errno));
  if (!frames.empty()) {
    Bytes index;
    index.Put32(FourCc("ix00"));
    index.Put32(static_cast<uint32_t>(24 + 8 * frames.size()));
    index.Put16(2);  // longs per entry
    index.Put8(0);
    index.Put8(1);  // an index of chunks
    index.Put32(static_cast<uint32_t>(frames.size()));
    index.Put32(frames[0].id);
    const uint64_t base = movi.at + 8;
    index.Put64(base);
    index.Put32(0);
    for (const Frame& f : frames) {
      index.Put32(static_cast<uint32_t>(f.at + 8 - base));  // to the frame's data
      index.Put32(f.size);  // the top bit clear: a key frame
    }
    const uint64_t total = end + index.Data().size();
    Bytes entry;
    entry.Put64(end);
    entry.Put32(static_cast<uint32_t>(index.Data().size()));
    entry.Put32(static_cast<uint32_t>(frames.size()));
    if (total - open.Data() > 0xFFFFFFFFu || !file.Write(end, index.Data().data(), index.Data().size()) ||
        !file.Write32(movi.at + 4, static_cast<uint32_t>(total - movi.Data())) ||
        !file.Write32(open.at + 4, static_cast<uint32_t>(total - open.Data())) ||
        !file.Write(indx.Data() + 24 + 16 * listed, entry.Data().data(), entry.Data().size()) ||
        !file.Write32(indx.Data() + 4, listed + 1))
      return Fail(error, std::strerror(errno));
  }
  // Every frame the super index lists.
  uint64_t count = 0;
  for (uint64_t i = 0; i < riffs.size(); ++i) {
    uint32_t duration = 0;
    if (!file.Read32(indx.Data() + 24 + 16 * i + 12, &duration)) return Fail(error, "its super index is cut short");
    count += duration;
  }
  Chunk odml;
  auto junkOdml = [&file](const Chunk& c) {
    uint32_t form = 0;
    return c.id == FourCc("JUNK") && file.Read32(c.Data(), &form) && form == FourCc("odml");
  };
  if (FindChunk(file, hdrl, junkOdml, &odml) && !file.Write32(odml.at, FourCc("LIST")))
    return Fail(error, std::strerror(errno));
  if (count > 0xFFFFFFFFu || !WriteFrameCounts(file, hdrl, static_cast<uint32_t>(count), false))
    return Fail(error, "its frames cannot be counted");
  return static_cast<long>(count);
}

}  // namespace

long RepairCutAvi(int fd, const char** error) {
  const char* ignored = nullptr;
  if (!error) error = &ignored;
  const File file(fd);
  Chunk riff;
  if (!file.ChunkAt(0, &riff) || riff.id != FourCc("RIFF") || riff.form != FourCc("AVI "))
    return Fail(error, "it is not an AVI file");

  // The header list, then the list of frames.
  Chunk hdrl, movi, c;
  for (uint64_t at = 12; movi.id == 0; at = c.End()) {
    if (!file.ChunkAt(at, &c)) return Fail(error, "it holds no list of frames");
    if (c.id == FourCc("LIST") && c.form == FourCc("hdrl")) hdrl = c;
    if (c.id == FourCc("LIST") && c.form == FourCc("movi")) {
      movi = c;
    } else if (c.size == kUnknownSize) {
      return Fail(error, "it holds no list of frames");
    }
  }
  if (hdrl.id == 0) return Fail(error, "it has no header");
  // Past its first RIFF chunk's limit, the writer closed that chunk and went
  // on in further ones.
  const bool moreRiffs = riff.size != 0 && riff.size != kUnknownSize && riff.End() < file.Size();
  return moreRiffs ? RepairOpenDml(fd, file, riff, hdrl, error) : RepairOneRiff(fd, file, hdrl, movi, error);
}
