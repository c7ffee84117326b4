// The model and the detector made in the background before the first swap.
// Each test runs in a process of its own (gtest_discover_tests), so nothing
// is loaded before it starts.
#include <sstream>

#include "face/face_swap.h"
#include "face/landmark_model.h"
#include "face_test_support.h"

namespace {

using face_test::DataPath;
using face_test::ModelPath;
using face_test::ReadPhoto;
using face_test::SameBytes;

TEST(FaceSwapPreparation, ASwapRightAfterTheStartWaitsAndMatchesALaterOne) {
  const cv::Mat working = ReadPhoto("astronaut.png");
  ASSERT_EQ(face::LandmarkModelLoads(), 0u);
  face::StartPreparingFaceSwap(ModelPath());
  face::StartPreparingFaceSwap(ModelPath());  // only the first call starts anything

  std::ostringstream out;
  const face::FaceSwapOutcome first = face::SwapFaceFromFile(working, DataPath("mona.png"), ModelPath(), out);
  ASSERT_EQ(first.kind, face::FaceSwapOutcome::Swapped) << first.message;
  EXPECT_EQ(face::TakePreparedFaceDetector(), nullptr) << "the swap did not take the prepared detector";

  const face::FaceSwapOutcome later = face::SwapFaceFromFile(working, DataPath("mona.png"), ModelPath(), out);
  ASSERT_EQ(later.kind, face::FaceSwapOutcome::Swapped) << later.message;
  EXPECT_TRUE(SameBytes(first.image, later.image));
  EXPECT_EQ(face::LandmarkModelLoads(), 1u) << "the swap and the background both read the model";
}

TEST(FaceSwapPreparation, AMissingModelIsReportedByTheSwap) {
  const std::string missing = DataPath("no-such-folder/shape_predictor_68_face_landmarks.dat");
  face::StartPreparingFaceSwap(missing);
  std::ostringstream out;
  const face::FaceSwapOutcome outcome =
      face::SwapFaceFromFile(ReadPhoto("astronaut.png"), DataPath("mona.png"), missing, out);
  EXPECT_EQ(outcome.kind, face::FaceSwapOutcome::Failed);
  EXPECT_NE(outcome.message.find("was not found in"), std::string::npos) << outcome.message;
}

TEST(FaceSwapPreparation, NothingStartedGivesNoDetector) {
  EXPECT_EQ(face::TakePreparedFaceDetector(), nullptr);
  EXPECT_FALSE(face::FaceSwapPreparing());
}

}  // namespace
