// orlena-fx on an animated WebP: the first frame, and one line on stderr
// saying that the others are not kept.
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "effect_table/effect_table.h"
#include "tests/cli/orlena_fx_fixture.h"
#include "tests/support/photo_fixtures.h"

// Builds a two-frame animation in memory, runs the tool on it, and compares the PNG with the same
// effect run directly on the first frame; stderr must match in full.
TEST_F(OrlenaFx, AnAnimatedWebpGivesItsFirstFrameAndSaysTheOthersAreNotKept) {
  cv::Mat first(30, 40, CV_8UC3), second(30, 40, CV_8UC3, cv::Scalar(0, 255, 0));
  // Random pixels cannot be mistaken for the second frame's plain green.
  cv::randu(first, 0, 256);
  const std::vector<uchar> webp = testing_support::AnimatedWebp({first, second});
  std::ofstream(Path("anim.webp"), std::ios::binary).write(reinterpret_cast<const char*>(webp.data()), webp.size());
  const ToolRun run = Tool({"dark", Path("anim.webp"), Path("out.png")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "orlena-fx: '" + Path("anim.webp") +
                         "' is an animated WebP: its first frame is kept, its other 1 is not\n");
  const cv::Mat dark = fx::FindEffect("dark")->run(first, {});
  // The exact match relies on the animation holding its frames without loss, as PNG does.
  EXPECT_EQ(cv::norm(cv::imread(Path("out.png")), dark, cv::NORM_INF), 0) << "the first frame, darker";
}
