#include "cli/apply_to_files.h"

#include <sys/stat.h>

#include <exception>
#include <set>
#include <string>
#include <vector>

#include "cli/trash_loader.h"
#include "effects/geometry.h"
#include "imageio/image_io.h"
#include "imageio/original_to_trash.h"
#include "imageio/paths.h"
#include "imageio/photo_samples.h"

namespace cli {
namespace {

const char kTool[] = "orlena-fx: ";

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// Writes `result` to `output`. Should that replace the input itself, the
// input goes to the Trash at the last moment, once the new file is complete,
// so that it can be restored; where no trash can take it, it is replaced as
// asked, and `notes` say which of the two happened. Should the write fail
// after all, the input comes back.
bool WriteResult(const std::string& input, const FileIdentity& inputId, const std::string& output,
                 const cv::Mat& result, const PhotoMetadata& metadata, std::string* dropped, std::string* failure,
                 std::vector<std::string>* notes) {
  std::string why, problem;
  const TrashWay trash{[&problem](const std::string& path) { return MoveToTrashThroughModule(path, &problem); },
                       RestoreFromTrashThroughModule};
  const OverOriginal over = WriteOverOriginal(inputId, trash, [&](const BeforeReplacing& beforeReplacing) {
    return WriteImageAtomically(output, result, &why, metadata, dropped, beforeReplacing);
  });
  if (!over.written) {
    *failure = "cannot write " + Quoted(output) + ": " + why;
    if (over.restoreFailed)
      *failure += "; the original " + Quoted(input) + " is in the Trash, at " + Quoted(over.trashed);
    return false;
  }
  if (!over.replacedOriginal) return true;
  if (!over.trashed.empty()) {
    notes->push_back("the original " + Quoted(input) + " is in the Trash");
  } else {
    // Replaced as asked, but never silently.
    notes->push_back("the original " + Quoted(input) + " is replaced: no trash can take it" +
                     (problem.empty() ? "" : " (" + problem + ")"));
  }
  return true;
}

// Reads, applies and writes one photo, with the input's metadata unless
// --strip; on failure says what went wrong. Metadata that cannot be kept
// fails nothing; `notes` say so, and where the original went when the
// output replaced it.
bool ApplyToOne(const Invocation& inv, const std::string& input, const std::string& output,
                std::string* failure, std::vector<std::string>* notes) {
  std::string why;
  PhotoMetadata metadata;
  const FileIdentity inputId = FileIdentity::Of(input);
  cv::Mat samples;
  std::string unkept;
  cv::Mat photo = ReadPhoto(input, &why, inv.strip ? nullptr : &metadata, &samples, &unkept);
  if (photo.empty()) {
    *failure = "cannot read " + Quoted(input) + ": " + why;
    return false;
  }
  if (!unkept.empty()) notes->push_back(Quoted(input) + " is " + unkept);
  cv::Mat result;
  try {
    result = inv.effect->run(photo, inv.args);
    if (inv.longSide > 0) {
      photo.release();
      result = fx::ResizedToLongSide(result, inv.longSide);
    }
  } catch (const fx::EffectRefused& e) {
    // Name the photo that does not suit: the donor may be the one without a face.
    const std::string& culprit = e.Photo().empty() ? input : e.Photo();
    *failure = std::string(inv.effect->cliName) + " failed on " + Quoted(culprit) + ": " + e.what();
    return false;
  } catch (const std::exception& e) {
    *failure = std::string(inv.effect->cliName) + " failed on " + Quoted(input) + ": " + e.what();
    return false;
  }
  // The photo's own depth, grey and alpha, put back beside the effect's colour.
  result = imageio::SamplesToWrite(samples, photo, result);
  // The photo is not needed while the result is encoded: for a large one
  // that is the difference between two pictures in memory and three.
  photo.release();
  samples.release();
  std::string dropped;
  if (!WriteResult(input, inputId, output, result, metadata, &dropped, failure, notes)) return false;
  if (!metadata.Problem().empty()) {
    notes->push_back("the metadata of " + Quoted(input) + " cannot be read (" + metadata.Problem() + "); " +
                     Quoted(output) + " is written without it");
  } else if (!dropped.empty()) {
    notes->push_back("the metadata of " + Quoted(input) + " cannot be put into " + Quoted(output) + " (" +
                     dropped + "); it is written without it");
  } else if (!metadata.Warning().empty()) {
    notes->push_back("the metadata of " + Quoted(input) + " goes into " + Quoted(output) + " in part: " +
                     metadata.Warning());
  }
  return true;
}

int ApplyToBatch(const Invocation& inv, std::ostream& log) {
  struct stat st;
  if (::stat(inv.outDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    log << kTool << "cannot write into " << Quoted(inv.outDir) << ": not an existing folder\n";
    return 1;
  }
  const std::string prefix = inv.outDir.back() == '/' ? inv.outDir : inv.outDir + "/";
  const size_t total = inv.inputs.size();
  std::set<std::string> written;
  int failures = 0;
  for (size_t i = 0; i < total; ++i) {
    const std::string& input = inv.inputs[i];
    const std::string output = prefix + FileNameOf(input);
    const std::string counter = "[" + std::to_string(i + 1) + "/" + std::to_string(total) + "] ";
    std::string failure;
    std::vector<std::string> notes;
    bool ok;
    if (FileNameOf(input).empty()) {
      failure = "cannot read " + Quoted(input) + ": it names a folder, not a photo";
      ok = false;
    } else if (written.count(output)) {
      // Two inputs with one file name would silently overwrite each other.
      failure = "skipped " + Quoted(input) + ": an earlier input was already written to " + Quoted(output);
      ok = false;
    } else {
      ok = ApplyToOne(inv, input, output, &failure, &notes);
    }
    if (ok) {
      written.insert(output);
      log << kTool << counter << input << " -> " << output << "\n";
      for (const std::string& note : notes) log << kTool << counter << note << "\n";
    } else {
      ++failures;
      log << kTool << counter << failure << "\n";
    }
    log.flush();
  }
  return failures == 0 ? 0 : 1;
}

}  // namespace

int ApplyToFiles(const Invocation& inv, std::ostream& log) {
  if (inv.batch) return ApplyToBatch(inv, log);
  std::string failure;
  std::vector<std::string> notes;
  if (ApplyToOne(inv, inv.inputs.front(), inv.output, &failure, &notes)) {
    for (const std::string& note : notes) log << kTool << note << "\n";
    return 0;
  }
  log << kTool << failure << "\n";
  return 1;
}

}  // namespace cli
