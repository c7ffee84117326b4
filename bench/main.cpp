// orlena-bench: every benchmark of the program in one run, printed as one
// table. bench/run builds it in Release and runs it; see BENCHMARKS.md.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <QtGlobal>

#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/core/utils/logger.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "bench/rows.h"
#include "bench/threads.h"
#include "imageio/image_io.h"

namespace {

// About the picture area of a maximised main window on a 1920x1080 screen.
const cv::Size kPictureArea(1536, 806);
// 24 megapixels, for the "files" and "zoom" groups. The 12-megapixel size below serves "fullsize"
// and "faceswapsave".
const cv::Size kCameraPhoto(6000, 4000);
const cv::Size kTwelveMegapixels(4000, 3000);

// A group's name stands in three places that must agree: this text, the default list in main, and
// the test that runs its rows. A name that matches no test is accepted and simply runs nothing.
const char* const kUsage =
    "Usage: orlena-bench [--data DIR] [--orlena-fx PATH] [--convert PATH] [--only GROUP,...] [--threads N,...]\n"
    "Groups: effects, bilateral, history, face, camera, files, fullsize, zoom, faceswapsave, heif, cli, fresh,\n"
    "  memory, bigswap, stream (all by default).\n"
    "--threads: the worker counts to run the groups at, one after another, e.g. 1,2,all (default: all cores);\n"
    "  each sets OpenCV's pool, which the effects split their work by, and the cores the processes\n"
    "  the rows start may use. With a count given, each row's operation names its count.\n";

// Gives the value from the first line that begins with `key`, for both "key : value" and
// KEY="value" files: PRETTY_NAME="Some OS 1" gives Some OS 1. A file that cannot be opened yields
// no lines and so ends in "unknown", as a missing key does.
std::string FirstLineWith(const std::string& path, const std::string& key) {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(key, 0) == 0) {
      // Cuts after the first ':' or '=', so later ones stay in the value. With neither, npos + 1
      // wraps to 0 and the whole line is kept.
      std::string value = line.substr(line.find_first_of(":=") + 1);
      value.erase(0, value.find_first_not_of(" \t\""));
      while (!value.empty() && (value.back() == '"' || value.back() == ' ')) value.pop_back();
      return value;
    }
  }
  return "unknown";
}

