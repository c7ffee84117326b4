// The live chain on its own, with cameras and sinks of the test's own: what
// each stage gets, that no stage waits for another, and that a camera
// which stops answering costs nothing but its own thread.
#include "camera/live_chain.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "camera/picture_fit.h"
#include "effect_table/effect_table.h"
#include "imageio/image_io.h"
#include "tests/camera/hand_fed_source.h"
#include "tests/support/modal.h"

using testing_support::WaitUntil;

namespace {

// Keeps the value of each picture it gets (all its pixels have one); while
// held, its Put waits for the test, as a slow sink takes its time.
class KeepingSink : public FrameSink {
 public:
  void Put(const LiveFrame& frame) override {
    std::unique_lock<std::mutex> lock(m_mutex);
    ++m_entered;
    m_change.notify_all();
    m_change.wait(lock, [&] { return !m_held; });
    m_values.push_back(frame.picture.at<cv::Vec3b>(0, 0)[0]);
    m_last = frame.picture;
    m_lastFps = frame.sourceFps;
  }
  void Hold(bool held) {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_held = held;
    }
    m_change.notify_all();
  }
  int Entered() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_entered;
  }
  std::vector<int> Values() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_values;
  }
  cv::Mat Last() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_last;
  }
  double LastFps() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastFps;
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_change;
  bool m_held = false;
  int m_entered = 0;
  std::vector<int> m_values;
  cv::Mat m_last;
  double m_lastFps = -1;
};

cv::Mat Plain(int value) { return cv::Mat(240, 320, CV_8UC3, cv::Scalar::all(value)); }

int FilterItem(const std::string& name) {
  const auto& filters = fx::FilterListEffects();
  for (std::size_t i = 0; i < filters.size(); ++i)
    if (filters[i]->listItem == name) return static_cast<int>(i) + 1;
  return -1;
}

struct Chain {
  std::shared_ptr<HandFeed> feed = std::make_shared<HandFeed>();
  LiveChain chain;
  Chain() { chain.Open(std::make_unique<HandFedSource>(feed)); }
  // Whatever a test left blocked, the camera goes once the chain is gone.
  ~Chain() { feed->Release(); }
};

}  // namespace

// The sinks get the camera's picture at its own size with smoothing and the
// filter on it, byte for byte; the window gets the same scaled to the
// picture area, with the size the effects ran at.
TEST(LiveChain, SinksGetTheCamerasSizeAndOnlyTheDisplayIsScaled) {
  cv::Mat photo;
  cv::resize(ReadPhoto(std::string(ORLENA_TEST_DATA) + "/astronaut.png", nullptr), photo, {320, 240});
  ASSERT_FALSE(photo.empty());
  const LiveEffects effects{true, FilterItem("Relief")};
  ASSERT_GT(effects.filter, 0);
  const cv::Mat expected = effects.Apply(photo);

  Chain c;
  auto sink = std::make_shared<KeepingSink>();
  c.chain.AddSink(sink);
  c.chain.SetEffects(effects);
  c.chain.SetDisplaySize({160, 120});
  c.feed->Give(photo);
  ASSERT_TRUE(WaitUntil([&] { return !sink->Values().empty(); }, 30000));
  EXPECT_EQ(sink->Last().size(), photo.size());
  EXPECT_EQ(cv::norm(sink->Last(), expected, cv::NORM_INF), 0);

  LiveChain::Shown shown;
  ASSERT_TRUE(WaitUntil([&] { return c.chain.TakeShown(&shown); }, 30000));
  EXPECT_EQ(shown.liveSize, photo.size());
  EXPECT_EQ(cv::norm(shown.picture, ScaleForView(expected, {160, 120}), cv::NORM_INF), 0);
  EXPECT_FALSE(c.chain.TakeShown(&shown)) << "the window got the same picture twice";

  cv::Mat captured;
  EXPECT_TRUE(c.chain.LatestCaptured(&captured));
  EXPECT_EQ(cv::norm(captured, photo, cv::NORM_INF), 0) << "the picture taken is the camera's own";
  EXPECT_EQ(c.chain.PictureState(), LiveChain::Picture::Coming);
}

// A sink stuck in its Put holds up neither the camera, nor the other sinks,
// nor the display; once free it gets the newest picture, not the ones it
// missed.
// The shared camera goes out at the rate the camera says it gives: the
// capture stage's to know, carried with each picture to every sink.
TEST(LiveChain, EachPictureCarriesTheCamerasRateToTheSinks) {
  for (const double rate : {24.0, 0.0}) {
    auto feed = std::make_shared<HandFeed>();
    feed->rate = rate;
    auto sink = std::make_shared<KeepingSink>();
    LiveChain chain;
    chain.AddSink(sink);
    chain.Open(std::make_unique<HandFedSource>(feed));
    feed->Give(Plain(9));
    EXPECT_TRUE(WaitUntil([&] { return !sink->Values().empty(); }, 30000)) << rate;
    EXPECT_EQ(sink->LastFps(), rate);
    feed->Release();
  }
}

