#pragma once
// A face followed from one live picture to the next: the face detector is
// too slow for every frame of a camera, the landmark model is not.
#include <chrono>
#include <exception>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include <dlib/image_processing/frontal_face_detector.h>
#include <dlib/image_processing/shape_predictor.h>
#include <opencv2/core.hpp>

namespace face {

class LiveFaceTracker {
 public:
  // The detector looks for the face on the first frame and then every
  // `detectEvery` frames, on a copy of the frame no wider than
  // `detectionWidth`, in the background; in between, the landmarks of each
  // frame are fitted where the face was last seen. The model at
  // `modelPath` is loaded in the background too.
  explicit LiveFaceTracker(std::string modelPath, int detectEvery = 5, int detectionWidth = 640);
  ~LiveFaceTracker();  // waits for a search under way
  LiveFaceTracker(const LiveFaceTracker&) = delete;
  LiveFaceTracker& operator=(const LiveFaceTracker&) = delete;

  // The landmarks of the face in this 8-bit BGR frame, in its pixels and the
  // model's part order; empty until a search has found a face, and again
  // once one finds none. Throws LandmarkModelError (once for each failed
  // load) when the model cannot be loaded.
  std::vector<cv::Point2f> Track(const cv::Mat& bgr);

  // For tests: each search calls `gate` in the background before it ends,
  // so a test can hold one while frames go by, as a busy machine does.
  void SetSearchGate(std::function<void()> gate) { m_gate = std::move(gate); }
  // A search was started and has not ended yet.
  bool Searching() const {
    return m_search.valid() && m_search.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
  }

 private:
  struct Search {
    const dlib::shape_predictor* model = nullptr;
    std::vector<dlib::rectangle> faces;  // in the frame's pixels
    std::exception_ptr failure;
  };
  void StartSearch(const cv::Mat& bgr);
  void TakeSearch();
  // The face's box for the next frame, from the landmarks just fitted.
  void Follow(const std::vector<cv::Point2f>& points);

  std::string m_modelPath;
  int m_detectEvery, m_detectionWidth;
  dlib::frontal_face_detector m_detector;
  std::future<Search> m_search;
  std::function<void()> m_gate;
  const dlib::shape_predictor* m_model = nullptr;
  int m_framesSinceSearch = 0;
  bool m_searched = false;
  bool m_hasFace = false;
  dlib::drectangle m_box;  // where the model fits the face in the next frame
  // Where the face followed was when the running search took its frame: a
  // search finishes frames later, and its face has moved as far since.
  bool m_followedAtSearch = false;
  dlib::dpoint m_centreAtSearch;
  // The box as the detector placed it, relative to the landmarks' centre
  // and spread: moved and scaled with them from frame to frame.
  cv::Point2d m_boxOffset;
  double m_boxWidth = 0, m_boxHeight = 0;
  bool m_boxAnchored = false;
};

}  // namespace face
