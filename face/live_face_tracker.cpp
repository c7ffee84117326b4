#include "face/live_face_tracker.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "face/landmark_model.h"
#include "face/landmarks.h"

namespace face {
namespace {

cv::Point2d Centre(const std::vector<cv::Point2f>& points) {
  cv::Point2d sum(0, 0);
  for (const cv::Point2f& p : points) sum += cv::Point2d(p.x, p.y);
  return sum / static_cast<double>(points.size());
}

double Spread(const std::vector<cv::Point2f>& points, cv::Point2d centre) {
  double sum = 0;
  for (const cv::Point2f& p : points) sum += cv::norm(cv::Point2d(p.x, p.y) - centre);
  return std::max(1.0, sum / static_cast<double>(points.size()));
}

}  // namespace

LiveFaceTracker::LiveFaceTracker(std::string modelPath, int detectEvery, int detectionWidth)
    : m_modelPath(std::move(modelPath)),
      m_detectEvery(std::max(1, detectEvery)),
      m_detectionWidth(std::max(64, detectionWidth)),
      m_detector(dlib::get_frontal_face_detector()) {}

LiveFaceTracker::~LiveFaceTracker() {
  if (m_search.valid()) m_search.wait();
}

void LiveFaceTracker::StartSearch(const cv::Mat& bgr) {
  const double scale = std::min(1.0, static_cast<double>(m_detectionWidth) / bgr.cols);
  cv::Mat small;
  if (scale < 1.0) {
    cv::resize(bgr, small, cv::Size(), scale, scale, cv::INTER_AREA);
  } else {
    small = bgr.clone();  // the frame's buffer is the camera's to reuse
  }
  m_search = std::async(std::launch::async, [this, small, scale, gate = m_gate] {
    Search s;
    try {
      s.model = &LandmarkModel(m_modelPath);
      dlib::array2d<unsigned char> gray;
      GraySearchImage(small, gray);
      // Only this task uses the detector while it runs.
      for (const dlib::rectangle& r : m_detector(gray))
        s.faces.push_back(dlib::rectangle(std::lround(r.left() / scale), std::lround(r.top() / scale),
                                          std::lround((r.right() + 1) / scale) - 1,
                                          std::lround((r.bottom() + 1) / scale) - 1));
    } catch (...) {
      s.failure = std::current_exception();
    }
    if (gate) gate();
    return s;
  });
  m_framesSinceSearch = 0;
  m_searched = true;
  m_followedAtSearch = m_hasFace;
  if (m_hasFace) m_centreAtSearch = dlib::center(m_box);
}

void LiveFaceTracker::TakeSearch() {
  if (!m_search.valid() || m_search.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
  Search s = m_search.get();
  if (s.failure) {
    m_hasFace = false;
    std::rethrow_exception(s.failure);
  }
  m_model = s.model;
  // The face found is where it was in the frame searched; one followed all
  // along has moved on since, by as much as it was followed.
  dlib::dpoint movedSince(0, 0);
  if (m_followedAtSearch && m_hasFace) movedSince = dlib::center(m_box) - m_centreAtSearch;
  // A face the detector no longer sees is gone: following it would follow
  // whatever came into its place.
  m_hasFace = !s.faces.empty();
  if (m_hasFace) {
    m_box = dlib::translate_rect(dlib::drectangle(s.faces.front()), movedSince);
    m_boxAnchored = false;
  }
}

void LiveFaceTracker::Follow(const std::vector<cv::Point2f>& points) {
  const cv::Point2d centre = Centre(points);
  const double spread = Spread(points, centre);
  if (!m_boxAnchored) {
    const dlib::dpoint middle = dlib::center(m_box);
    m_boxOffset = (cv::Point2d(middle.x(), middle.y()) - centre) / spread;
    m_boxWidth = m_box.width() / spread;
    m_boxHeight = m_box.height() / spread;
    m_boxAnchored = true;
  }
  const cv::Point2d middle = centre + m_boxOffset * spread;
  const double w = m_boxWidth * spread, h = m_boxHeight * spread;
  m_box = dlib::drectangle(middle.x - w / 2, middle.y - h / 2, middle.x + w / 2, middle.y + h / 2);
}

std::vector<cv::Point2f> LiveFaceTracker::Track(const cv::Mat& bgr) {
  TakeSearch();
  // With or without a face the search waits its turn: searching every
  // frame for a face that is not there would keep a processor busy.
  ++m_framesSinceSearch;
  if (!m_search.valid() && (!m_searched || m_framesSinceSearch >= m_detectEvery)) StartSearch(bgr);
  if (!m_hasFace || !m_model) return {};

  // The model reads only pixels near the face: a grey copy of the box with
  // half its size around it.
  const dlib::rectangle box = m_box;
  const cv::Rect face(static_cast<int>(box.left()), static_cast<int>(box.top()), static_cast<int>(box.width()),
                      static_cast<int>(box.height()));
  const cv::Rect around =
      cv::Rect(face.x - face.width / 2, face.y - face.height / 2, 2 * face.width, 2 * face.height) &
      cv::Rect(cv::Point(), bgr.size());
  if (around.width < 8 || around.height < 8) {
    m_hasFace = false;  // moved off the picture
    return {};
  }
  dlib::array2d<unsigned char> gray;
  GraySearchImage(bgr(around), gray);
  const dlib::full_object_detection shape =
      (*m_model)(gray, dlib::translate_rect(box, dlib::point(-around.x, -around.y)));
  std::vector<cv::Point2f> points;
  points.reserve(shape.num_parts());
  for (unsigned long i = 0; i < shape.num_parts(); ++i)
    points.emplace_back(static_cast<float>(shape.part(i).x() + around.x), static_cast<float>(shape.part(i).y() + around.y));
  Follow(points);
  return points;
}

}  // namespace face
