/*
 * Builds paths below the test data folder, reads photos from there, compares images and writes raw
 * files for the face tests.
 */
#pragma once
// Shared fixtures of the face tests: photos, the model and scratch folders.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "tests/support/scratch_folder.h"

namespace face_test {

inline std::string DataPath(const std::string& name) {
  return std::string(ORLENA_TEST_DATA) + "/" + name;
}

inline std::string ModelPath() { return ORLENA_MODEL_PATH; }

inline cv::Mat ReadPhoto(const std::string& name) {
  cv::Mat image = cv::imread(DataPath(name), cv::IMREAD_COLOR);
  // Does not stop the test: a missing photo is reported by name and the empty image still goes
  // back to the caller.
  EXPECT_FALSE(image.empty()) << name;
  return image;
}

inline bool SameBytes(const cv::Mat& a, const cv::Mat& b) {
  if (a.size() != b.size() || a.type() != b.type()) return false;
  // norm needs equal sizes and types, hence the check above.
  return a.empty() || cv::norm(a, b, cv::NORM_INF) == 0;
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

using testing_support::ScratchFolder;

}  // namespace face_test
