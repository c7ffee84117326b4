#pragma once
// The edits of a photo as data: each step says what was done (its row of
// the effect table and its settings, or a mosaic stroke's squares on the
// photo), never what it looked like, so that one render makes the picture
// again at any size: the fitted preview, the 100 % view and "Save".
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <opencv2/core.hpp>
#include <vector>

#include "effect_table/effect_table.h"

class RenderCache;

// One stroke of the mosaic brush. It paints squares of a mosaic with
// `cell`-pixel cells made of the picture as it was when the brush was
// taken up; both are in the pixels of that picture (`paintedOn` pixels,
// the fit of the time), the squares kept in the photo's coordinates.
struct MosaicStroke {
  int cell = 0;
  int brushHalfWidth = 0;
  cv::Size paintedOn;
  std::size_t sourceSteps = 0;  // the mosaic is of the picture after that many steps
  std::vector<cv::Rect2d> squares;  // grows while the stroke goes on
};

struct EditStep {
  enum class Kind {
    kFilter,        // a "Filter:" item or oil painting: starts from the photo again
    kEffect,        // smoothing or the face swap, on the picture as it was
    kMosaicStroke,  // one stroke of the mosaic brush
    kPixels,        // pixels from outside the table (a test's), carried over
    kGeometry,      // a turn, the mirror or a crop: the photo itself takes a new shape
  };
  Kind kind = Kind::kFilter;
  const fx::Effect* effect = nullptr;  // none for "None", strokes and pixels
  // A crop's rectangle is args.rect, in the pixels of the photo as the
  // steps before it left it.
  int listItem = -1;    // the "Filter:" item chosen, 0 for "None"; -1 when none was
  fx::EffectArgs args;  // the face swap's hold the faces it blended, the donor's pixels shared
  std::shared_ptr<MosaicStroke> stroke;  // kMosaicStroke only
  cv::Mat pixels;                        // kPixels only
  // kGeometry: the fit the steps before it were seen at, where their looks
  // stay judged, so that a turn turns the picture the user saw.
  cv::Size judgedAt;
  // Names the step in the render cache; a copy of a step under way (for a
  // render on another thread) keeps it.
  std::uint64_t serial = NextSerial();

  static std::uint64_t NextSerial() {
    static std::atomic<std::uint64_t> last{0};
    return ++last;
  }
  // The bytes the step holds beyond its small fields; pixels shared with
  // others (a donor) are counted by whoever adds them up.
  std::size_t Bytes() const;
};

// The steps since the photo arrived, in order. Entries before the last
// filter, which the picture no longer depends on, may be empty: indices
// stay as they were, since a stroke names its source by its count. Turns,
// mirrors and crops are never empty: a filter starts from the photo as
// they left it.
using EditSteps = std::vector<std::shared_ptr<const EditStep>>;

// What the steps start from: the photo as decoded, and for a camera
// picture the picture scaled as the live view showed it, which the
// "Filter:" list's filters whose look depends on the scale run on.
struct PhotoSource {
  cv::Mat photo;
  cv::Mat seenLive;
};

// Thrown by RenderSteps when `cancelled` said so between two steps.
struct RenderCancelled {};

// What to render: the first `count` of `steps` on the photo, at `size`
// (a size of the photo as its turns, mirrors and crops left it).
// `preview` is the size the user judged the look at (the fit): a row that
// is carried is run there and carried to `size`; at `size` == `preview`
// every row runs on the picture itself, and so gives the window's picture
// byte for byte.
struct RenderRequest {
  std::size_t count = 0;
  cv::Size size;
  cv::Size preview;
};

// The one render of the program. Renders on the way (the preview-scale
// pictures a carried row needs) and the result go into `cache` when given.
// `cancelled`, when given, is asked between steps.
cv::Mat RenderSteps(const PhotoSource& source, const EditSteps& steps, const RenderRequest& request,
                    RenderCache* cache = nullptr, const std::function<bool()>& cancelled = {});

// The photo scaled to `size` as the fit scales it: what filters start from.
cv::Mat PhotoAt(const PhotoSource& source, cv::Size size);
// The photo with the turns, mirrors and crops among the first `count` of
// `steps` made on it at its own size, pixels moved and never resampled,
// then scaled to `size` as the fit scales it: what a filter after them
// starts from. Kept in `cache` when given, and found there.
cv::Mat PhotoAt(const PhotoSource& source, const EditSteps& steps, std::size_t count, cv::Size size,
                RenderCache* cache = nullptr);
// A camera picture as seen live, with the turns, mirrors and crops among
// the first `count` of `steps` made on it at its scale; empty for a photo.
cv::Mat SeenLiveAt(const PhotoSource& source, const EditSteps& steps, std::size_t count);