// Splits at commas without trimming, so "face, cli" holds " cli", which matches no group.
// Duplicates collapse, and an empty list gives an empty set, with which no rows run.
std::set<std::string> Groups(const std::string& list) {
  std::set<std::string> groups;
  std::stringstream in(list);
  for (std::string g; std::getline(in, g, ',');) groups.insert(g);
  return groups;
}

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  // The three hidden modes are what the rows start in fresh processes. They come before the option
  // loop, which would reject them with the usage text, and before the printing below, because the
  // parent reads the numbers they print from their output.
  if (argc == 4 && std::string(argv[1]) == "--prepared-first-press")
    return bench::PreparedFirstPress(argv[2], argv[3]);
  if (argc == 6 && std::string(argv[1]) == "--face-swap-save-memory")
    return bench::FaceSwapSaveMemory(argv[2], argv[3], cv::Size(std::atoi(argv[4]), std::atoi(argv[5])));
  if (argc == 5 && std::string(argv[1]) == "--save-memory")
    return bench::SaveMemory(argv[2], cv::Size(std::atoi(argv[3]), std::atoi(argv[4])));
  std::string dataDir = ORLENA_BENCH_DATA;
  std::string orlenaFx = (fs::absolute(argv[0]).parent_path() / "orlena-fx").string();
  std::string convert = "/usr/bin/convert";
  std::set<std::string> only = Groups("effects,bilateral,history,face,camera,files,fullsize,zoom,faceswapsave,heif,cli,fresh,memory,bigswap,stream");
  // Stays empty unless --threads is given; the code below takes empty to mean one run with the
  // pool left alone.
  std::vector<int> threadCounts;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // An option given last, without its value, fails its test and falls through to the usage text,
    // as does a --threads list that parses to nothing.
    const bool hasValue = i + 1 < argc;
    if (a == "--data" && hasValue) dataDir = argv[++i];
    else if (a == "--orlena-fx" && hasValue) orlenaFx = argv[++i];
    else if (a == "--convert" && hasValue) convert = argv[++i];
    else if (a == "--only" && hasValue) only = Groups(argv[++i]);
    else if (a == "--threads" && hasValue && !(threadCounts = bench::ParseThreadCounts(argv[++i])).empty()) continue;
    else {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  // The views are real OpenCV windows, drawn off screen so that a run looks
  // the same with or without a display.
  // Their platform's remarks and OpenCV's warnings would only clutter the table.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_ERROR);

  const cv::Mat fixture = ReadPhoto(dataDir + "/astronaut.png", nullptr);
  if (fixture.empty()) {
    std::fprintf(stderr, "cannot read %s/astronaut.png (give the folder with --data)\n", dataDir.c_str());
    return 2;
  }
  cv::Mat photo;
  cv::resize(fixture, photo, kPictureArea, 0, 0, cv::INTER_LINEAR);

  // A writable array, not a pointer to a literal: mkdtemp replaces the X's in place with the name
  // it made.
  char pattern[] = "/tmp/orlena-bench-XXXXXX";
  if (!mkdtemp(pattern)) {
    std::perror("mkdtemp");
    return 2;
  }
  const std::string tempDir = pattern;
  const std::string photoFile = tempDir + "/photo.jpg";
  cv::imwrite(photoFile, photo);
  // A thumbnail-sized photo, where start-up is nearly all of the time.
  const std::string tinyFile = tempDir + "/tiny.jpg";
  cv::Mat tiny;
  cv::resize(fixture, tiny, cv::Size(96, 64), 0, 0, cv::INTER_AREA);
  cv::imwrite(tinyFile, tiny);

  std::string counts;
  // Without --threads the heading names the pool's present size; with counts 1 and 2 it reads "1,
  // 2".
  for (int n : threadCounts.empty() ? std::vector<int>{cv::getNumThreads()} : threadCounts)
    counts += (counts.empty() ? "" : ", ") + std::to_string(n);
  std::printf("Machine: %u logical CPUs (%d for this process), %s, %s; OpenCV %s with %s threads.\n",
              std::thread::hardware_concurrency(), bench::AllCores(), FirstLineWith("/proc/cpuinfo", "model name").c_str(),
              FirstLineWith("/etc/os-release", "PRETTY_NAME").c_str(), CV_VERSION, counts.c_str());
  std::printf("Times in ms, median of several runs; a ratio above 1.00x means ours is faster.\n\n");
  // The table comes only at the very end, so the heading is pushed out now to show during a long
  // run even when stdout is a pipe or a file.
  std::fflush(stdout);

  bench::Table table;
  // Without --threads the rows run once, with the pool as the library made it.
  for (int n : threadCounts.empty() ? std::vector<int>{0} : threadCounts) {
    // 0 is the placeholder for "no count given": neither the pool nor the row names are touched. A
    // count of 2 adds ", 2 threads" to the names.
    if (n > 0) {
      bench::UseThreads(n);
      table.LabelRows(", " + std::to_string(n) + (n == 1 ? " thread" : " threads"));
    }
    // Groups run in the order written here, whatever order --only gave, and all of them repeat for
    // each thread count.
    if (only.count("effects")) bench::AddEffectRows(photo, table);
    if (only.count("bilateral")) bench::AddBilateralPhotoRows(dataDir, kPictureArea, table);
    if (only.count("history")) bench::AddHistoryRows(photo, table);
    if (only.count("face")) bench::AddFaceSwapRows(dataDir, tempDir, table);
    if (only.count("camera")) bench::AddCameraRows(dataDir + "/tree.avi", dataDir + "/mona.png", kPictureArea, table);
    if (only.count("files")) bench::AddPhotoFileRows(fixture, kCameraPhoto, kPictureArea, dataDir, tempDir, table);
    if (only.count("fullsize")) {
      bench::AddFullSizeSaveRows(fixture, kTwelveMegapixels, kPictureArea, tempDir, table);
      // The second size is 108 megapixels, nine times the first; the rows' memory goal is a
      // multiple of the photo, so it applies to both.
      bench::AddSaveMemoryRows(fixture, {kTwelveMegapixels, cv::Size(12000, 9000)}, kPictureArea, tempDir, table);
    }
    if (only.count("zoom")) bench::AddZoomRegionRows(fixture, kCameraPhoto, kPictureArea, cv::Size(1920, 1080), table);
    if (only.count("faceswapsave"))
      bench::AddFaceSwapSaveRows(dataDir, kTwelveMegapixels, cv::Size(3000, 4000), kPictureArea, tempDir, table);
    if (only.count("heif")) bench::AddHeifSaveRows(dataDir, tempDir, table);
    // The size labels are plain text: they must be changed by hand along with kPictureArea or the
    // tiny photo's size.
    if (only.count("cli")) bench::AddCommandLineRows(orlenaFx, convert, {{"1536x806", photoFile}, {"96x64", tinyFile}}, tempDir, table);
    // The OpenCV peer is looked for beside orlena-fx, so --orlena-fx moves both.
    if (only.count("fresh"))
      bench::AddFreshProcessRows(fixture, orlenaFx, (fs::path(orlenaFx).parent_path() / "orlena-bench-opencv-peer").string(),
                                 tempDir, table);
    if (only.count("memory")) bench::AddMemoryRows(fixture, dataDir + "/mona.png", orlenaFx, tempDir, table);
    if (only.count("bigswap")) bench::AddBigFaceSwapRows(fixture, dataDir + "/mona.png", orlenaFx, tempDir, table);
    if (only.count("stream")) bench::AddStreamRows(fixture, orlenaFx, tempDir, table);
  }
  table.Print(stdout);
  std::printf("\nGoals missed: %d\n", table.Missed());

  fs::remove_all(tempDir);
  // Missed goals do not change the exit status; a caller has to read the count printed above.
  // Status 2 marks bad arguments or a failed set-up.
  return 0;
}
