// orlena-fx keeps a photo's depth, grey and transparency: byte for byte
// where the effect changes no pixel, the alpha unchanged beside an effect's
// colour, 16 bits carried through an edit, and no colour hidden under
// transparent pixels in a format without alpha.
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "effect_table/effect_table.h"
#include "tests/cli/orlena_fx_fixture.h"
#include "tests/support/shell_command.h"

namespace {

bool Same(const cv::Mat& a, const cv::Mat& b) {
  return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

cv::Mat Alpha(const cv::Mat& image) {
  cv::Mat alpha;
  cv::extractChannel(image, alpha, image.channels() - 1);
  return alpha;
}

// One 8-bit colour everywhere, which the mosaic leaves as it is, with the
// detail of the samples below it: any loss of depth or alpha shows. (A 16-bit
// TIFF's colour is scaled, not cut, to 8 bits, so its detail shows above:
// tests/imageio compares those samples.)
cv::Mat FlatColourWithDetail(int type) {
  cv::Mat image(40, 60, type);
  cv::randu(image, 0, 256);  // the low byte of 16-bit samples, or the alpha
  const int colours = CV_MAT_CN(type) >= 3 ? 3 : 1;
  for (int y = 0; y < image.rows; ++y)
    for (int x = 0; x < image.cols; ++x)
      for (int c = 0; c < colours; ++c) {
        if (CV_MAT_DEPTH(type) == CV_16U) {
          ushort& v = image.ptr<ushort>(y)[x * image.channels() + c];
          v = static_cast<ushort>((120 + 40 * c) << 8 | (v & 0xFF));
        } else {
          image.ptr<uchar>(y)[x * image.channels() + c] = static_cast<uchar>(120 + 40 * c);
        }
      }
  return image;
}

cv::Mat Noise(int type) {
  cv::Mat image(40, 60, type);
  cv::randu(image, 0, CV_MAT_DEPTH(type) == CV_16U ? 65536 : 256);
  return image;
}

struct KeptCase {
  const char* what;
  const char* file;
  int type;
};

void PrintTo(const KeptCase& c, std::ostream* os) { *os << c.what; }

const KeptCase kNothingChanged[] = {
    {"RgbaPng", "in.png", CV_8UC4},   {"Colour16Png", "in.png", CV_16UC3}, {"Rgba16Png", "in.png", CV_16UC4},
    {"GreyPng", "in.png", CV_8UC1},   {"Grey16Png", "in.png", CV_16UC1},   {"RgbaTiff", "in.tif", CV_8UC4},
};

class NothingChanged : public OrlenaFx, public ::testing::WithParamInterface<KeptCase> {};

}  // namespace

TEST_P(NothingChanged, TheSamplesComeBackAsTheyWere) {
  const KeptCase& c = GetParam();
  const cv::Mat photo = FlatColourWithDetail(c.type);
  ASSERT_TRUE(cv::imwrite(Path(c.file), photo));
  const std::string out = std::string("out") + std::string(c.file).substr(2);
  const ToolRun run = Tool({"mosaic", Path(c.file), Path(out)});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(Same(cv::imread(Path(out), cv::IMREAD_UNCHANGED), photo));
}

INSTANTIATE_TEST_SUITE_P(, NothingChanged, ::testing::ValuesIn(kNothingChanged),
                         [](const auto& info) { return std::string(info.param.what); });

// "Dark" runs on the colour; the alpha is carried beside it into every
// format that holds one.
TEST_F(OrlenaFx, AnEffectKeepsTheAlphaInEveryFormatThatHoldsIt) {
  cv::Mat photo = Noise(CV_8UC4);
  ASSERT_TRUE(cv::imwrite(Path("in.png"), photo));
  cv::Mat colour;
  cv::cvtColor(photo, colour, cv::COLOR_BGRA2BGR);
  const cv::Mat dark = fx::FindEffect("dark")->run(colour, {});
  for (const char* out : {"out.png", "out.tif", "out.webp"}) {
    const ToolRun run = Tool({"dark", Path("in.png"), Path(out)});
    ASSERT_EQ(run.status, 0) << run.err;
    const cv::Mat written = cv::imread(Path(out), cv::IMREAD_UNCHANGED);
    ASSERT_EQ(written.type(), CV_8UC4) << out;
    EXPECT_TRUE(Same(Alpha(written), Alpha(photo))) << out;
    if (std::string(out) != "out.webp") {  // WebP's colour is lossy
      cv::Mat writtenColour;
      cv::cvtColor(written, writtenColour, cv::COLOR_BGRA2BGR);
      EXPECT_TRUE(Same(writtenColour, dark)) << out;
    }
  }
}

// A 16-bit photo stays 16-bit after an effect: each sample moved by the
// effect's change of its 8-bit colour, within one 8-bit step of the
// effect's result; a format of 8 bits gets that result.
TEST_F(OrlenaFx, An16BitPhotoKeeps16BitsThroughAnEffect) {
  const cv::Mat photo = Noise(CV_16UC3);
  ASSERT_TRUE(cv::imwrite(Path("in.png"), photo));
  ASSERT_EQ(Tool({"dark", Path("in.png"), Path("out.png")}).status, 0);
  const cv::Mat written = cv::imread(Path("out.png"), cv::IMREAD_UNCHANGED);
  ASSERT_EQ(written.type(), CV_16UC3);
  const cv::Mat dark = fx::FindEffect("dark")->run(cv::imread(Path("in.png")), {});
  cv::Mat dark16;
  dark.convertTo(dark16, CV_16U, 257);
  EXPECT_LE(cv::norm(written, dark16, cv::NORM_INF), 257);
  EXPECT_FALSE(Same(written, dark16)) << "the 16 bits are the photo's, not the 8-bit result widened";

  ASSERT_EQ(Tool({"dark", Path("in.png"), Path("out.webp")}).status, 0);
  EXPECT_EQ(cv::imread(Path("out.webp"), cv::IMREAD_UNCHANGED).type(), CV_8UC3);
}

// JPEG holds no alpha: the photo comes out as it looks, transparent pixels
// white, never the colour they hid.
TEST_F(OrlenaFx, TransparentPixelsComeOutWhiteWhereNoAlphaIsHeld) {
  cv::Mat photo(40, 60, CV_8UC4, cv::Scalar(0, 0, 255, 0));
  photo(cv::Rect(0, 0, 20, 40)).setTo(cv::Scalar(255, 0, 0, 255));
  ASSERT_TRUE(cv::imwrite(Path("in.png"), photo));
  for (const char* out : {"out.jpg", "out.bmp"}) {
    ASSERT_EQ(Tool({"mosaic", Path("in.png"), Path(out)}).status, 0);
    const cv::Mat written = cv::imread(Path(out), cv::IMREAD_UNCHANGED);
    ASSERT_EQ(written.type(), CV_8UC3) << out;
    const cv::Vec3b hidden = written.at<cv::Vec3b>(20, 45), shown = written.at<cv::Vec3b>(20, 5);
    EXPECT_GE(hidden[0], 250) << out;
    EXPECT_GE(hidden[1], 250) << out;
    EXPECT_GE(shown[0], 250) << out;
    EXPECT_LE(shown[2], 5) << out;
  }
}

// HEIC and AVIF hold the alpha in an image of its own; libheif's own
// converter finds it there, as it was within the encoder's loss, and so
// does reading the file again.
TEST_F(OrlenaFx, HeicAndAvifKeepTheAlpha) {
  cv::Mat photo(64, 96, CV_8UC4, cv::Scalar(40, 140, 220, 0));
  for (int y = 0; y < photo.rows; ++y)
    for (int x = 0; x < photo.cols; ++x) photo.at<cv::Vec4b>(y, x)[3] = static_cast<uchar>(x < 48 ? 255 : y * 4);
  ASSERT_TRUE(cv::imwrite(Path("in.png"), photo));
  for (const char* out : {"out.heic", "out.avif"}) {
    const ToolRun run = Tool({"dark", Path("in.png"), Path(out)});
    ASSERT_EQ(run.status, 0) << run.err;
    testing_support::RunCommand("heif-convert " + testing_support::Quoted(Path(out)) + " " +
                                    testing_support::Quoted(Path("back.png")) + " >/dev/null 2>&1",
                                true);
    const cv::Mat back = cv::imread(Path("back.png"), cv::IMREAD_UNCHANGED);
    ASSERT_EQ(back.type(), CV_8UC4) << out;
    cv::Mat difference;
    cv::absdiff(Alpha(back), Alpha(photo), difference);
    EXPECT_LT(cv::mean(difference)[0], 3) << out;

    // Read back, its alpha goes on as it is.
    ASSERT_EQ(Tool({"mosaic", Path(out), Path("again.png")}).status, 0);
    const cv::Mat again = cv::imread(Path("again.png"), cv::IMREAD_UNCHANGED);
    ASSERT_EQ(again.type(), CV_8UC4) << out;
    EXPECT_EQ(cv::norm(Alpha(again), Alpha(back), cv::NORM_INF), 0) << out;
  }
}
