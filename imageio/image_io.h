#pragma once
// Reading photos and writing images without ever leaving a half-written
// file behind.
#include <opencv2/core.hpp>
#include <string>

// The photo at `path` as 8-bit BGR (CV_8UC3), as "Open" reads it; empty,
// with the reason in `error`, when it cannot be read or decoded.
cv::Mat ReadPhoto(const std::string& path, std::string* error);

// Encodes `image` in the format the extension of `path` names, then
// replaces the file in one step (a temporary file in the same folder,
// flushed, then renamed over it). On failure the file at `path` is as it
// was, nothing is left behind, and `error` says why.
bool WriteImageAtomically(const std::string& path, const cv::Mat& image, std::string* error);
