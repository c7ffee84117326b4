#pragma once
// The groups of rows of the benchmark table. Each measures its operations
// and adds them, with their goals, to the table.
#include <string>
#include <utility>
#include <vector>

#include <opencv2/core.hpp>

#include "bench/table.h"

namespace bench {

std::string SizeText(cv::Size size);

// Skin smoothing, the thirteen filters, oil painting, the mosaic and one
// mosaic brush event on `photo`, each beside its plain form and peer.
void AddEffectRows(const cv::Mat& photo, Table& table);

// The bilateral filter alone, the fastest kernel and the AVX2 kernel each
// against the library's, on astronaut, baboon and mona of `dataDir`
// resized to `size`.
void AddBilateralPhotoRows(const std::string& dataDir, cv::Size size, Table& table);

// Undo and redo, and recording a step, with fifty steps kept.
void AddHistoryRows(const cv::Mat& photo, Table& table);

// The face swap of two 512 x 512 photos made from the test photos in
// dataDir: the first press of the process, then later presses.
void AddFaceSwapRows(const std::string& dataDir, const std::string& tempDir, Table& table);

// One camera timer tick, with frames from a video file in place of the
// camera; and "Skin only" live, with a portrait as the camera's picture.
void AddCameraRows(const std::string& videoPath, const std::string& portraitPath, cv::Size viewSize, Table& table);

// Open+fit and Save of a large JPEG made by scaling `fixture` up, without
// and with metadata (the colour profile of `dataDir`/mona.png), and of a
// HEIC of the same size.
void AddPhotoFileRows(const cv::Mat& fixture, cv::Size bigSize, cv::Size pictureArea, const std::string& dataDir,
                      const std::string& tempDir, Table& table);

// "Save" after each edit the window makes on a photo of `bigSize` fitted to
// `pictureArea`: the edit rendered at full size and written, against
// writing the photo as it is.
void AddFullSizeSaveRows(const cv::Mat& fixture, cv::Size bigSize, cv::Size pictureArea, const std::string& tempDir,
                         Table& table);

// The 100 % view's render of a `screen`-sized part in the middle of a
// photo of `bigSize` fitted to `pictureArea`, with the view's margin for
// panning, after each edit the window makes: goal 150 ms.
void AddZoomRegionRows(const cv::Mat& fixture, cv::Size bigSize, cv::Size pictureArea, cv::Size screen,
                       Table& table);

// Open, "Face Orlena" and a full-size Save of a JPEG of each size, in a
// fresh process each: the time and the peak memory above the start.
void AddSaveMemoryRows(const cv::Mat& fixture, const std::vector<cv::Size>& sizes, cv::Size pictureArea,
                       const std::string& tempDir, Table& table);
// The hidden mode behind them.
int SaveMemory(const std::string& path, cv::Size pictureArea);

// "Save" after the window's face swap of a donor of `donorSize` into a
// photo of `photoSize` fitted to `pictureArea` (astronaut and mona of
// dataDir enlarged, with grain): its time beside the swap carried over as
// before, and its memory in a fresh process.
void AddFaceSwapSaveRows(const std::string& dataDir, cv::Size photoSize, cv::Size donorSize, cv::Size pictureArea,
                         const std::string& tempDir, Table& table);
// The hidden mode behind the memory row.
int FaceSwapSaveMemory(const std::string& photoPath, const std::string& donorPath, cv::Size pictureArea);

// "Save" as HEIC and as AVIF of a 4000 x 3000 picture made from each of two
// test photos in dataDir, against heif-enc at its defaults.
void AddHeifSaveRows(const std::string& dataDir, const std::string& tempDir, Table& table);

// `orlena-fx smooth` and `cartoon` as fresh processes on a 3000 x 2000 BMP
// made from `fixture`, against `peerProgram` (bench/opencv_peer.cpp), each
// net of its run that only reads and writes the photo.
void AddFreshProcessRows(const cv::Mat& fixture, const std::string& orlenaFx, const std::string& peerProgram,
                         const std::string& tempDir, Table& table);

// Peak memory and time of `orlena-fx` on a 12000 x 9000 JPEG made from
// `fixture`, for every effect, and with more than one worker the peak of
// the same run on one core; the face swap takes its face from `donor`.
void AddMemoryRows(const cv::Mat& fixture, const std::string& donor, const std::string& orlenaFx, const std::string& tempDir,
                   Table& table);

// `orlena-fx dark` and `nostalgic` streamed from a 12000 x 9000 JPEG made
// from `fixture` to a JPEG, against `vips copy` writing the same JPEG: time
// and peak memory; and the whole-photo way of each beside them, the peer
// where vips is missing.
void AddStreamRows(const cv::Mat& fixture, const std::string& orlenaFx, const std::string& tempDir, Table& table);

// `orlena-fx faceswap` on a 12000 x 8800 JPEG made from `fixture`, with the
// face of `donor`: its time against `orlena-fx smooth` on the same photo,
// and its peak memory.
void AddBigFaceSwapRows(const cv::Mat& fixture, const std::string& donor, const std::string& orlenaFx,
                        const std::string& tempDir, Table& table);

// The hidden mode behind the prepared first press: prepares the model and the
// detector, waits for them, presses once and prints the press's and the
// preparation's milliseconds.
int PreparedFirstPress(const std::string& targetPath, const std::string& donorPath);

// Whole processes: orlena-fx against ImageMagick's convert, start-up alone
// and then on each photo file (its size, e.g. "1536x806", and its path).
void AddCommandLineRows(const std::string& orlenaFx, const std::string& convert,
                        const std::vector<std::pair<std::string, std::string>>& photoFiles,
                        const std::string& tempDir, Table& table);

}  // namespace bench
