/*
 * Keeps one dlib shape predictor in memory, tied to its path and file stamp, and can warm it up
 * ahead of use. LandmarkModel checks the file first, returns the cached predictor when path and
 * stamp both match, and otherwise drops it and deserializes anew, all under cacheMutex.
 * StartPreparingFaceSwap makes that same call on one thread and builds a face detector on another,
 * while Preparation tracks both under a mutex of its own.
 */
#include "face/landmark_model.h"

#include <sys/stat.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include <dlib/serialize.h>

#include "imageio/paths.h"

namespace face {
namespace {

// What identifies one version of the model file. The symlink's own identity
// is part of it so that swapping a link to an equal file still reloads.
struct FileStamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  dev_t linkDevice = 0;
  ino_t linkInode = 0;
  timespec linkModified{};

  // timespec has no equality operator in C++, so seconds and nanoseconds are compared field by
  // field.
  bool operator==(const FileStamp& o) const {
    return device == o.device && inode == o.inode && size == o.size &&
           modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec &&
           linkDevice == o.linkDevice && linkInode == o.linkInode &&
           linkModified.tv_sec == o.linkModified.tv_sec &&
           linkModified.tv_nsec == o.linkModified.tv_nsec;
  }
};

// A null predictor means nothing is cached, whatever path and stamp still hold from an earlier
// load.
struct LoadedModel {
  std::string path;
  FileStamp stamp;
  std::unique_ptr<dlib::shape_predictor> predictor;
};

// Held through a whole load, so a second caller waits and then finds the model cached instead of
// reading it again.
std::mutex cacheMutex;
LoadedModel cache;
unsigned loads = 0;

std::string Folder(const std::string& path) {
  return path.find('/') == std::string::npos ? "the current folder" : FolderOf(path);
}

// Trailing spaces and full stops go because the caller adds its own: "Bad file. " becomes "Bad
// file".
std::string FirstLine(const std::string& text) {
  std::string line = text.substr(0, text.find('\n'));
  while (!line.empty() && (line.back() == ' ' || line.back() == '.')) line.pop_back();
  return line;
}

[[noreturn]] void Fail(const std::string& path, const std::string& what) {
  throw LandmarkModelError("The landmark model file \"" + FileNameOf(path) + "\" " + what);
}

FileStamp StampOf(const std::string& path) {
  struct stat target;
  struct stat link;
  // stat follows a symlink and lstat describes the link itself; for a plain file both give the
  // same values.
  if (stat(path.c_str(), &target) != 0 || lstat(path.c_str(), &link) != 0) {
    // Saved first, since building the message may overwrite errno.
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR)
      Fail(path, "was not found in " + Folder(path) + ".");
    Fail(path, "in " + Folder(path) + " cannot be read: " + std::strerror(error) + ".");
  }
  if (!S_ISREG(target.st_mode))
    Fail(path, "in " + Folder(path) + " is not a regular file.");
  FileStamp stamp;
  stamp.device = target.st_dev;
  stamp.inode = target.st_ino;
  stamp.size = target.st_size;
  stamp.modified = target.st_mtim;
  stamp.linkDevice = link.st_dev;
  stamp.linkInode = link.st_ino;
  stamp.linkModified = link.st_mtim;
  return stamp;
}

}  // namespace

const dlib::shape_predictor& LandmarkModel(const std::string& path) {
  std::lock_guard<std::mutex> lock(cacheMutex);
  FileStamp stamp;
  try {
    stamp = StampOf(path);
  } catch (...) {
    // Dropping the model here means a file that comes back with its old stamp is still read again.
    cache.predictor.reset();
    throw;
  }
  if (cache.predictor && cache.path == path && cache.stamp == stamp) return *cache.predictor;

  // Freed before the new model is read, so the two are not held together; if the load fails, the
  // cache stays empty and the next call tries again.
  cache.predictor.reset();
  auto predictor = std::make_unique<dlib::shape_predictor>();
  // Counted before the read, so failed loads count too.
  ++loads;
  try {
    dlib::deserialize(path) >> *predictor;
  } catch (const std::exception& e) {
    Fail(path, "in " + Folder(path) + " cannot be loaded: " + FirstLine(e.what()) + ".");
  }
  if (predictor->num_parts() == 0)
    Fail(path, "in " + Folder(path) + " holds no landmark parts.");
  // The stamp was taken before the read, so a file replaced during the load no longer matches at
  // the next call and is reloaded.
  cache.path = path;
  cache.stamp = stamp;
  cache.predictor = std::move(predictor);
  return *cache.predictor;
}

unsigned LandmarkModelLoads() {
  std::lock_guard<std::mutex> lock(cacheMutex);
  return loads;
}

namespace {

// The two preparing threads. Declared after the cache, so destroyed before
// it: a program that ends while they run waits for them instead of pulling
// the cache from under the load.
struct Preparation {
  std::mutex mutex;
  std::condition_variable done;
  bool started = false;
  int running = 0;
  // Says the attempt has ended; detector may still be null if building it threw.
  bool detectorBuilt = false;
  bool detectorTaken = false;
  std::unique_ptr<dlib::frontal_face_detector> detector;
  std::thread modelThread, detectorThread;

  // Joins without taking the mutex, because both threads need it to finish.
  ~Preparation() {
    if (modelThread.joinable()) modelThread.join();
    if (detectorThread.joinable()) detectorThread.join();
  }
  void Finished() {
    std::lock_guard<std::mutex> lock(mutex);
    --running;
    done.notify_all();
  }
};

Preparation preparation;

}  // namespace

void StartPreparingFaceSwap(const std::string& modelPath) {
  std::lock_guard<std::mutex> lock(preparation.mutex);
  if (preparation.started) return;
  preparation.started = true;
  // Set before either thread starts, so a quick one cannot count below zero.
  preparation.running = 2;
  preparation.modelThread = std::thread([modelPath] {
    try {
      LandmarkModel(modelPath);
    } catch (const std::exception&) {
      // The swap loads it again and reports why it cannot.
    }
    preparation.Finished();
  });
  preparation.detectorThread = std::thread([] {
    std::unique_ptr<dlib::frontal_face_detector> detector;
    try {
      detector = std::make_unique<dlib::frontal_face_detector>(dlib::get_frontal_face_detector());
    } catch (const std::exception&) {
      // The swap builds its own.
    }
    {
      // This lock must end before Finished, which takes the same non-recursive mutex.
      std::lock_guard<std::mutex> lock(preparation.mutex);
      preparation.detector = std::move(detector);
      preparation.detectorBuilt = true;
    }
    preparation.Finished();
  });
}

bool FaceSwapPreparing() {
  std::lock_guard<std::mutex> lock(preparation.mutex);
  return preparation.running > 0;
}

std::unique_ptr<dlib::frontal_face_detector> TakePreparedFaceDetector() {
  std::unique_lock<std::mutex> lock(preparation.mutex);
  if (!preparation.started || preparation.detectorTaken) return nullptr;
  // The wait releases the mutex so the builder can store its result; a wake-up from the model
  // thread only rechecks the flag.
  preparation.done.wait(lock, [] { return preparation.detectorBuilt; });
  preparation.detectorTaken = true;
  return std::move(preparation.detector);
}

}  // namespace face