// "Skin only" follows the face from one picture to the next, which takes a
// tracker that lasts from picture to picture on the effects stage: one made
// again for each picture would never find the face it searches for in the
// background.
TEST(LiveChain, SkinOnlyFollowsTheFaceFromPictureToPicture) {
  const cv::Mat portrait = ReadPhoto(std::string(ORLENA_TEST_DATA) + "/mona.png", nullptr);
  ASSERT_FALSE(portrait.empty());
  LiveEffects effects;
  effects.smooth = true;
  effects.skinOnly = true;
  Chain c;
  auto sink = std::make_shared<KeepingSink>();
  c.chain.AddSink(sink);
  c.chain.SetEffects(effects);
  // Pictures go on until one comes out smoothed, as a camera's do.
  EXPECT_TRUE(WaitUntil(
      [&] {
        c.feed->Give(portrait);
        const cv::Mat last = sink->Last();
        return !last.empty() && cv::norm(last, portrait, cv::NORM_INF) > 0;
      },
      60000))
      << "the face was never found";
  EXPECT_EQ(c.chain.TakeFailure(), nullptr);
}

TEST(LiveChain, ASlowSinkSkipsToTheNewestPictureAndHoldsUpNobody) {
  Chain c;
  auto slow = std::make_shared<KeepingSink>();
  auto quick = std::make_shared<KeepingSink>();
  c.chain.AddSink(slow);
  c.chain.AddSink(quick);
  c.chain.SetDisplaySize({32, 24});
  slow->Hold(true);
  c.feed->Give(Plain(1));
  ASSERT_TRUE(WaitUntil([&] { return slow->Entered() == 1; }, 30000));
  for (int value = 2; value <= 20; ++value) {
    c.feed->Give(Plain(value));
    ASSERT_TRUE(WaitUntil([&] { return !quick->Values().empty() && quick->Values().back() == value; }, 30000))
        << "picture " << value << " did not pass a sink that is stuck";
  }
  // The window took nothing meanwhile: what waits for it is the newest.
  int takes = 0, shownValue = -1;
  ASSERT_TRUE(WaitUntil([&] {
    LiveChain::Shown shown;
    if (c.chain.TakeShown(&shown)) ++takes, shownValue = shown.picture.at<cv::Vec3b>(0, 0)[0];
    return shownValue == 20;
  }, 30000));
  // At most one picture in each place on the way: ready for the window,
  // being scaled, and waiting to be.
  EXPECT_LE(takes, 3);

  slow->Hold(false);
  ASSERT_TRUE(WaitUntil([&] { return slow->Values().size() == 2; }, 30000));
  c.chain.RemoveSink(slow.get());  // no Put runs once it returns
  EXPECT_EQ(slow->Values(), (std::vector<int>{1, 20}));
  EXPECT_EQ(quick->Values().size(), 20u);
}

// A camera that never answers, in its read or already in its opening: the
// chain says no picture comes once it has been silent long enough, lets it
// go without waiting, and reads the next camera; the one stuck is released
// on its own thread whenever it answers, even after the chain is gone.
TEST(LiveChain, ACameraThatNeverAnswersIsLetGo) {
  for (bool inOpening : {false, true}) {
    SCOPED_TRACE(inOpening ? "stuck in its opening" : "stuck in its read");
    auto stuck = std::make_shared<HandFeed>();
    stuck->openBlocks = inOpening;
    auto next = std::make_shared<HandFeed>();
    {
      LiveChain chain;
      auto sink = std::make_shared<KeepingSink>();
      chain.AddSink(sink);
      chain.Open(std::make_unique<HandFedSource>(stuck));
      EXPECT_EQ(chain.PictureState(), LiveChain::Picture::Waiting);
      ASSERT_TRUE(WaitUntil([&] { return chain.PictureState() == LiveChain::Picture::None; }, 30000));
      // Opened but silent: a camera that is there and gives nothing.
      EXPECT_EQ(chain.Opened(), !inOpening);
      cv::Mat captured;
      EXPECT_FALSE(chain.LatestCaptured(&captured));

      chain.Open(std::make_unique<HandFedSource>(next));
      next->Give(Plain(7));
      ASSERT_TRUE(WaitUntil([&] { return sink->Values() == std::vector<int>{7}; }, 30000));
      EXPECT_EQ(chain.PictureState(), LiveChain::Picture::Coming);
      chain.Close();
      EXPECT_EQ(chain.PictureState(), LiveChain::Picture::None);
      EXPECT_FALSE(chain.Opened());
      // A healthy camera answers its read within a frame, and is released;
      // what it gave after Close goes nowhere.
      next->Give(Plain(8));
      EXPECT_TRUE(WaitUntil([&] { return next->Destroyed(); }, 30000));
      chain.RemoveSink(sink.get());
      EXPECT_EQ(sink->Values(), std::vector<int>{7});
    }  // the chain ends with the first camera still stuck
    EXPECT_FALSE(stuck->Destroyed());
    stuck->Release();
    EXPECT_TRUE(WaitUntil([&] { return stuck->Destroyed(); }, 30000));
  }
}

// A camera that says it has no more pictures is no longer open, gives no
// picture and has nothing to take.
TEST(LiveChain, ACameraThatEndsGivesNoPicture) {
  Chain c;
  c.feed->Give(Plain(3));
  ASSERT_TRUE(WaitUntil([&] { return c.chain.PictureState() == LiveChain::Picture::Coming; }, 30000));
  EXPECT_TRUE(c.chain.Opened());
  c.feed->End();
  ASSERT_TRUE(WaitUntil([&] { return !c.chain.Opened(); }, 30000));
  EXPECT_EQ(c.chain.PictureState(), LiveChain::Picture::None);
  EXPECT_TRUE(WaitUntil([&] { return c.feed->Destroyed(); }, 30000));
  cv::Mat captured;
  EXPECT_FALSE(c.chain.LatestCaptured(&captured));
}
